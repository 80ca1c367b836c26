// The steady figure's arithmetic over a fake counter: which batch counts, the empty
// loop taken away, the division per call and its rounding.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/SteadyFigure.h"
#include "platform/testdouble/TestDouble.h"

namespace {

using namespace quendle;

constexpr std::uint32_t Calls = SteadyCallsPerBatch;

// Each batch, routine or empty, costs what the script says; the clocks only move by it.
struct ScriptedClocks {
    std::vector<std::uint64_t> RoutineTsc, EmptyTsc, RoutineCore, EmptyCore;  // one per batch
    std::size_t Reads = 0;
    std::uint64_t Tsc = 1000000, Core = 5000;
};

CounterReading ReadScripted(const void* context) {
    auto& clocks = *const_cast<ScriptedClocks*>(static_cast<const ScriptedClocks*>(context));
    // Reads come in pairs around a batch: routine, then empty, per batch.
    const std::size_t read = clocks.Reads++;
    if (read % 2 == 1) {
        const std::size_t batch = read / 4;
        const bool empty = (read / 2) % 2 == 1;
        clocks.Tsc += empty ? clocks.EmptyTsc[batch] : clocks.RoutineTsc[batch];
        if (!clocks.RoutineCore.empty()) clocks.Core += empty ? clocks.EmptyCore[batch] : clocks.RoutineCore[batch];
    }
    return {clocks.Tsc, clocks.Core};
}

void NoCalls(std::uint32_t) {}

std::vector<std::uint64_t> Constant(std::uint64_t value) { return std::vector<std::uint64_t>(SteadyBatches, value); }

class SteadyFigureArithmetic : public ::testing::Test {
protected:
    void SetUp() override { testdouble::Reset(); }
    SteadyFigure Measure(ScriptedClocks& clocks, bool core) {
        const CycleCounters counters{&clocks, ReadScripted, core};
        return MeasureSteadyFigure(NoCalls, counters);
    }
};

TEST_F(SteadyFigureArithmetic, LeastBatchLessLeastEmptyPerCall) {
    ScriptedClocks clocks;
    clocks.RoutineTsc = Constant(Calls * 1600);
    clocks.RoutineTsc[7] = Calls * 1500 + 40;   // the least batch: 1500.2 per call
    clocks.RoutineTsc[30] = Calls * 9000;       // a disturbed batch changes nothing
    clocks.EmptyTsc = Constant(Calls * 3);
    clocks.EmptyTsc[12] = Calls * 2;            // the least empty batch
    clocks.RoutineCore = Constant(Calls * 1900);
    clocks.RoutineCore[3] = Calls * 1800;
    clocks.EmptyCore = Constant(Calls * 4);

    const SteadyFigure figure = Measure(clocks, true);
    EXPECT_EQ(clocks.Reads, 4u * SteadyBatches);
    EXPECT_EQ(figure.TscPerCall, 1498u);  // 1500.2 - 2, rounded
    EXPECT_TRUE(figure.HasCore);
    EXPECT_EQ(figure.CorePerCall, 1796u);
    // The samples: every batch, the least empty batch taken away.
    EXPECT_DOUBLE_EQ(figure.TscSamples[0], 1598.0);
    EXPECT_DOUBLE_EQ(figure.TscSamples[7], 1498.2);
    EXPECT_DOUBLE_EQ(figure.TscSamples[30], 8998.0);
    EXPECT_DOUBLE_EQ(figure.CoreSamples[3], 1796.0);
    // Timed at high priority, normal afterwards.
    EXPECT_EQ(testdouble::Get().PriorityChanges,
              (std::vector<std::uint32_t>{platform::HIGH_PRIORITY_CLASS, platform::NORMAL_PRIORITY_CLASS}));
}

TEST_F(SteadyFigureArithmetic, WithoutCoreCountsOnlyTheTimeStampFigure) {
    ScriptedClocks clocks;
    clocks.RoutineTsc = Constant(Calls * 700);
    clocks.EmptyTsc = Constant(0);
    const SteadyFigure figure = Measure(clocks, false);
    EXPECT_EQ(figure.TscPerCall, 700u);
    EXPECT_FALSE(figure.HasCore);
    EXPECT_EQ(figure.CorePerCall, 0u);
}

TEST(PerCallCycles, RoundsToNearestAndNeverBelowZero) {
    struct Case {
        std::uint64_t least, leastEmpty;
        std::uint32_t calls, expected;
    };
    const Case cases[] = {
        {200 * 12 + 99, 0, 200, 12},   // 12.495
        {200 * 12 + 100, 0, 200, 13},  // 12.5: halves up
        {200 * 12 + 101, 0, 200, 13},
        {1000, 1000, 200, 0},          // nothing left once the loop is away
        {900, 1000, 200, 0},           // the empty loop dearer: 0, not a wrapped count
        {5, 0, 1, 5},
        {1, 0, 0, 0},                  // no calls: nothing to divide
        {std::uint64_t{1} << 40, 0, 1, 4294967295u},  // clamped to 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerCallCycles(c.least, c.leastEmpty, c.calls), c.expected)
            << c.least << " - " << c.leastEmpty << " over " << c.calls;
}

}  // namespace
