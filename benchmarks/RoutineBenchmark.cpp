// Cycles per call of the routines under test on this machine: first through the bench's
// own harness (the timed slot entries), then through Google Benchmark for comparison.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "app/SharedState.h"
#include "bench/Conversion.h"
#include "bench/SlotTable.h"
#include "bench/TimedEntries.h"
#include "screen/MainScreen.h"

namespace {

constexpr int Measurements = 100;
constexpr int GroupSize = quendle::RunsPerSlot;  // as one pass measures a slot

void ReportHarness(const char* name, quendle::EntryProc entry) {
    std::array<std::uint32_t, Measurements> counts{};
    for (auto& count : counts) {
        if (entry(&count) != quendle::StatusMeasured) {
            std::printf("%-18s N/A on this processor\n", name);
            return;
        }
    }
    std::array<double, Measurements / GroupSize> spreads{};
    for (std::size_t g = 0; g < spreads.size(); ++g) {
        const auto first = counts.begin() + static_cast<std::ptrdiff_t>(g * GroupSize);
        const auto [low, high] = std::minmax_element(first, first + GroupSize);
        spreads[g] = *low == 0 ? 0.0 : static_cast<double>(*high) / *low;
    }
    std::sort(counts.begin(), counts.end());
    std::sort(spreads.begin(), spreads.end());
    const double median = (counts[Measurements / 2 - 1] + counts[Measurements / 2]) / 2.0;
    std::printf("%-18s %8u %9.1f %8u %14.3f %12.3f\n", name, counts.front(), median, counts.back(),
                spreads[spreads.size() / 2], spreads.back());
}

const std::uint8_t* MainScreenBody() { return MainScreen.Body.data(); }

// The time-stamp cycles of the whole loop, per iteration, beside the library's own times.
template <typename Body>
void TimeWithTsc(benchmark::State& state, Body body) {
    const std::uint64_t start = __rdtsc();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const std::uint64_t stop = __rdtsc();
    state.counters["TSC/call"] =
        benchmark::Counter(static_cast<double>(stop - start), benchmark::Counter::kAvgIterations);
}

void BM_WidenBytesMmx(benchmark::State& state) {
    TimeWithTsc(state, [] { WidenBytesMmx(ConversionTarget, MainScreenBody(), 1800); });
    quendle::EmptyMmxState();
}

void BM_WidenBytesSse2(benchmark::State& state) {
    TimeWithTsc(state, [] { WidenBytesSse2(); });
}

void BM_WidenBytesScalar(benchmark::State& state) {
    TimeWithTsc(state, [] { WidenBytesScalar(ConversionTarget, MainScreenBody(), 1800); });
}

void BM_NarrowCells(benchmark::State& state) {
    static std::array<std::uint8_t, 7200> narrowed;
    TimeWithTsc(state, [] { NarrowCells(narrowed.data(), ConversionTarget); });
}

BENCHMARK(BM_WidenBytesMmx);
BENCHMARK(BM_WidenBytesSse2);
BENCHMARK(BM_WidenBytesScalar);
BENCHMARK(BM_NarrowCells);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Every extension counted, so only the processor's own report can refuse a routine.
    CpuLevel = 7;
    std::printf("TimeRoutine: cycles per call, %d measurements of %u calls each\n", Measurements,
                quendle::TimedLoopCount);
    std::printf("%-18s %8s %9s %8s %14s %12s\n", "slot entry", "min", "median", "max",
                "spread/4 med", "spread/4 max");
    ReportHarness("1 WidenBytesMmx", MmxSlotEntry);
    ReportHarness("2 WidenBytesSse2", Sse2SlotEntry);
    std::printf("(spread/4: max/min within each group of four consecutive measurements, as one pass "
                "takes them)\n\n");
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
