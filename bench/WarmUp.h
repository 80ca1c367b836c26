// Before the first pass and before batch measurement the core runs until its clock
// stops moving: a processor that idled comes up to speed over some milliseconds, and a
// first pass timed meanwhile would read slower than every later one.
#pragma once

#include <cstdint>

#include "bench/SteadyFigure.h"

namespace quendle {

// The bound of the warm-up; a clock that has not settled by then is taken as it is.
constexpr std::uint32_t WarmUpMaxMs = 300;
// Settled: the last WarmUpSteadySteps steps' chain rates within this of each other, after
// at least WarmUpLeastSteps steps of WarmUpChainsPerStep chains each (about 1 ms a step).
constexpr double WarmUpSteadyBand = 0.01;
constexpr std::uint32_t WarmUpSteadySteps = 5;
constexpr std::uint32_t WarmUpLeastSteps = 10;
constexpr std::uint32_t WarmUpChainsPerStep = 256;

struct WarmUpResult {
    bool Settled;
    std::uint32_t Steps;
    std::uint64_t ChainTsc;  // the last step's least chain, in time-stamp ticks
};

WarmUpResult WarmUpProcessor(const CycleCounters& counters = MachineCounters(), std::uint32_t maxMs = WarmUpMaxMs);

}  // namespace quendle
