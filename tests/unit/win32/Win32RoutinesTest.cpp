// The probe of the Windows layer on real processes: this test program started again with
// --probe-routine NAME, which makes the call of that name (see RunProbedCall).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <iterator>
#include <string>

#include "bench/RoutineGuard.h"
#include "bench/SlotTable.h"
#include "bench/TimedEntries.h"
#include "bench/UserSlots.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Routines.h"
#include "screen/MainScreen.h"
#include "sysinfo/CpuIdentification.h"
#include "sysinfo/InstructionSets.h"
#include "tests/routines/BrokenRoutines.h"
#include "tests/SlotTableRows.h"

// Runs in the started program, not in the test itself. The preparation comes before the call
// because most of these calls do not return. A name that matches nothing, such as "returns", falls
// through to the 0 at the end.
int RunProbedCall(const char* name) {
    platform::PrepareProbeChild();
    if (std::strcmp(name, "ud2") == 0) __asm__ volatile("ud2");
    if (std::strcmp(name, "null") == 0) __asm__ volatile("movl $1, 0" ::: "memory");
    // The empty assembly statement counts as a side effect, so the compiler may not drop the
    // endless loop.
    if (std::strcmp(name, "hang") == 0)
        for (;;) __asm__ volatile("" ::: "memory");
    if (std::strcmp(name, "exit3") == 0) std::exit(3);
    if (std::strcmp(name, "report") == 0) {
        // Ordinary output goes first, so the parent can be checked to receive the report without
        // it.
        std::printf("not for the parent\n");
        platform::SendProbeReport("findings", 8);
    }
    return 0;
}

namespace {

using platform::ProbeEnd;

// Starts this program once for each name and compares how the parent sorts its end. The "hang"
// case uses up the whole time limit, so this test lasts at least that long.
TEST(Win32Probe, EachWayTheStartedProgramEndsAsTheParentSeesIt) {
    struct Case {
        const char* Name;
        ProbeEnd End;
        const char* Detail;
    };
    const Case cases[] = {
        {"returns", ProbeEnd::Returned, nullptr},
        {"ud2", ProbeEnd::IllegalInstruction, "STATUS_ILLEGAL_INSTRUCTION"},
        {"null", ProbeEnd::Crashed, "STATUS_ACCESS_VIOLATION"},
        {"hang", ProbeEnd::Hung, nullptr},
        {"exit3", ProbeEnd::Exited, "exit status 3"},
    };
    for (const Case& c : cases) {
        const platform::ProbeOutcome outcome =
            platform::ProbeInChild("--probe-routine", c.Name, nullptr, nullptr, 5000, nullptr);
        EXPECT_EQ(outcome.End, c.End) << c.Name;
        // Only the ends that carry a name or a status have a detail to compare.
        if (c.Detail != nullptr) {
            EXPECT_STREQ(platform::ProbeDetailName(outcome), c.Detail) << c.Name;
        }
    }
}

TEST(Win32Probe, TheStartedProgramsReportReachesTheParentAndNothingElseOfItsOutput) {
    platform::ProbeReport report{};
    // A value that is neither 0 nor 8, so a length that was never filled in cannot pass.
    report.Length = 99;
    EXPECT_EQ(platform::ProbeInChild("--probe-routine", "report", nullptr, nullptr, 5000, &report).End,
              ProbeEnd::Returned);
    ASSERT_EQ(report.Length, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(report.Bytes.data()), 8), "findings");
    // The report still holds the 8 bytes of the run before; a run that sends nothing has to set
    // the length back to 0.
    EXPECT_EQ(platform::ProbeInChild("--probe-routine", "exit3", nullptr, nullptr, 5000, &report).End, ProbeEnd::Exited);
    EXPECT_EQ(report.Length, 0u) << "it sent nothing";
}

// What is looked for anywhere in the description, because some texts carry values that vary, such
// as the milliseconds of the slow routine. An empty What stands for a routine that keeps the rules
// and must give no text at all.
TEST(Win32Guard, EachBrokenRoutineIsNamedForWhatItBroke) {
    struct Case {
        const char* Name;
        quendle::UserRoutineProc Routine;
        const char* What;
    };
    const Case cases[] = {
        {"right", quendle_broken_widen, ""},
        {"changes_ebx", changes_ebx, "changed ebx"},
        {"changes_esi", changes_esi, "changed esi"},
        {"changes_edi", changes_edi, "changed edi"},
        {"changes_ebp", changes_ebp, "changed ebp"},
        {"changes_all", changes_all, "changed ebx, esi, edi and ebp"},
        {"unmasks_x87", unmasks_x87, "changed the x87 control word from 0x"},
        {"sets_direction_flag", sets_direction_flag, "left the direction flag set"},
        {"writes_past_end", writes_past_end, "wrote 64 bytes past the end of its buffer"},
        {"writes_before_start", writes_before_start, "wrote 64 bytes before the start of its buffer"},
        {"returns_stack_off", returns_stack_off, "returned with the stack pointer 4 bytes too high"},
        {"slow", slow, " ms for one call (a call may take 50 ms)"},
    };
    for (const Case& c : cases) {
        const quendle::GuardFindings findings = quendle::CallGuarded(c.Routine);
        char text[256];
        quendle::DescribeFindings(findings, text, sizeof text);
        EXPECT_EQ(quendle::KeptTheRules(findings), c.What[0] == '\0') << c.Name << ": " << text;
        if (c.What[0] == '\0') {
            EXPECT_STREQ(text, "") << c.Name;
        } else {
            EXPECT_NE(std::strstr(text, c.What), nullptr) << c.Name << ": " << text;
        }
    }
    // MXCSR belongs to SSE, so a processor without it cannot run this routine. 0x1F80 is the
    // register's usual state with all exceptions masked; 0 unmasks them.
    if (quendle::ProcessorHasSse2()) {
        char text[256];
        quendle::DescribeFindings(quendle::CallGuarded(unmasks_mxcsr), text, sizeof text);
        EXPECT_NE(std::strstr(text, "changed MXCSR from 0x1F80 to 0x0000"), nullptr) << text;
    }
}

TEST(Win32Guard, TheHarnessSurvivesOneThatBreaksEveryRuleOnlyFromItsSecondCall) {
    // The level is global, so it is kept here and put back at the end for the tests that follow.
    const std::uint16_t level = ::CpuLevel;
    ::CpuLevel = 7;  // every slot without a requirement runs
    quendle::ClearUserSlots();
    // Uses up the harmless first call here, so the calls made through the slot are already the
    // ones that break the rules.
    breaks_later(reinterpret_cast<std::uint16_t*>(ConversionTarget), MainScreen.Body.data(), 7200);  // its first call
    const int later = quendle::rows::Free(0), right = quendle::rows::Free(1);
    ASSERT_EQ(quendle::PlaceUserRoutine(0, {"later", breaks_later, 0, quendle::InstructionSet::None}), later);
    ASSERT_EQ(quendle::PlaceUserRoutine(1, {"right", quendle_broken_widen, 0, quendle::InstructionSet::None}), right);
    std::uint32_t cell = 0;
    // The broken routine runs before the right one on purpose: a good measurement afterwards shows
    // that the registers, flags and buffers were put in order again. Rows count from 1 and the
    // table from 0, hence the - 1.
    EXPECT_EQ(quendle::PassSlotTable[static_cast<std::size_t>(later - 1)].Entry(&cell), quendle::StatusBadBoy);
    EXPECT_EQ(quendle::PassSlotTable[static_cast<std::size_t>(right - 1)].Entry(&cell), quendle::StatusMeasured);
    EXPECT_GT(cell, 0u);
    // volatile keeps the compiler from working out the division beforehand. With exceptions masked
    // it gives infinity, which is above 1e300; if one were left unmasked, it would stop the
    // program.
    volatile double zero = 0.0;
    EXPECT_TRUE(1.0 / zero > 1e300) << "no floating-point trap after it";
    quendle::ClearUserSlots();
    ::CpuLevel = level;
}

TEST(Win32Probe, ExitCodesAsOutcomes) {
    struct Case {
        std::uint32_t Code;
        ProbeEnd End;
    };
    // 259 is also what Windows reports for a process that is still running, yet as a finished
    // program's code it has to count as an ordinary exit.
    const Case cases[] = {
        {0, ProbeEnd::Returned},
        {0xC000001D, ProbeEnd::IllegalInstruction},
        {0xC0000096, ProbeEnd::IllegalInstruction},
        {0xC0000005, ProbeEnd::Crashed},
        {0xC00000FD, ProbeEnd::Crashed},
        {1, ProbeEnd::Exited},
        {259, ProbeEnd::Exited},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::win32::ProbeOutcomeOfExitCode(c.Code).End, c.End) << c.Code;
}

TEST(Win32Probe, AnArgumentIsQuotedSoTheRunTimeParsesItBack) {
    struct Case {
        const wchar_t* Argument;
        const wchar_t* Quoted;
    };
    const Case cases[] = {
        {L"C:\\My Routines\\widen.dll:widen", L"\"C:\\My Routines\\widen.dll:widen\""},
        {L"C:\\folder\\", L"\"C:\\folder\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"", L"\"\""},
    };
    for (const Case& c : cases) {
        // The call adds to what the line already holds, so each case starts with an empty one.
        wchar_t line[64] = L"";
        ASSERT_TRUE(platform::win32::AppendArgument(line, 64, c.Argument));
        EXPECT_STREQ(line, c.Quoted);
    }
    // Six letters, two quotes and the closing zero need 9 places, and there are 6.
    wchar_t small[6] = L"";
    EXPECT_FALSE(platform::win32::AppendArgument(small, 6, L"abcdef")) << "it does not fit";
}

TEST(Win32Libraries, AFileThatIsNoDllIsNotLoaded) {
    EXPECT_EQ(platform::LoadLibraryA("no-such-library.dll"), nullptr);
    // Taken directly after the failed load, since the next load may replace it.
    platform::LoadFailure failure = platform::LastLoadFailure();
    EXPECT_FALSE(failure.NoLibrary) << "a missing file is another failure";
    EXPECT_EQ(std::strncmp(failure.Text, "error 126", 9), 0) << failure.Text;
    std::FILE* text = std::fopen("not-a-dll.txt", "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("no library, only words\n", text);
    std::fclose(text);
    EXPECT_EQ(platform::LoadLibraryA(".\\not-a-dll.txt"), nullptr);
    failure = platform::LastLoadFailure();
    EXPECT_TRUE(failure.NoLibrary) << failure.Text;
    std::remove("not-a-dll.txt");
    const platform::HMODULE kernel32 = platform::LoadLibraryA("kernel32.dll");
    ASSERT_NE(kernel32, nullptr);
    const void* function = platform::GetProcAddress(kernel32, "GetTickCount");
    EXPECT_NE(function, nullptr);
    EXPECT_EQ(platform::SymbolSize(function), 0u) << "a DLL's exports name addresses only";
    EXPECT_EQ(platform::GetProcAddress(kernel32, "NoSuchFunction"), nullptr);
    // Gives back the one reference the load above took; the library itself stays, because the
    // process needs it.
    EXPECT_TRUE(platform::FreeLibrary(kernel32));
}

}  // namespace
