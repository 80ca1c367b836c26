// The steady figure: what one call of a routine costs, as the minimum over many short
// batches of calls, in time-stamp cycles and, where they can be read, core cycles.
// Beside the harness's four readings, which show how disturbed the machine is, this is
// the number that stays put from run to run.
#pragma once

#include <array>
#include <cstdint>

#include "bench/CodeLayout.h"

namespace quendle {

constexpr std::uint32_t SteadyBatches = 50;
constexpr std::uint32_t SteadyCallsPerBatch = 200;

// One reading of both clocks.
struct CounterReading {
    std::uint64_t Tsc;
    std::uint64_t Core;
};

// Where readings come from: the machine (MachineCounters) or a test's fake.
struct CycleCounters {
    const void* Context;
    CounterReading (*Read)(const void* context);
    bool HasCore;  // false: the Core readings mean nothing
};

struct SteadyFigure {
    std::uint32_t TscPerCall;   // rounded to nearest
    std::uint32_t CorePerCall;  // 0 without core counts
    bool HasCore;
    // Per batch, per call, the empty loop's minimum taken away: the samples behind the
    // figure, for a reader who wants to judge the noise.
    std::array<double, SteadyBatches> TscSamples;
    std::array<double, SteadyBatches> CoreSamples;
};

// The time-stamp counter, serialised with LFENCE on both sides (CPUID would cost a
// VM exit under a hypervisor), and the core cycle counter where the platform has one.
const CycleCounters& MachineCounters();

// SteadyBatches batches of SteadyCallsPerBatch calls of batch, each followed by a batch
// of the empty loop alone; per clock, (least batch - least empty batch) / calls,
// rounded, 0 where the empty loop came out dearer. Runs at high priority.
SteadyFigure MeasureSteadyFigure(BatchProc batch, const CycleCounters& counters = MachineCounters());

// The time-stamp counter's rate in ticks per second, measured against the platform's
// performance counter over about 50 ms; 0 where the platform has no such clock.
std::uint64_t MeasureTscRate();

// (least - leastEmpty) / calls rounded to nearest, halves up; 0 below zero.
std::uint32_t PerCallCycles(std::uint64_t least, std::uint64_t leastEmpty, std::uint32_t calls);

}  // namespace quendle
