// The harness's subtraction measured, not restated: routines of known cost in the real
// timed windows give their own cost and nothing of the counting loop's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "bench/SteadyFigure.h"
#include "bench/TimedEntries.h"

extern "C" {
void ReturnAtOnceTimedWindows();
void DependentAddsTimedWindows();
void DependentAddsBatch(std::uint32_t calls);
}

namespace {

using namespace quendle;

constexpr double KnownAddCount = 100;  // the chain in DependentAdds, core cycles per call

// On the development machine the counting loop and the windows' framing cost 2 to 8
// time-stamp cycles per call: a harness without the subtraction reads that much for a
// routine that returns at once, where the real one reads 0. This is the test that
// catches a lost subtraction.
constexpr std::uint32_t MostForReturnAtOnce = 1;
// The chain: the counting of the measured loop runs beside it, while the overhead
// window's counting is taken away whole, so a reading lies between the chain less one
// empty loop's cost and the chain itself (measured: 94 to 99 core cycles, 104 with the
// subtraction lost, so this one only vouches for the scale: the division, the loop
// count, the clock). A loaded shared machine moves it by a few cycles more.
constexpr double EmptyLoopAllowance = 10, ChainTolerance = 10;

std::uint32_t MedianReading(void (*windows)()) {
    std::array<std::uint32_t, 9> readings{};
    for (auto& reading : readings) {
        windows();
        reading = DivideNetCycles(NetCycles, TimedLoopCount);
    }
    std::sort(readings.begin(), readings.end());
    return readings[readings.size() / 2];
}

TEST(HarnessTiming, ARoutineThatReturnsAtOnceCostsAlmostNothing) {
    EXPECT_LE(MedianReading(ReturnAtOnceTimedWindows), MostForReturnAtOnce);
}

TEST(HarnessTiming, AChainOfDependentAddsCostsItsLength) {
    const CycleCounters& counters = MachineCounters();
    if (!counters.HasCore) GTEST_SKIP() << "no core cycle counter here to convert time-stamp cycles";
    // The clock can change speed between readings: each reading is converted with the
    // ratio of core to time-stamp cycles over the same calls right after it, from the
    // least batches, since a preempted stretch counts time-stamp ticks but no core cycles.
    std::array<double, 5> core{};
    for (double& value : core) {
        const std::uint32_t tsc = MedianReading(DependentAddsTimedWindows);
        const SteadyFigure ratio = MeasureSteadyFigure(DependentAddsBatch);
        ASSERT_GT(ratio.TscPerCall, 0u);
        value = tsc * static_cast<double>(ratio.CorePerCall) / ratio.TscPerCall;
    }
    std::sort(core.begin(), core.end());
    const double median = core[core.size() / 2];
    EXPECT_GE(median, KnownAddCount - EmptyLoopAllowance - ChainTolerance);
    EXPECT_LE(median, KnownAddCount + ChainTolerance);
}

}  // namespace
