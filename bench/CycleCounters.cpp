/*
 * Gives the bench its fenced time-stamp readings, paired with the core cycle counter where the
 * platform opens one, and measures how fast the time stamp ticks. The kind of reader is chosen
 * once, on the first request; callers then go through the function pointers it holds.
 */
#include "bench/CycleCounters.h"

#include <x86intrin.h>

#include "platform/Platform.h"
#include "sysinfo/InstructionSets.h"

namespace quendle {

// LFENCE needs SSE2: on an older processor the readings go unfenced, a little noisier.
std::uint64_t ReadFencedTsc() {
    // Earlier instructions must finish before the stamp is read, and the second fence keeps later
    // ones from starting ahead of it.
    if (ProcessorHasSse2()) asm volatile("lfence" ::: "memory");
    const std::uint64_t tsc = __rdtsc();
    if (ProcessorHasSse2()) asm volatile("lfence" ::: "memory");
    return tsc;
}

namespace {

CounterReading ReadMachineCounters(const void*) { return {ReadFencedTsc(), platform::ReadCoreCycleCounter()}; }

CounterReading ReadTscOnly(const void*) { return {ReadFencedTsc(), 0}; }

std::uint64_t ReadTsc(const void*) { return ReadFencedTsc(); }

}  // namespace

const CycleCounters& MachineCounters() {
    static const CycleCounters counters = platform::OpenCoreCycleCounter()
                                              ? CycleCounters{nullptr, ReadMachineCounters, ReadTsc, true}
                                              : CycleCounters{nullptr, ReadTscOnly, ReadTsc, false};
    return counters;
}

std::uint64_t MeasureTscRate() {
    std::int64_t frequency = 0, start = 0, now = 0;
    if (!platform::QueryPerformanceFrequency(&frequency) || frequency <= 0 ||
        !platform::QueryPerformanceCounter(&start))
        return 0;
    const std::uint64_t firstTick = ReadFencedTsc();
    do {
        if (!platform::QueryPerformanceCounter(&now)) return 0;
    } while (now - start < frequency / 20);
    const std::uint64_t ticks = ReadFencedTsc() - firstTick;
    // Divides by the time that really passed, as the loop overshoots: 150,000,000 ticks over
    // 500,000 counts at 10,000,000 a second give 3,000,000,000.
    return static_cast<std::uint64_t>(static_cast<double>(ticks) * static_cast<double>(frequency) /
                                      static_cast<double>(now - start));
}

}  // namespace quendle
