/*
 * Takes user routines along their whole path on a test double of the platform: an argument is
 * split, the library is loaded and its symbols checked, the routine is tried, and it then gets a
 * free slot of the pass table or is left out with a line that says why. The fixture builds one
 * fake library from functions and constants, some of them wrong on purpose. Load comes first, then
 * AdmitRoutines, then RunBenchmarkPass, which also needs the console, screen geometry and number
 * format prepared. Loaded routines, slots and the processor's features are globals, so the fixture
 * puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Driver.h"
#include "app/Routines.h"
#include "sysinfo/CpuIdentification.h"
#include "bench/NumberFormat.h"
#include "bench/SlotTable.h"
#include "bench/UserSlots.h"
#include "platform/testdouble/TestDouble.h"
#include "screen/Console.h"
#include "tests/routines/BrokenRoutines.h"
#include "tests/SlotTableRows.h"

namespace {

using namespace quendle;
using rows::Free;
using rows::FreeRow;

// Slot numbers start at 1 and the table at 0, so slot 1 is element 0. The number must be at least
// 1: FreeSlotNumber's 0 would wrap to a huge index.
const BenchSlot& PassSlot(int number) { return PassSlotTable[static_cast<std::size_t>(number - 1)]; }

// The result the bench accepts: each byte widened to a 16-bit word with a zero high byte, 0xFF to
// 0x00FF.
void Right(std::uint16_t* destination, const std::uint8_t* source, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) destination[i] = source[i];
}

// Right too, from the end: a function of its own address.
void Backwards(std::uint16_t* destination, const std::uint8_t* source, std::uint32_t count) {
    // The test comes before the decrement, so the unsigned index runs from count - 1 down to 0 and
    // a count of 0 writes nothing.
    for (std::uint32_t i = count; i-- > 0;) destination[i] = source[i];
}

// Keeps the calling convention and stays within its buffer; only the values are off by one. It is
// therefore admitted to a slot, and the pass itself has to find it out.
void Wrong(std::uint16_t* destination, const std::uint8_t* source, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) destination[i] = static_cast<std::uint16_t>(source[i] + 1);
}

// The exported data of the fake libraries.
const char RightLabel[] = "Mine / right";
const char ControlLabel[] = "Mine \x1b[2J";
// 31 characters, one more than a label may have.
const char LongLabel[] = "A label of thirty-one letters!!";
// Has no terminating NUL. The reader has to stop at the symbol's size, which SetUp gives as 5
// bytes; a search for the NUL would run off the end of the array.
const char Unterminated[5] = {'S', 'h', 'o', 'r', 't'};
const char Avx2[] = "AVX2";
const char Sse3[] = "SSE3";
const char Avx2Suffixed[] = "AVX2x";
const char Sse2Spaced[] = "SSE2 ";
const std::uint32_t ExportedSize = 99;
// SetUp tells the double that this symbol is 1 byte long, and that size is what gets it refused.
// The array itself is longer, so a four-byte read would still stay inside it.
const std::uint8_t OneByteSize[5] = {1, 2, 3, 4, 5};
// The first number with nine digits, one more than the Proc Size column can show.
const std::uint32_t HugeSize = 100'000'000;

// Each broken routine, and the words it must get.
struct BrokenRoutine {
    // Both the name exported by the fake library and the end of the argument that loads it.
    const char* Symbol;
    quendle::UserRoutineProc Routine;
    // Looked for inside the told line, not compared with all of it, so the MXCSR and x87 entries
    // can stop before the digits that may differ from run to run.
    const char* What;
};
// The registers are those a callee must preserve, which differ between the two ABIs: esi and edi
// count only in the 32-bit one. The stack pointer is off by one stack slot, 8 or 4 bytes.
// changes_all also fixes how several names are joined into one phrase.
const BrokenRoutine BrokenRoutines[] = {
#if defined(__x86_64__)
    {"changes_rbx", changes_rbx, "changed rbx"},
    {"changes_rbp", changes_rbp, "changed rbp"},
    {"changes_r12", changes_r12, "changed r12"},
    {"changes_r13", changes_r13, "changed r13"},
    {"changes_r14", changes_r14, "changed r14"},
    {"changes_r15", changes_r15, "changed r15"},
    {"changes_all", changes_all, "changed rbx, rbp, r12, r13, r14 and r15"},
    {"returns_stack_off", returns_stack_off, "returned with the stack pointer 8 bytes too high"},
#else
    {"changes_ebx", changes_ebx, "changed ebx"},
    {"changes_esi", changes_esi, "changed esi"},
    {"changes_edi", changes_edi, "changed edi"},
    {"changes_ebp", changes_ebp, "changed ebp"},
    {"changes_all", changes_all, "changed ebx, esi, edi and ebp"},
    {"returns_stack_off", returns_stack_off, "returned with the stack pointer 4 bytes too high"},
#endif
    {"unmasks_mxcsr", unmasks_mxcsr, "changed MXCSR from 0x1F"},
    {"unmasks_x87", unmasks_x87, "changed the x87 control word from 0x"},
    {"sets_direction_flag", sets_direction_flag, "left the direction flag set"},
    {"writes_past_end", writes_past_end, "wrote 64 bytes past the end of its buffer"},
    {"writes_before_start", writes_before_start, "wrote 64 bytes before the start of its buffer"},
};

// Gives each test a fresh double with lib.so in it, and saves the two processor globals that the
// tests change.
class Routines : public ::testing::Test {
protected:
    void SetUp() override {
        testdouble::Reset();
        told.clear();
        // Taken before anything is changed; the tests also derive their reduced feature sets from
        // this value.
        machine = UsableInstructionSets;
        level = CpuLevel;
        // A processor that runs every slot without a requirement.
        CpuLevel = 7;
        auto& files = testdouble::Get().Files;
        files["lib.so"] = {};
        // A file that exists but has no entry among the Libraries, so it fails as something that
        // cannot be loaded and not as a missing file.
        files["notes.txt"] = {};
        auto& symbols = testdouble::Get().Libraries["lib.so"].Symbols;
        // Beside a routine the loader looks for its name with _label, _size and _requires added.
        // Each of them may be absent: right exports no size and gets 0, plain exports no label and
        // becomes "lib.so / plain".
        symbols["right"] = reinterpret_cast<const void*>(Right);
        symbols["right_label"] = RightLabel;
        symbols["wrong"] = reinterpret_cast<const void*>(Wrong);
        symbols["plain"] = reinterpret_cast<const void*>(Right);
        symbols["plain_size"] = &ExportedSize;
        symbols["control"] = reinterpret_cast<const void*>(Right);
        symbols["control_label"] = ControlLabel;
        symbols["long"] = reinterpret_cast<const void*>(Right);
        symbols["long_label"] = LongLabel;
        symbols["short"] = reinterpret_cast<const void*>(Right);
        symbols["short_label"] = Unterminated;
        symbols["avx2"] = reinterpret_cast<const void*>(Right);
        symbols["avx2_requires"] = Avx2;
        symbols["sse3"] = reinterpret_cast<const void*>(Right);
        symbols["sse3_requires"] = Sse3;
        symbols["avx2x"] = reinterpret_cast<const void*>(Right);
        symbols["avx2x_requires"] = Avx2Suffixed;
        symbols["sse2sp"] = reinterpret_cast<const void*>(Right);
        symbols["sse2sp_requires"] = Sse2Spaced;
        symbols["tiny"] = reinterpret_cast<const void*>(Right);
        symbols["tiny_size"] = OneByteSize;
        symbols["huge"] = reinterpret_cast<const void*>(Right);
        symbols["huge_size"] = &HugeSize;
        // A routine 98 bytes before the end of its library's image, whose size says 99.
        symbols["long_way"] = reinterpret_cast<const void*>(Backwards);
        symbols["long_way_size"] = &ExportedSize;
        // Recorded by address, so long_way cannot share Right: the 98 bytes would then hold for
        // every symbol that points there. Its exported size of 99 is one byte too many.
        testdouble::Get().ImageBytes[reinterpret_cast<const void*>(Backwards)] = 98;
        testdouble::Get().SymbolSizes[OneByteSize] = 1;
        for (const BrokenRoutine& broken : BrokenRoutines)
            symbols[broken.Symbol] = reinterpret_cast<const void*>(broken.Routine);
        symbols["writes_nothing"] = reinterpret_cast<const void*>(writes_nothing);
        symbols["breaks_later"] = reinterpret_cast<const void*>(breaks_later);
        // An ELF size for two of them: the array's own, and the function's.
        testdouble::Get().SymbolSizes[Unterminated] = sizeof Unterminated;
        // There is no wrong_size symbol, so the loader falls back on this size and reports 42.
        testdouble::Get().SymbolSizes[reinterpret_cast<const void*>(Wrong)] = 42;
    }
    // Without this the next test would start with occupied slots, routines still on the list, or a
    // processor that lacks AVX2.
    void TearDown() override {
        UsableInstructionSets = machine;
        CpuLevel = level;
        LoadedRoutineCount = 0;
        ClearUserSlots();
    }
    // Loaded from the command line as the program does it; the status.
    static int Load(std::vector<const char*> specs) {
        // The parser expects the program's name first, as main receives it.
        std::vector<const char*> argv{"quendle"};
        for (const char* argument : specs) {
            argv.push_back("--routine");
            argv.push_back(argument);
        }
        return LoadRoutines(ParseCommandLine(static_cast<int>(argv.size()), argv.data()));
    }
    InstructionSetBits machine{};
    std::uint16_t level{};
    // What AdmitRoutines told: the routine's name and what it did, in one line each.
    static inline std::vector<std::string> told;
    // Static, as it is handed over as a plain callback with no fixture to reach. The list it fills
    // is static too and outlives a test, which is why SetUp clears it.
    static void Tell(const char* routine, const char* what) { told.push_back(std::string(routine) + " " + what); }
};

// With the last colon as the separator, the one after a Windows drive letter stays in the file
// name. An empty file or an empty symbol is refused.
TEST_F(Routines, TheSpecSplitsAtTheLastColon) {
    struct Case {
        const char* Spec;
        bool Split;
        const char* File;
        const char* Symbol;
    };
    const Case cases[] = {
        {"./lib.so:widen", true, "./lib.so", "widen"},
        {"C:\\bench\\mine.dll:widen", true, "C:\\bench\\mine.dll", "widen"},
        {"a:b:c", true, "a:b", "c"},
        {"lib.so", false, "", ""},
        {":widen", false, "", ""},
        {"lib.so:", false, "", ""},
    };
    for (const Case& c : cases) {
        LoadedRoutine routine{};
        EXPECT_EQ(SplitRoutineArgument(c.Spec, routine), c.Split) << c.Spec;
        // After a refused split the two fields are not looked at.
        if (!c.Split) continue;
        EXPECT_STREQ(routine.File.data(), c.File);
        EXPECT_STREQ(routine.Symbol.data(), c.Symbol);
    }
}

TEST_F(Routines, EachSymbolIsReadAndCheckedBeforeAnythingRuns) {
    struct Case {
        const char* Spec;
        const char* Fault;  // null: loaded
        const char* Label;
        std::uint32_t Size;
        InstructionSet Feature;
    };
    const Case cases[] = {
        {"lib.so:right", nullptr, "Mine / right", 0, InstructionSet::None},
        {"lib.so:wrong", nullptr, "lib.so / wrong", 42, InstructionSet::None},
        {"lib.so:plain", nullptr, "lib.so / plain", 99, InstructionSet::None},
        {"lib.so:avx2", nullptr, "lib.so / avx2", 0, InstructionSet::Avx2},
        {"missing.so:right", "missing.so: no such file", nullptr, 0, {}},
        {"notes.txt:right", "notes.txt: is not a shared library (or DLL) that this program can load", nullptr, 0, {}},
        {"lib.so:absent", "lib.so: has no symbol 'absent'", nullptr, 0, {}},
        {"lib.so:control", "control_label is not printable text", nullptr, 0, {}},
        {"lib.so:long", "long_label is longer than the 30 characters", nullptr, 0, {}},
        {"lib.so:short", "short_label is longer than the 30 characters", nullptr, 0, {}},
        {"lib.so:sse3", "sse3_requires (\"SSE3\") names no instruction set the bench knows: one of MMX, SSE2, SSE4.1, "
                        "AVX2, AVX-512BW", nullptr, 0, {}},
        // A name that only starts as one is none.
        {"lib.so:avx2x", "avx2x_requires (\"AVX2x\") names no instruction set", nullptr, 0, {}},
        {"lib.so:sse2sp", "sse2sp_requires (\"SSE2 \") names no instruction set", nullptr, 0, {}},
        {"lib.so:tiny", "tiny_size is 1 byte, not a 4-byte number (uint32_t)", nullptr, 0, {}},
        {"lib.so:huge", "the size of 'huge', 100000000 bytes, does not fit the Proc Size column (at most 99999999)",
         nullptr, 0, {}},
        {"lib.so:long_way", "the size of 'long_way', 99 bytes, runs past the end of the library (98 bytes from the routine)",
         nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        LoadedRoutine routine{};
        const std::string fault = LoadRoutine(c.Spec, routine);
        // Cases with no fault compare every field that was read; the others look for the expected
        // words anywhere in the message.
        if (c.Fault == nullptr) {
            EXPECT_EQ(fault, "") << c.Spec;
            EXPECT_STREQ(routine.Label.data(), c.Label) << c.Spec;
            EXPECT_EQ(routine.Size, c.Size) << c.Spec;
            EXPECT_EQ(routine.Feature, c.Feature) << c.Spec;
            EXPECT_NE(routine.Routine, nullptr);
            // A routine that loaded keeps its library open, and the caller has to let it go. After
            // a fault LoadRoutine has done so already, so the count after the loop must be 0 for
            // both kinds.
            platform::FreeLibrary(routine.Module);
        } else {
            EXPECT_NE(fault.find(c.Fault), std::string::npos) << c.Spec << ": " << fault;
            EXPECT_EQ(fault.find('\x1b'), std::string::npos) << "no raw byte of the library in a message";
        }
    }
    EXPECT_EQ(testdouble::Get().LoadedLibraries, 0) << "a refused library is let go";
    EXPECT_TRUE(testdouble::Get().Probes.empty()) << "loading calls nothing";
}

TEST_F(Routines, TheDefaultLabelIsTheFilesOwnNameAndTheSymbolCutToTheColumn) {
    testdouble::Get().Files["/home/user/builds/a-long-library-name.so"] = {};
    testdouble::Get().Libraries["/home/user/builds/a-long-library-name.so"].Symbols["widen_bytes"] =
        reinterpret_cast<const void*>(Right);
    LoadedRoutine routine{};
    ASSERT_EQ(LoadRoutine("/home/user/builds/a-long-library-name.so:widen_bytes", routine), "");
    // The directory is dropped. The file name takes 22 characters, the separator 3, and the 5 left
    // of the 30 hold "widen" out of "widen_bytes".
    EXPECT_STREQ(routine.Label.data(), "a-long-library-name.so / widen");
    EXPECT_EQ(std::strlen(routine.Label.data()), RoutineLabelWidth);
}

TEST_F(Routines, ThoseThatReturnTakeTheFreeSlotsInOrderAndTheOthersAreToldAndLeftOut) {
    ASSERT_EQ(Load({"lib.so:right", "lib.so:plain", "lib.so:wrong", "lib.so:avx2", "lib.so:right"}), 0);
    auto& answers = testdouble::Get().ProbeAnswers;
    // The answers are used up in the order of the probes. avx2 is not probed, so the fourth
    // answer, Hung, goes to the last right and the fifth is left over.
    answers = {{platform::ProbeEnd::Returned, 0},
               {platform::ProbeEnd::Crashed, 11},
               {platform::ProbeEnd::Returned, 0},
               {platform::ProbeEnd::Hung, 0},
               {platform::ProbeEnd::IllegalInstruction, 4}};
    // AVX2 lacking here: that one takes its slot untried.
    UsableInstructionSets = machine & ~BitOf(InstructionSet::Avx2);
    CpuLevel = 7;
    // Load has already probed the library itself, and those entries would stand before the ones
    // compared below.
    testdouble::Get().Probes.clear();
    AdmitRoutines(Tell);

    EXPECT_EQ(testdouble::Get().Probes,
              (std::vector<std::string>{"--probe-routine lib.so:right", "--probe-routine lib.so:plain",
                                        "--probe-routine lib.so:wrong", "--probe-routine lib.so:right"}));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "lib.so:plain crashed when called (signal 11)");
    EXPECT_EQ(told[1], "lib.so:right did not return within 5 s (it hangs)");
    // A routine that is left out uses up no slot: wrong, third on the command line, takes the
    // second free one. The first slot nobody takes keeps its built-in text and a null Code.
    EXPECT_STREQ(PassSlot(Free(0)).Label, "Mine / right");
    EXPECT_STREQ(PassSlot(Free(1)).Label, "lib.so / wrong");
    EXPECT_STREQ(PassSlot(Free(2)).Label, "lib.so / avx2");
    EXPECT_STREQ(PassSlot(Free(3)).Label, "Here can be your advertisement");
    EXPECT_EQ(PassSlot(Free(3)).Code, nullptr);
    ASSERT_NE(RoutineInSlot(Free(1)), nullptr);
    EXPECT_STREQ(RoutineInSlot(Free(1))->Symbol.data(), "wrong");
    // Slot 1 holds a built-in routine, so it has no loaded one behind it; neither has a free slot
    // that was not taken.
    EXPECT_EQ(RoutineInSlot(1), nullptr);
    EXPECT_EQ(RoutineInSlot(Free(3)), nullptr);
}

std::string Text(int column, int row, int count) { return testdouble::Text(column, row, count); }

TEST_F(Routines, OneThatBreaksTheConventionOrItsBufferOrTakesTooLongIsNamedAndKeptOut) {
    // As many routines a run as there are free slots: the broken ones all but one at a
    // time, and a right one after them.
    const std::size_t count = std::size(BrokenRoutines);
    const std::size_t batch = UserSlotCount - 1;
    for (std::size_t first = 0; first < count; first += batch) {
        std::vector<std::string> specs;
        for (std::size_t i = first; i < count && i < first + batch; ++i)
            specs.push_back(std::string("lib.so:") + BrokenRoutines[i].Symbol);
        specs.push_back("lib.so:right");
        std::vector<const char*> arguments;
        for (const std::string& spec : specs) arguments.push_back(spec.c_str());
        // Each Load starts the list afresh and each AdmitRoutines fills the slots from the first
        // free one, or the right routine of a later batch would not be found in Free(0).
        ASSERT_EQ(Load(arguments), 0);
        told.clear();
        AdmitRoutines(Tell);
        // One line for each broken routine, in the order they were given, and none for the right
        // one at the end.
        ASSERT_EQ(told.size(), specs.size() - 1);
        for (std::size_t i = first; i < count && i < first + batch; ++i) {
            const std::string& line = told[i - first];
            const std::string name = std::string("lib.so:") + BrokenRoutines[i].Symbol + " ";
            // Finding the name at position 0 means that the line begins with it. The blank at its
            // end keeps a symbol from matching a longer one that starts the same way.
            EXPECT_EQ(line.rfind(name, 0), 0u) << line;
            EXPECT_NE(line.find(BrokenRoutines[i].What), std::string::npos) << line;
        }
        EXPECT_STREQ(PassSlot(Free(0)).Label, "Mine / right") << "only the right one takes a slot";
        EXPECT_EQ(PassSlot(Free(1)).Code, nullptr);
    }
}

TEST_F(Routines, OneWhoseCallTakesLongerThanTheLimitIsKeptOutWithItsTime) {
    // The double's clock moves by its step at each reading: each call takes one step.
    struct Case {
        std::int64_t StepNs;
        const char* Told;  // null: admitted
    };
    const Case cases[] = {
        {40'000'000, nullptr},
        {60'000'000, "lib.so:right took 60 ms for one call (a call may take 50 ms)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load({"lib.so:right"}), 0);
        // The readings before and after a call lie one step apart, so the call seems to take 40 or
        // 60 ms whatever it really takes, on either side of the 50 ms limit. Set after Load, so
        // that only the trial sees the slow clock.
        testdouble::Get().PerformanceStep = c.StepNs;
        told.clear();
        AdmitRoutines(Tell);
        // Back to a small step before the next round loads again.
        testdouble::Get().PerformanceStep = 1000;
        if (c.Told == nullptr) {
            EXPECT_TRUE(told.empty());
            EXPECT_STREQ(PassSlot(Free(0)).Label, "Mine / right");
        } else {
            EXPECT_EQ(told, std::vector<std::string>{c.Told});
            EXPECT_EQ(PassSlot(Free(0)).Code, nullptr);
        }
    }
}

TEST_F(Routines, AFailedStartOfTheLibraryInItsOwnProcessIsRefusedBeforeAnythingRuns) {
    struct Case {
        platform::ProbeOutcome Outcome;
        const char* Message;
    };
    // Returned with status 0 is refused too: the process ended while the library was loading, and
    // a status of 0 does not show that the load was finished.
    const Case cases[] = {
        {{platform::ProbeEnd::Exited, 3}, "quendle: lib.so: ended the process that loaded it (exit status 3)\n"},
        {{platform::ProbeEnd::Returned, 0}, "quendle: lib.so: ended the process that loaded it (exit status 0)\n"},
        {{platform::ProbeEnd::Crashed, 11}, "quendle: lib.so: crashed while it was loaded (signal 11)\n"},
        {{platform::ProbeEnd::Hung, 0}, "quendle: lib.so: did not finish loading within 5 s\n"},
    };
    for (const Case& c : cases) {
        testdouble::Get().LoadsThatEnd["lib.so"] = c.Outcome;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load({"lib.so:right"}), 2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message);
        EXPECT_EQ(testdouble::Get().LoadedLibraries, 0) << "never loaded here";
    }
    // With the entry gone the same argument loads, so the refusals came from the outcome alone.
    // Loading probes only the library; the routine's own probe waits for AdmitRoutines.
    testdouble::Get().LoadsThatEnd.clear();
    testdouble::Get().Probes.clear();
    ASSERT_EQ(Load({"lib.so:right"}), 0);
    EXPECT_EQ(testdouble::Get().Probes, std::vector<std::string>{"--probe-library lib.so:right"});
}

TEST_F(Routines, APassMeasuresTheRightOneAndShowsBadBoyAndNotAvailable) {
    ASSERT_EQ(Load({"lib.so:right", "lib.so:wrong", "lib.so:avx2"}), 0);
    // Only AVX2 is taken away from what the machine has. The avx2 routine still gets its row, but
    // its cells show N/A because it must not be called here.
    UsableInstructionSets = machine & ~BitOf(InstructionSet::Avx2);
    CpuLevel = 7;
    // The pass draws into the console at the positions of the loaded geometry and formats its
    // counts, so these three calls come before it.
    SetupConsole();
    LoadScreenGeometry(WholeScreenHeader);
    PrepareNumberFormat();
    AdmitRoutines(TellOnStandardError);
    RunBenchmarkPass();
    EXPECT_EQ(Text(4, FreeRow(0), 12), "Mine / right");
    EXPECT_EQ(Text(37, FreeRow(0), 3), "   ") << "no size known: blank";
    EXPECT_EQ(Text(37, FreeRow(1), 3), "42 ");
    // The four result columns are 10 wide and 11 apart: k = 1 starts at column 47, k = 4 at column
    // 80.
    for (int k = 1; k <= 4; ++k) {
        const std::string count = Text(36 + 11 * k, FreeRow(0), 10);
        // The count depends on timing, so only its form is checked: at least one digit, and
        // nothing but digits, commas and blanks.
        EXPECT_NE(count.find_first_of("0123456789"), std::string::npos) << count;
        EXPECT_EQ(count.find_first_not_of("0123456789, "), std::string::npos) << count;
        EXPECT_EQ(Text(36 + 11 * k, FreeRow(1), 8), "Bad Boy ");
        EXPECT_EQ(Text(36 + 11 * k, FreeRow(2), 4), "N/A ");
    }
    EXPECT_EQ(Text(4, FreeRow(3), 30), "Here can be your advertisement");
    EXPECT_EQ(ReportRowCount, rows::ReportRowsWith(3));
}

// writes_nothing breaks no rule of the call and is admitted; only the contents of the target give
// it away. If the target were not marked again before each timing, the words left by the routine
// before it would pass for its own.
TEST_F(Routines, TheTargetIsMarkedBeforeEveryTimingSoOneThatWritesNothingIsABadBoy) {
    // Right after a right one, the target holds the right words.
    ASSERT_EQ(Load({"lib.so:right", "lib.so:writes_nothing"}), 0);
    SetupConsole();
    LoadScreenGeometry(WholeScreenHeader);
    PrepareNumberFormat();
    AdmitRoutines(Tell);
    RunBenchmarkPass();
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(Text(36 + 11 * k, FreeRow(1), 8), "Bad Boy ") << k;
}

// The control word holds the exception masks, precision and rounding of the x87 unit. The form
// without a wait stores it without first raising a pending exception.
std::uint16_t X87ControlWord() {
    std::uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

// MXCSR holds the same kind of settings for SSE, together with the exception flags raised so far.
std::uint32_t Mxcsr() {
    std::uint32_t value = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}

TEST_F(Routines, TheHarnessSurvivesOneThatBreaksEveryRuleOnlyFromItsSecondCall) {
    // The order matters: right comes second, so its figures show whether the harness has recovered
    // from the routine before it.
    ASSERT_EQ(Load({"lib.so:breaks_later", "lib.so:right"}), 0);
    SetupConsole();
    LoadScreenGeometry(WholeScreenHeader);
    PrepareNumberFormat();
    AdmitRoutines(Tell);
    ASSERT_TRUE(told.empty()) << "its first call keeps every rule";
    const std::uint32_t mxcsr = Mxcsr();
    const std::uint16_t x87 = X87ControlWord();
    RunBenchmarkPass();
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(Text(36 + 11 * k, FreeRow(0), 8), "Bad Boy ") << k;
        const std::string count = Text(36 + 11 * k, FreeRow(1), 10);
        // Zero is not among the digits looked for, so a count of 0 would not pass as a
        // measurement.
        EXPECT_NE(count.find_first_of("123456789"), std::string::npos) << "the next one is measured: " << count;
    }
    // The mask drops the low six bits, the sticky exception flags, which ordinary arithmetic may
    // set: 0x1F80 and 0x1FA0 compare equal. The exception masks and the rounding mode must be as
    // before.
    EXPECT_EQ(Mxcsr() & 0xFFC0, mxcsr & 0xFFC0);
    EXPECT_EQ(X87ControlWord(), x87);
    // Volatile, so the division is done at run time. With division by zero still unmasked it would
    // trap; masked, it gives infinity.
    volatile double zero = 0.0;
    EXPECT_TRUE(1.0 / zero > 1e300) << "no floating-point trap after it";
}

TEST_F(Routines, TheCommandLineTakesOneForEachFreeSlotAtMostAndOnlyWithAPass) {
    struct Case {
        std::vector<const char*> Arguments;
        RunMode Mode;
        int Routines;
    };
    // --routine needs a mode that runs a pass, so --version refuses it, and it does not accept
    // another option as its value. --probe-routine must stand alone, and its argument is not
    // counted as a routine to load.
    const Case cases[] = {
        {{"quendle", "--routine", "a:x"}, RunMode::Interactive, 1},
        {{"quendle", "--routine", "a:x", "--report", "--routine", "b:y"}, RunMode::Report, 2},
        {{"quendle", "--json", "--routine", "a:x", "--budget", "200"}, RunMode::Json, 1},
        {{"quendle", "--routine", "a:x", "--version"}, RunMode::Refused, 0},
        {{"quendle", "--routine", "--report"}, RunMode::Refused, 0},
        {{"quendle", "--probe-routine", "a:x"}, RunMode::ProbeRoutine, 0},
        {{"quendle", "--probe-routine", "a:x", "--report"}, RunMode::Refused, 0},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(static_cast<int>(c.Arguments.size()), c.Arguments.data());
        EXPECT_EQ(line.Mode, c.Mode) << c.Arguments[1];
        // A refused line promises no routine count, so none is compared.
        if (c.Mode != RunMode::Refused) {
            EXPECT_EQ(line.RoutineCount, c.Routines) << c.Arguments[1];
        }
    }
    std::vector<const char*> all{"quendle"}, more{"quendle"};
    for (int i = 0; i < UserSlotCount; ++i) all.insert(all.end(), {"--routine", "a:x"});
    more = all;
    // One pair more than there are free slots. The refusal names the full number given, so the
    // parser has to go on counting past the limit.
    more.insert(more.end(), {"--routine", "a:x"});
    const CommandLine allLine = ParseCommandLine(static_cast<int>(all.size()), all.data());
    EXPECT_EQ(allLine.Mode, RunMode::Interactive);
    EXPECT_EQ(allLine.RoutineCount, UserSlotCount);
    const CommandLine moreLine = ParseCommandLine(static_cast<int>(more.size()), more.data());
    ASSERT_EQ(moreLine.Mode, RunMode::Refused);
    EXPECT_EQ(std::string(moreLine.Refusal), "quendle: " + std::to_string(UserSlotCount + 1) + " routines for the " +
                                                 std::to_string(UserSlotCount) +
                                                 " free slots of the table (see quendle --help)");
}

// One routine for each free slot: every one is placed, in order, none left out without a
// word (one more the command line refuses, above).
TEST_F(Routines, AsManyAsThereAreFreeSlotsTakeThemAll) {
    // The same argument again and again is allowed: each one is loaded by itself and gets its own
    // slot.
    std::vector<const char*> specs(static_cast<std::size_t>(UserSlotCount), "lib.so:right");
    ASSERT_EQ(Load(specs), 0);
    AdmitRoutines(Tell);
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(LoadedRoutineCount, UserSlotCount);
    for (int i = 0; i < UserSlotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LoadedRoutines[static_cast<std::size_t>(i)].Slot, Free(i));
        EXPECT_STREQ(PassSlot(Free(i)).Label, "Mine / right");
    }
    // Covers the built-in rows as well: with every free slot taken, the whole table has code.
    for (const BenchSlot& slot : PassSlotTable) EXPECT_NE(slot.Code, nullptr) << "no slot left free";
}

TEST(UserSlots, TheFreeSlotsAreTheEmptyRowsOfTheTableAndTheLevelsAreTheBuiltInOnes) {
    int free = 0;
    // Adds 1 for each row without code, so UserSlotCount cannot drift from the table when a row is
    // filled or emptied.
    for (const BenchSlot& slot : SlotTable) free += slot.Code == nullptr;
    EXPECT_EQ(free, UserSlotCount);
    for (int i = 0; i < UserSlotCount; ++i) EXPECT_EQ(SlotTable[static_cast<std::size_t>(Free(i) - 1)].Code, nullptr);
    // An index past the last free slot gives 0, which can mean "none" because slot numbers start
    // at 1.
    EXPECT_EQ(FreeSlotNumber(UserSlotCount), 0);
    for (const BenchSlot& slot : SlotTable)
        if (slot.Code != nullptr) {
            // A user routine states only its instruction set, and its level is worked out from
            // that. It has to agree with the level of the built-in rows, or the same processor
            // would run one and refuse the other.
            EXPECT_EQ(RequiredLevelOf(slot.Feature), slot.RequiredLevel) << slot.Label;
        }
}

}  // namespace
