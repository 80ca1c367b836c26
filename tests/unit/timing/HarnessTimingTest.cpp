// The harness's subtraction measured, not restated: routines of known cost in the real
// timed windows give their own cost and nothing of the counting loop's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "bench/SteadyFigure.h"
#include "bench/TimedEntries.h"

extern "C" {
void NoCallTimedWindows();
void DependentAddsTimedWindows();
void DependentAddsBatch(std::uint32_t calls);
}

namespace {

using namespace quendle;

// The bench's own fenced reading of the time-stamp counter.
std::uint64_t FencedTsc() { return MachineCounters().ReadTsc(MachineCounters().Context); }

// Windows that call nothing leave the harness's own error: near 0 where the overhead
// window is taken away, a whole window where it is not. What a window costs differs from
// machine to machine (a CPUID that exits to a hypervisor costs thousands of ticks, the
// counting loop one to six ticks an iteration), so the net is read against the windows'
// own cost in the same run, timed from outside: the call holds two like windows, so a
// quarter of it is half of one. The least call is the one nothing preempted, the median
// net one that nothing disturbed. Measured on a KVM guest: medians within 11 000 ticks of
// 0 against 160 000 to 210 000 for the call, 74 000 to 86 000 with the subtraction lost.
TEST(HarnessTiming, WindowsThatDifferInNothingNetNearNothing) {
    std::array<std::int64_t, 15> nets{};
    std::uint64_t call = std::numeric_limits<std::uint64_t>::max();
    for (std::int64_t& net : nets) {
        const std::uint64_t start = FencedTsc();
        NoCallTimedWindows();
        call = std::min(call, FencedTsc() - start);
        net = NetCycles;
    }
    std::sort(nets.begin(), nets.end());
    const std::int64_t median = nets[nets.size() / 2];
    ::testing::Test::RecordProperty("MedianNetTicks", std::to_string(median));
    ::testing::Test::RecordProperty("WindowsTicks", std::to_string(call));
    EXPECT_LT(4 * static_cast<std::uint64_t>(std::llabs(median)), call)
        << "median net " << median << " ticks over " << TimedLoopCount << " iterations, both windows "
        << call << " ticks";
}

constexpr double KnownAddCount = 100;  // the chain in DependentAdds, core cycles per call

// The chain: the counting of the measured loop runs beside it, while the overhead
// window's counting is taken away whole, so a reading lies between the chain less one
// empty loop's cost and the chain itself (measured: 94 to 99 core cycles, 104 with the
// subtraction lost, so this one only vouches for the scale: the division, the loop
// count, the clock). A loaded shared machine moves it by a few cycles more (92 to 100 on
// a KVM guest running 15 of them at once).
constexpr double EmptyLoopAllowance = 10, ChainTolerance = 10;

// Calls per batch of the clock ratio: about a third of a millisecond.
constexpr std::uint32_t RatioBatchCalls = 10000;

// Core cycles per time-stamp tick over the chain's calls, from the least of a few
// batches, since a preempted stretch counts time-stamp ticks but no core cycles.
double CorePerTick(const CycleCounters& counters) {
    std::uint64_t leastTsc = std::numeric_limits<std::uint64_t>::max(), core = 0;
    for (int batch = 0; batch < 3; ++batch) {
        const CounterReading before = counters.Read(counters.Context);
        DependentAddsBatch(RatioBatchCalls);
        const CounterReading after = counters.Read(counters.Context);
        if (after.Tsc - before.Tsc < leastTsc) {
            leastTsc = after.Tsc - before.Tsc;
            core = after.Core - before.Core;
        }
    }
    return static_cast<double>(core) / static_cast<double>(leastTsc);
}

TEST(HarnessTiming, AChainOfDependentAddsCostsItsLength) {
    const CycleCounters& counters = MachineCounters();
    if (!counters.HasCore) GTEST_SKIP() << "no core cycle counter here to convert time-stamp cycles";
    // The clock changes speed with the load on the machine, within milliseconds: each
    // reading is converted with the ratio of core cycles to time-stamp ticks over the same
    // calls right after it. Not over the windows themselves, whose CPUIDs (thousands of
    // ticks under a hypervisor) run at a rate of their own.
    std::array<double, 15> core{};
    for (double& value : core) {
        DependentAddsTimedWindows();
        const std::uint32_t tsc = DivideNetCycles(NetCycles, TimedLoopCount);
        value = tsc * CorePerTick(counters);
    }
    std::sort(core.begin(), core.end());
    const double median = core[core.size() / 2];
    ::testing::Test::RecordProperty("MedianCoreCycles", std::to_string(median));
    EXPECT_GE(median, KnownAddCount - EmptyLoopAllowance - ChainTolerance);
    EXPECT_LE(median, KnownAddCount + ChainTolerance);
}

}  // namespace
