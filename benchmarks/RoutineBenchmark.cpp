// Cycles per call of the routines under test on this machine: the bench's four-reading
// harness as a pass uses it, the steady figure beside it, memcpy of the same 14400 bytes
// as a yardstick, then Google Benchmark for comparison.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/SharedState.h"
#include "bench/Conversion.h"
#include "bench/SlotTable.h"
#include "bench/SteadyFigure.h"
#include "bench/TimedEntries.h"
#include "screen/MainScreen.h"

namespace {

constexpr int Measurements = 100;
constexpr int GroupSize = quendle::RunsPerSlot;  // as one pass measures a slot
constexpr int SteadyRuns = 10;

template <typename T, std::size_t N>
double Median(std::array<T, N> values) {
    std::sort(values.begin(), values.end());
    return N % 2 == 1 ? values[N / 2] : (values[N / 2 - 1] + values[N / 2]) / 2.0;
}

// The harness's readings: min, median, max, and the spread (max / min) within groups of
// four consecutive readings. False where the slot gives no count.
bool ReportFourReadings(const quendle::BenchSlot& slot, int number) {
    std::array<std::uint32_t, Measurements> counts{};
    for (auto& count : counts) {
        const auto status = static_cast<quendle::SlotStatus>(slot.Entry(&count) & 3u);
        if (status != quendle::StatusMeasured) {
            std::printf("%2d %-30s %s\n", number, slot.Label,
                        status == quendle::StatusBadBoy ? "Bad Boy: wrong words" : "N/A on this processor");
            return false;
        }
    }
    std::array<double, Measurements / GroupSize> spreads{};
    for (std::size_t g = 0; g < spreads.size(); ++g) {
        const auto first = counts.begin() + static_cast<std::ptrdiff_t>(g * GroupSize);
        const auto [low, high] = std::minmax_element(first, first + GroupSize);
        spreads[g] = *low == 0 ? 0.0 : static_cast<double>(*high) / *low;
    }
    const auto [low, high] = std::minmax_element(counts.begin(), counts.end());
    std::printf("%2d %-30s %7u %8.1f %8u %8.3f %8.3f\n", number, slot.Label, *low, Median(counts), *high,
                Median(spreads), *std::max_element(spreads.begin(), spreads.end()));
    return true;
}

struct SteadySummary {
    double Tsc, Core;          // medians over the runs
    double TscSpread, CoreSpread;  // max / min over the runs
};

SteadySummary MeasureSteady(quendle::BatchProc batch) {
    std::array<double, SteadyRuns> tsc{}, core{};
    for (int r = 0; r < SteadyRuns; ++r) {
        const quendle::SteadyFigure figure = quendle::MeasureSteadyFigure(batch);
        tsc[static_cast<std::size_t>(r)] = figure.TscPerCall;
        core[static_cast<std::size_t>(r)] = figure.CorePerCall;
    }
    const auto spread = [](const std::array<double, SteadyRuns>& v) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        return *low == 0 ? 0.0 : *high / *low;
    };
    return {Median(tsc), Median(core), spread(tsc), spread(core)};
}

// memcpy of the widened screen onto ConversionTarget: the same bytes stored, nothing
// computed. Through a volatile pointer, so the compiler keeps every call.
void* (*volatile CopyBytes)(void*, const void*, std::size_t) = std::memcpy;
void MemcpyBatch(std::uint32_t calls) {
    for (std::uint32_t i = 0; i < calls; ++i)
        CopyBytes(ConversionTarget, quendle::ReferenceWidening().data(), sizeof ConversionTarget);
}

void ReportSteady(const char* name, const SteadySummary& s, double memcpyTsc, std::uintptr_t address) {
    const bool core = quendle::MachineCounters().HasCore;
    std::printf("%-33s %8.0f %6.3f ", name, s.Tsc, s.TscSpread);
    if (core) std::printf("%8.0f %6.3f %6.3f ", s.Core, s.CoreSpread, s.Tsc == 0 ? 0.0 : s.Core / s.Tsc);
    else std::printf("%8s %6s %6s ", "-", "-", "-");
    std::printf("%7.2f", memcpyTsc == 0 ? 0.0 : s.Tsc / memcpyTsc);
    if (address != 0) std::printf(" %6u", static_cast<unsigned>(address % 64));
    std::printf("\n");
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
    std::printf("Four readings: TimeRoutine as a pass calls it, %d measurements of %u calls each,\n"
                "time-stamp cycles per call (spread: max/min within each group of four)\n",
                Measurements, quendle::TimedLoopCount);
    std::printf("%-33s %7s %8s %8s %8s %8s\n", "slot", "min", "median", "max", "spr med", "spr max");
    std::array<bool, quendle::SlotCount> measured{};
    for (int s = 0; s < quendle::SlotCount; ++s) {
        const quendle::BenchSlot& slot = quendle::SlotTable[static_cast<std::size_t>(s)];
        if (slot.Code != nullptr) measured[static_cast<std::size_t>(s)] = ReportFourReadings(slot, s + 1);
    }

    std::printf("\nSteady figure: least of %u batches of %u calls, empty loop taken away; median of %d runs\n"
                "and their spread (max/min); core cycles %s\n",
                quendle::SteadyBatches, quendle::SteadyCallsPerBatch, SteadyRuns,
                quendle::MachineCounters().HasCore ? "from the processor's counter"
                                                   : "not readable here");
    std::printf("%-33s %8s %6s %8s %6s %6s %7s %6s\n", "slot", "TSC", "spread", "core", "spread", "core/T",
                "/memcpy", "mod 64");
    const SteadySummary memcpyFigure = MeasureSteady(MemcpyBatch);
    for (int s = 0; s < quendle::SlotCount; ++s) {
        const quendle::BenchSlot& slot = quendle::SlotTable[static_cast<std::size_t>(s)];
        if (!measured[static_cast<std::size_t>(s)]) continue;
        char name[40];
        std::snprintf(name, sizeof name, "%2d %s", s + 1, slot.Label);
        ReportSteady(name, MeasureSteady(slot.Code->Batch), memcpyFigure.Tsc,
                     reinterpret_cast<std::uintptr_t>(slot.Code->Routine));
    }
    ReportSteady("   memcpy(14400)", memcpyFigure, memcpyFigure.Tsc, 0);
    std::printf("\n");
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
