// The clocks the bench reads: the time-stamp counter, fenced, and the core cycle counter
// where the platform lets it be read; and the time-stamp counter's rate.
#pragma once

#include <cstdint>

namespace quendle {

// One reading of both clocks.
struct CounterReading {
    std::uint64_t Tsc;
    std::uint64_t Core;
};

// Where readings come from: the machine (MachineCounters) or a test's fake.
struct CycleCounters {
    const void* Context;
    CounterReading (*Read)(const void* context);
    std::uint64_t (*ReadTsc)(const void* context);  // the time-stamp counter alone, cheaply
    bool HasCore;  // false: the Core readings mean nothing
};

// The time-stamp counter, serialised with LFENCE on both sides (CPUID would cost a
// VM exit under a hypervisor), and the core cycle counter where the platform has one.
const CycleCounters& MachineCounters();

// The time-stamp counter alone, fenced as MachineCounters reads it.
std::uint64_t ReadFencedTsc();

// The time-stamp counter's rate in ticks per second, measured against the platform's
// performance counter over about 50 ms; 0 where the platform has no such clock.
std::uint64_t MeasureTscRate();

}  // namespace quendle
