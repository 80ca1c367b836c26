#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/SharedState.h"
#include "bench/Conversion.h"
#include "bench/NumberFormat.h"
#include "bench/SlotTable.h"
#include "bench/TimedEntries.h"
#include "platform/testdouble/TestDouble.h"
#include "screen/Console.h"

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
    }
    void TearDown() override { CpuLevel = savedLevel; }
    std::uint16_t savedLevel = 0;
};

struct EntryCase {
    const char* name;
    EntryProc entry;
    std::uint16_t level;
};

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

bool Always() { return true; }

TEST_F(Harness, WrongWordsAreABadBoyWhoseCountIsNotShown) {
    SetupConsole();
    LoadScreenGeometry(WholeScreenHeader);
    PrepareNumberFormat();
    CpuLevel = 7;
    SlotTableType table = SlotTable;
    table[2] = {"One byte wrong", TimeRoutine<1, Always, WidenOneByteWrongTimedWindows>, 9, nullptr};
    table[3] = {"Writes nothing", TimeRoutine<1, Always, ReturnAtOnceTimedWindows>, 1, nullptr};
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
    EXPECT_EQ((TimeRoutine<1, Always, WidenOneByteWrongTimedWindows>(&cell)), StatusBadBoy);
    EXPECT_EQ(cell, 12345u);
    // The right routine after it is measured again: nothing of the wrong one stays.
    EXPECT_EQ(Sse2SlotEntry(&cell), StatusMeasured);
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
        SetupConsole();
        LoadScreenGeometry(WholeScreenHeader);
        PrepareNumberFormat();
        ReportRowCount = ReportRowsAtStart;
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

TEST_F(PassOverSlotTable, WritesFourResultsForSlotsOneAndTwo) {
    struct Case {
        std::uint16_t level;
        bool mmxMeasured, sse2Measured;
    };
    const Case cases[] = {{0, false, false}, {2, true, false}, {3, true, true}, {7, true, true}};
    for (const auto& c : cases) {
        SetUp();
        CpuLevel = c.level;
        RunBenchmarkPass();
        EXPECT_EQ(testdouble::Text(4, 6, 12), "Morvik / MMX");
        EXPECT_EQ(testdouble::Text(4, 8, 13), "Dellan / SSE2");
        EXPECT_EQ(testdouble::Text(37, 6, 3), std::to_string(WidenBytesMmxLayout.Size) + " ");
        EXPECT_EQ(testdouble::Text(37, 8, 3), std::to_string(WidenBytesSse2Layout.Size) + " ");
        for (int k = 1; k <= 4; ++k) {
            const int column = 36 + 11 * k;
            const std::string mmx = testdouble::Text(column, 6, 10), sse2 = testdouble::Text(column, 8, 10);
            if (c.mmxMeasured) EXPECT_TRUE(IsCount(mmx)) << c.level << " mmx test " << k << ": " << mmx;
            else EXPECT_EQ(mmx.substr(0, 4), "N/A ") << c.level << " test " << k;
            if (c.sse2Measured) EXPECT_TRUE(IsCount(sse2)) << c.level << " sse2 test " << k << ": " << sse2;
            else EXPECT_EQ(sse2.substr(0, 4), "N/A ") << c.level << " test " << k;
        }
        EXPECT_EQ(ReportRowCount, 10u);
        const auto changes = testdouble::Get().PriorityChanges.size();
        EXPECT_EQ(changes, 2u * 4u * (c.mmxMeasured + c.sse2Measured)) << c.level;
    }
}

}  // namespace
