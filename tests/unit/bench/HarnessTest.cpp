#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sysinfo/CpuIdentification.h"
#include "bench/Conversion.h"
#include "bench/NumberFormat.h"
#include "bench/SlotTable.h"
#include "bench/TimedEntries.h"
#include "platform/testdouble/TestDouble.h"
#include "screen/Console.h"
#include "tests/SlotTableRows.h"

// Test routines inside the real harness code (KnownRoutines.S).
extern "C" {
void ReturnAtOnceTimedWindows();
void WidenOneByteWrongTimedWindows();
}

namespace {

using namespace quendle;


constexpr std::uint32_t IdlePriorityClass = 0x40;

class Harness : public ::testing::Test {
protected:
    void SetUp() override {
        testdouble::Reset();
        savedLevel = CpuLevel;
        savedSets = UsableInstructionSets;
    }
    void TearDown() override {
        CpuLevel = savedLevel;
        UsableInstructionSets = savedSets;
    }
    std::uint16_t savedLevel = 0;
    InstructionSetBits savedSets = 0;
};

struct EntryCase {
    const char* name;
    EntryProc entry;
    std::uint16_t level;
};

std::uint32_t MmxSlotEntry(std::uint32_t* cell) { return SlotTable[0].Entry(cell); }
std::uint32_t Sse2SlotEntry(std::uint32_t* cell) { return SlotTable[1].Entry(cell); }

TEST_F(Harness, BelowTheRequiredLevelTouchesNothing) {
    const EntryCase cases[] = {
        {"mmx at 0", MmxSlotEntry, 0},
        {"sse2 at 0", Sse2SlotEntry, 0},
        {"sse2 at 2", Sse2SlotEntry, 2},
    };
    for (const auto& c : cases) {
        CpuLevel = c.level;
        LoopCount = 1234;
        LoopCounter = 77;
        NetCycles = -5;
        std::uint32_t cell = 0xDEADBEEF;
        EXPECT_EQ(c.entry(&cell), StatusNotAvailable) << c.name;
        EXPECT_EQ(cell, 0xDEADBEEFu) << c.name;
        EXPECT_EQ(LoopCount, 1234u) << c.name;
        EXPECT_EQ(LoopCounter, 77u) << c.name;
        EXPECT_EQ(NetCycles, -5) << c.name;
        EXPECT_TRUE(testdouble::Get().PriorityChanges.empty()) << c.name;
    }
}

// CpuLevel vouches for no extension in particular: at the highest level a slot whose
// instruction set is not usable here still runs nothing.
TEST_F(Harness, WithoutItsInstructionSetASlotRunsNothing) {
    const InstructionSetBits machine = UsableInstructionSets;
    int refused = 0;
    for (const BenchSlot& slot : SlotTable) {
        if (slot.Code == nullptr || slot.Feature == InstructionSet::None) continue;
        SCOPED_TRACE(slot.Label);
        ++refused;
        testdouble::Reset();
        CpuLevel = 7;
        UsableInstructionSets = machine & ~BitOf(slot.Feature);
        LoopCount = 1234;
        LoopCounter = 77;
        NetCycles = -5;
        std::memset(ConversionTarget, 0x3C, sizeof ConversionTarget);
        std::uint32_t cell = 0xDEADBEEF;
        EXPECT_EQ(slot.Entry(&cell), StatusNotAvailable);
        EXPECT_EQ(cell, 0xDEADBEEFu);
        EXPECT_EQ(LoopCount, 1234u);
        EXPECT_EQ(LoopCounter, 77u);
        EXPECT_EQ(NetCycles, -5);
        EXPECT_TRUE(testdouble::Get().PriorityChanges.empty());
        EXPECT_EQ(ConversionTarget[0], 0x3C);
        EXPECT_EQ(ConversionTarget[sizeof ConversionTarget - 1], 0x3C);
    }
    EXPECT_GE(refused, 2) << "slots 1 and 2 at least";

    // A routine of no instruction set needs nothing beyond its level, that of the
    // harness's own instructions.
    int plain = 0;
    for (const BenchSlot& slot : SlotTable) {
        if (slot.Code == nullptr || slot.Feature != InstructionSet::None) continue;
        SCOPED_TRACE(slot.Label);
        ++plain;
        UsableInstructionSets = BitOf(InstructionSet::None);
        CpuLevel = slot.RequiredLevel;
        std::uint32_t cell = 0;
        EXPECT_EQ(slot.Entry(&cell), StatusMeasured);
        EXPECT_GT(cell, 0u);
    }
    EXPECT_GE(plain, 1) << "the scalar routine";
}

TEST_F(Harness, MeasuresFromTheRequiredLevelUpAndLeavesNormalPriority) {
    ASSERT_TRUE(ProcessorHasMmx());
    ASSERT_TRUE(ProcessorHasSse2());
    const EntryCase cases[] = {
        {"mmx at 1", MmxSlotEntry, 1},
        {"mmx at 7", MmxSlotEntry, 7},
        {"sse2 at 3", Sse2SlotEntry, 3},
        {"sse2 at 7", Sse2SlotEntry, 7},
    };
    const std::uint32_t classesBefore[] = {platform::NORMAL_PRIORITY_CLASS, IdlePriorityClass,
                                           platform::HIGH_PRIORITY_CLASS};
    for (const auto& c : cases) {
        for (const std::uint32_t before : classesBefore) {
            testdouble::Reset();
            testdouble::Get().PriorityClass = before;
            CpuLevel = c.level;
            std::uint32_t cell = 0;
            EXPECT_EQ(c.entry(&cell), StatusMeasured) << c.name;
            EXPECT_GT(cell, 0u) << c.name;
            EXPECT_EQ(cell, DivideNetCycles(NetCycles, 10000)) << c.name;
            EXPECT_EQ(LoopCount, 10000u) << c.name;
            EXPECT_EQ(LoopCounter, 0u) << c.name;
            EXPECT_EQ(testdouble::Get().PriorityChanges,
                      (std::vector<std::uint32_t>{platform::HIGH_PRIORITY_CLASS, platform::NORMAL_PRIORITY_CLASS}))
                << c.name;
            EXPECT_EQ(testdouble::Get().PriorityClass, platform::NORMAL_PRIORITY_CLASS) << c.name;
        }
    }
}

TEST_F(Harness, LeavesTheX87UsableAfterTheMmxRoutine) {
    CpuLevel = 1;
    std::uint32_t cell = 0;
    ASSERT_EQ(MmxSlotEntry(&cell), StatusMeasured);
    // With MMX state still live the x87 stack counts as full and this would be a NaN.
    volatile long double x = 1.5L;
    EXPECT_EQ(x * 2.0L, 3.0L);
}

TEST_F(Harness, EndsTheMmxStateBeforeItCallsOut) {
    // EMMS inside the windows, before the priority change: the x87 works without FINIT.
    MmxTimedWindows();
    volatile long double x = 1.5L;
    EXPECT_EQ(x * 2.0L, 3.0L);
    MmxBatch(3);
    EXPECT_EQ(x * 4.0L, 6.0L);
}

// The harness around a test routine: only its windows are run.
template <void (*Windows)()>
constexpr TimedCode WindowsOnly{nullptr, nullptr, Windows, nullptr, nullptr, nullptr};

TEST_F(Harness, WrongWordsAreABadBoyWhoseCountIsNotShown) {
    SetupConsole();
    LoadScreenGeometry(WholeScreenHeader);
    PrepareNumberFormat();
    CpuLevel = 7;
    SlotTableType table = SlotTable;
    table[2] = {"One byte wrong", TimeRoutine<1, InstructionSet::None, WindowsOnly<WidenOneByteWrongTimedWindows>>, 9, nullptr};
    table[3] = {"Writes nothing", TimeRoutine<1, InstructionSet::None, WindowsOnly<ReturnAtOnceTimedWindows>>, 1, nullptr};
    RunBenchmarkPassOver(table);
    for (int k = 1; k <= 4; ++k) {
        const int column = 36 + 11 * k;
        EXPECT_EQ(testdouble::Text(column, SlotRow(3), 10), "Bad Boy   ") << "test " << k;
        EXPECT_EQ(testdouble::Text(column, SlotRow(4), 10), "Bad Boy   ") << "test " << k;
        // The real routines beside them write the right words.
        EXPECT_NE(testdouble::Text(column, SlotRow(1), 7), "Bad Boy") << "test " << k;
        EXPECT_NE(testdouble::Text(column, SlotRow(2), 7), "Bad Boy") << "test " << k;
    }
    // The check runs after the timed windows, which still ran at high priority.
    EXPECT_EQ(testdouble::Get().PriorityClass, platform::NORMAL_PRIORITY_CLASS);
}

TEST_F(Harness, ABadBoyLeavesTheCycleCellAlone) {
    CpuLevel = 7;
    std::uint32_t cell = 12345;
    EXPECT_EQ((TimeRoutine<1, InstructionSet::None, WindowsOnly<WidenOneByteWrongTimedWindows>>(&cell)), StatusBadBoy);
    EXPECT_EQ(cell, 12345u);
    // The right routine after it is measured again: nothing of the wrong one stays.
    EXPECT_EQ(Sse2SlotEntry(&cell), StatusMeasured);
}

// Windows whose net counts follow a script: a preempted overhead window comes out as
// long as the measured one or longer. They write the right words, so only the count is
// in question.
std::vector<std::int64_t> ScriptedNets;
int WindowCalls = 0;
void ScriptedWindows() {
    WidenBytesSse2();
    NetCycles = ScriptedNets[std::min<std::size_t>(static_cast<std::size_t>(WindowCalls), ScriptedNets.size() - 1)];
    ++WindowCalls;
}

TEST_F(Harness, AWindowPairThatCameOutDisturbedIsMeasuredAgain) {
    struct Case {
        std::vector<std::int64_t> Nets;
        int Calls;
        std::uint32_t Count;
    };
    const Case cases[] = {
        {{7 * 10000}, 1, 7},                    // undisturbed: one pair
        {{-5, 7 * 10000}, 2, 7},                // below zero once, then measured
        {{0, -1, 9 * 10000}, 3, 9},             // nothing counts as disturbed too
        {{-5, -5, -5, -5, 8 * 10000}, 4, 0},    // three times again at most, then 0
    };
    CpuLevel = 7;
    for (const Case& c : cases) {
        testdouble::Reset();
        ScriptedNets = c.Nets;
        WindowCalls = 0;
        std::uint32_t cell = 12345;
        EXPECT_EQ((TimeRoutine<1, InstructionSet::None, WindowsOnly<ScriptedWindows>>(&cell)), StatusMeasured);
        EXPECT_EQ(WindowCalls, c.Calls) << c.Nets.front();
        EXPECT_EQ(cell, c.Count) << c.Nets.front();
        // All of them inside the one raise of the priority.
        EXPECT_EQ(testdouble::Get().PriorityChanges.size(), 2u);
    }
}

TEST(DivideNetCycles, RoundsToNearestWithTiesToEvenAndClamps) {
    constexpr std::int64_t L = 10000;
    constexpr std::int64_t Big = std::int64_t{1} << 32;
    struct Case {
        std::int64_t net;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {124999, 12},  // 12.4999
        {125000, 12},  // 12.5: to the even neighbour
        {135000, 14},  // 13.5
        {15000, 2},    // 1.5
        {25000, 2},    // 2.5
        {5000, 0},     // 0.5
        {5001, 1},     // 0.5001
        {0, 0},
        {L, 1},
        {6122 * L + 4999, 6122},
        {-4999, 0},  // -0.4999 rounds to zero
        {-1 * L, 0}, // below zero: 0, not 4294967295
        {INT64_MIN, 0},
        {(Big - 1) * L, 4294967295u},
        {(Big - 1) * L + 4999, 4294967295u},
        {(Big - 2) * L + 5000, 4294967294u},  // 4294967294.5
        {Big * L - 5000, 4294967295u},        // 4294967295.5 rounds to 2^32: clamped
        {Big * L, 4294967295u},               // 2^32: clamped, not 0
        {INT64_MAX, 4294967295u},
    };
    for (const auto& c : cases) EXPECT_EQ(DivideNetCycles(c.net, 10000), c.expected) << c.net;
}

// The pass over the real table on this machine.
class PassOverSlotTable : public Harness {
protected:
    void SetUp() override {
        Harness::SetUp();
        Prepare();
    }
    // A fresh console for each case; the level and sets to restore stay those of SetUp.
    static void Prepare() {
        testdouble::Reset();
        SetupConsole();
        LoadScreenGeometry(WholeScreenHeader);
        PrepareNumberFormat();
    }
    static bool IsCount(const std::string& field) {
        const auto end = field.find(' ');
        const std::string text = field.substr(0, end);
        if (text.empty() || text[0] == '0') return false;  // a real measurement is above 0
        for (char ch : text)
            if ((ch < '0' || ch > '9') && ch != ',') return false;
        return true;
    }
};

TEST_F(PassOverSlotTable, WritesFourResultsForEveryTimedSlot) {
    const InstructionSetBits machine = UsableInstructionSets;
    constexpr InstructionSetBits Every = ~0u;
    const InstructionSetBits sse2Era = BitOf(InstructionSet::None) | BitOf(InstructionSet::Mmx) | BitOf(InstructionSet::Sse2);
    struct Case {
        std::uint16_t level;
        InstructionSetBits sets;  // as far as this machine has them
        const char* firstTwo;     // slots 1 and 2: x measured, - N/A
    };
    const Case cases[] = {
        {0, Every, "--"},
        {1, Every, "x-"},
        {2, Every, "x-"},
        {3, Every, "xx"},
        {6, Every, "xx"},
        {7, Every, "xx"},
        {7, sse2Era, "xx"},
        {7, BitOf(InstructionSet::None), "--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", slots 1 and 2 " + c.firstTwo);
        Prepare();
        CpuLevel = c.level;
        UsableInstructionSets = c.sets & machine;
        RunBenchmarkPass();
        int measuredSlots = 0;
        for (int s = 1; s <= SlotCount; ++s) {
            const BenchSlot& slot = SlotTable[static_cast<std::size_t>(s - 1)];
            if (slot.Code == nullptr) continue;
            SCOPED_TRACE(slot.Label);
            const int row = SlotRow(s);
            EXPECT_EQ(testdouble::Text(4, row, 31), rows::LabelField(s));
            EXPECT_EQ(testdouble::Text(37, row, 3), (std::to_string(slot.ProcSize) + "  ").substr(0, 3));
            // Each row by what it says it needs; slots 1 and 2 as the table must have them.
            const bool runs = c.level >= slot.RequiredLevel && Has(c.sets, slot.Feature);
            if (s <= 2) {
                EXPECT_EQ(runs, c.firstTwo[s - 1] == 'x');
            }
            const bool measured = runs && Has(machine, slot.Feature);
            measuredSlots += measured;
            for (int k = 1; k <= 4; ++k) {
                const std::string field = testdouble::Text(36 + 11 * k, row, 10);
                if (measured) EXPECT_TRUE(IsCount(field)) << "slot " << s << " test " << k << ": " << field;
                else EXPECT_EQ(field.substr(0, 4), "N/A ") << "slot " << s << " test " << k;
            }
        }
        EXPECT_EQ(ReportRowCount, rows::ReportRowsWith(0));
        EXPECT_EQ(testdouble::Get().PriorityChanges.size(), 2u * 4u * static_cast<unsigned>(measuredSlots));
    }
}

}  // namespace
