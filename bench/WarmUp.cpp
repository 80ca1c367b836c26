/*
 * Times the add chain step by step, keeping the least reading of each step in a ring of the latest
 * ones, until those agree closely or a bound on steps or time ends the loop. Settling is tested
 * before the bounds, so a last step that meets both still counts as settled.
 */
#include "bench/WarmUp.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/Platform.h"

namespace quendle {

namespace {

std::uint64_t LeastChainOfStep(const CycleCounters& counters) {
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    for (std::uint32_t i = 0; i < WarmUpChainsPerStep; ++i) {
        const std::uint64_t before = counters.ReadTsc(counters.Context);
        RunAddChain();
        // An interruption only lengthens a reading, so the least one stands for the step.
        least = std::min(least, counters.ReadTsc(counters.Context) - before);
    }
    return least;
}

bool Steady(const std::array<std::uint64_t, WarmUpSteadySteps>& last) {
    const auto [low, high] = std::minmax_element(last.begin(), last.end());
    // A zero reading never passes, as from a counter that stands still. With a least of 1000
    // ticks, a highest of 1009 passes and 1011 does not.
    return *low > 0 && static_cast<double>(*high) <= static_cast<double>(*low) * (1.0 + WarmUpSteadyBand);
}

}  // namespace

WarmUpResult WarmUpProcessor(const CycleCounters& counters, std::uint32_t maxMs) {
    std::int64_t frequency = 0, start = 0, now = 0;
    const bool clocked = platform::QueryPerformanceFrequency(&frequency) && frequency > 0 &&
                         platform::QueryPerformanceCounter(&start);
    // Dividing first keeps the product small: 10000000 counts per second and 300 ms give 3000000
    // counts.
    const std::int64_t bound = clocked ? frequency / 1000 * static_cast<std::int64_t>(maxMs) : 0;
    std::array<std::uint64_t, WarmUpSteadySteps> last{};
    WarmUpResult result{false, 0, 0};
    for (;;) {
        result.ChainTsc = LeastChainOfStep(counters);
        last[result.Steps % WarmUpSteadySteps] = result.ChainTsc;
        ++result.Steps;
        if (result.Steps >= std::max(WarmUpLeastSteps, WarmUpSteadySteps) && Steady(last)) {
            result.Settled = true;
            return result;
        }
        // The step count also bounds it, should the clock not move.
        if (result.Steps >= maxMs) return result;
        if (clocked && (!platform::QueryPerformanceCounter(&now) || now - start >= bound)) return result;
    }
}

}  // namespace quendle
