#include "bench/SteadyFigure.h"

#include <x86intrin.h>

#include <algorithm>
#include <limits>

#include "bench/TimedEntries.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

// LFENCE needs SSE2: on an older processor the readings go unfenced, a little noisier.
std::uint64_t ReadFencedTsc() {
    if (ProcessorHasSse2()) asm volatile("lfence" ::: "memory");
    const std::uint64_t tsc = __rdtsc();
    if (ProcessorHasSse2()) asm volatile("lfence" ::: "memory");
    return tsc;
}

CounterReading ReadMachineCounters(const void*) { return {ReadFencedTsc(), platform::ReadCoreCycleCounter()}; }

CounterReading ReadTscOnly(const void*) { return {ReadFencedTsc(), 0}; }

struct BatchCycles {
    std::uint64_t Tsc, Core;
};

BatchCycles TimeBatch(BatchProc batch, const CycleCounters& counters) {
    const CounterReading before = counters.Read(counters.Context);
    batch(SteadyCallsPerBatch);
    const CounterReading after = counters.Read(counters.Context);
    return {after.Tsc - before.Tsc, after.Core - before.Core};
}

}  // namespace

const CycleCounters& MachineCounters() {
    static const CycleCounters counters = platform::OpenCoreCycleCounter()
                                              ? CycleCounters{nullptr, ReadMachineCounters, true}
                                              : CycleCounters{nullptr, ReadTscOnly, false};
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
    return static_cast<std::uint64_t>(static_cast<double>(ticks) * static_cast<double>(frequency) /
                                      static_cast<double>(now - start));
}

std::uint32_t PerCallCycles(std::uint64_t least, std::uint64_t leastEmpty, std::uint32_t calls) {
    if (least <= leastEmpty || calls == 0) return 0;
    const std::uint64_t perCall = (least - leastEmpty + calls / 2) / calls;
    return perCall > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                               : static_cast<std::uint32_t>(perCall);
}

SteadyFigure MeasureSteadyFigure(BatchProc batch, const CycleCounters& counters) {
    std::array<BatchCycles, SteadyBatches> timed{};
    constexpr std::uint64_t None = std::numeric_limits<std::uint64_t>::max();
    BatchCycles leastEmpty{None, None};
    platform::SetPriorityClass(platform::GetCurrentProcess(), platform::HIGH_PRIORITY_CLASS);
    for (BatchCycles& cycles : timed) {
        cycles = TimeBatch(batch, counters);
        const BatchCycles empty = TimeBatch(EmptyBatch, counters);
        leastEmpty = {std::min(leastEmpty.Tsc, empty.Tsc), std::min(leastEmpty.Core, empty.Core)};
    }
    platform::SetPriorityClass(platform::GetCurrentProcess(), platform::NORMAL_PRIORITY_CLASS);

    SteadyFigure figure{};
    figure.HasCore = counters.HasCore;
    BatchCycles least{None, None};
    for (std::size_t b = 0; b < timed.size(); ++b) {
        least = {std::min(least.Tsc, timed[b].Tsc), std::min(least.Core, timed[b].Core)};
        figure.TscSamples[b] = (static_cast<double>(timed[b].Tsc) - static_cast<double>(leastEmpty.Tsc)) /
                               SteadyCallsPerBatch;
        if (figure.HasCore)
            figure.CoreSamples[b] = (static_cast<double>(timed[b].Core) - static_cast<double>(leastEmpty.Core)) /
                                    SteadyCallsPerBatch;
    }
    figure.TscPerCall = PerCallCycles(least.Tsc, leastEmpty.Tsc, SteadyCallsPerBatch);
    if (figure.HasCore) figure.CorePerCall = PerCallCycles(least.Core, leastEmpty.Core, SteadyCallsPerBatch);
    return figure;
}

}  // namespace quendle
