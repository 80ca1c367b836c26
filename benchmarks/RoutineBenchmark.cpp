// Cycles per call of the routines under test on this machine: the bench's four-reading
// harness as a pass uses it, the steady figure beside it with its noise and quiet mark,
// memcpy of the same 14400 bytes as a yardstick, then Google Benchmark for comparison.
// --budget MS sets each steady run's time, as quendle --json --budget does (without it,
// each run searches for quiet as quendle --json does); --routine
// PATH:SYMBOL, as often as the bench takes it, adds a routine of a library in the next free
// slot.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/CommandLine.h"
#include "app/Routines.h"
#include "sysinfo/CpuIdentification.h"
#include "bench/Conversion.h"
#include "screen/ImageForms.h"
#include "bench/SlotTable.h"
#include "bench/SteadyFigure.h"
#include "bench/SteadySearch.h"
#include "bench/TimedEntries.h"
#include "bench/WarmUp.h"
#include "screen/MainScreen.h"

namespace {

constexpr int Measurements = 100;
constexpr int GroupSize = quendle::RunsPerSlot;  // as one pass measures a slot
constexpr int SteadyRuns = 3;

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

// A slot's steady figures over the runs: medians, the spread of the chain figure over
// the runs that found the slot quiet, and how many did.
struct SteadySummary {
    double Tsc, Core, Chain;
    double Spread;  // max / min of the chain figure over the quiet runs; 0 with fewer than 2
    double Contention, Uncertainty;
    int QuietRuns;
};

SteadySummary Summarise(const std::array<quendle::SteadyFigure, SteadyRuns>& runs) {
    std::array<double, SteadyRuns> tsc{}, core{}, chain{}, contention{}, uncertainty{};
    double low = 0, high = 0;
    int quiet = 0;
    for (int r = 0; r < SteadyRuns; ++r) {
        const quendle::SteadyFigure& f = runs[static_cast<std::size_t>(r)];
        tsc[static_cast<std::size_t>(r)] = f.TscPerCall;
        core[static_cast<std::size_t>(r)] = f.CorePerCall;
        chain[static_cast<std::size_t>(r)] = f.ChainPerCall;
        contention[static_cast<std::size_t>(r)] = f.Contention;
        uncertainty[static_cast<std::size_t>(r)] = f.Uncertainty;
        if (!f.Quiet) continue;
        low = quiet == 0 ? f.ChainPerCall : std::min<double>(low, f.ChainPerCall);
        high = quiet == 0 ? f.ChainPerCall : std::max<double>(high, f.ChainPerCall);
        ++quiet;
    }
    return {Median(tsc),        Median(core),        Median(chain), quiet >= 2 && low > 0 ? high / low : 0.0,
            Median(contention), Median(uncertainty), quiet};
}

// memcpy of the widened screen onto ConversionTarget: the same bytes stored, nothing
// computed. Through a volatile pointer, so the compiler keeps every call.
void* (*volatile CopyBytes)(void*, const void*, std::size_t) = std::memcpy;
void MemcpyBatch(std::uint32_t calls) {
    for (std::uint32_t i = 0; i < calls; ++i)
        CopyBytes(ConversionTarget, quendle::ReferenceWidening().data(), sizeof ConversionTarget);
}

void ReportSteady(const char* name, const SteadySummary& s, double memcpyChain, std::uintptr_t address) {
    std::printf("%-33s %7.0f %7.0f ", name, s.Chain, s.Tsc);
    if (quendle::MachineCounters().HasCore) std::printf("%7.0f ", s.Core);
    else std::printf("%7s ", "-");
    std::printf("%3d/%d ", s.QuietRuns, SteadyRuns);
    if (s.Spread > 0) std::printf("%6.3f ", s.Spread);
    else std::printf("%6s ", "-");
    std::printf("%6.3f %6.4f %7.2f", s.Contention, s.Uncertainty, memcpyChain == 0 ? 0.0 : s.Chain / memcpyChain);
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
    EmptyMmxState();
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

// --budget MS, taken out of the arguments before Google Benchmark reads them; 0 without it.
std::uint32_t TakeBudget(int& argc, char** argv) {
    std::uint32_t budget = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--budget") != 0) continue;
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (value >= quendle::SteadyBudgetMinMs && value <= quendle::SteadyBudgetMaxMs)
            budget = static_cast<std::uint32_t>(value);
        for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
        argc -= 2;
        break;
    }
    return budget;
}

// Every --routine PATH:SYMBOL, taken out of the arguments and read by the bench's own
// command line: the routines in order, or a refusal (status 2).
bool TakeRoutines(int& argc, char** argv, quendle::CommandLine& line) {
    std::array<const char*, 2 * quendle::UserSlotCount + 4> own{"quendle_benchmarks"};
    int count = 1;
    for (int i = 1; i < argc;) {
        if (std::strcmp(argv[i], "--routine") != 0) {
            ++i;
            continue;
        }
        const int taken = i + 1 < argc ? 2 : 1;
        for (int k = 0; k < taken; ++k)
            if (count < static_cast<int>(own.size())) own[static_cast<std::size_t>(count++)] = argv[i + k];
            else count = static_cast<int>(own.size()) + 1;
        for (int k = i; k + taken <= argc; ++k) argv[k] = argv[k + taken];
        argc -= taken;
    }
    if (count > static_cast<int>(own.size())) {
        std::fprintf(stderr, "quendle_benchmarks: more routines than the %d free slots\n", quendle::UserSlotCount);
        return false;
    }
    line = quendle::ParseCommandLine(count, own.data());
    if (line.Mode == quendle::RunMode::Refused) {
        std::fprintf(stderr, "%s\n", line.Refusal);
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    const std::uint32_t budgetMs = TakeBudget(argc, argv);
    quendle::CommandLine line{};
    if (!TakeRoutines(argc, argv, line) || quendle::LoadRoutines(line) != 0) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Every extension counted, so only the processor's own report can refuse a routine.
    CpuLevel = 7;
    quendle::AdmitRoutines(quendle::TellOnStandardError);
    const quendle::WarmUpResult warmUp = quendle::WarmUpProcessor();
    std::printf("Warm-up: %u steps of about 1 ms, the clock %s\n\n", warmUp.Steps,
                warmUp.Settled ? "settled" : "still moving at the bound");
    std::printf("Four readings: TimeRoutine as a pass calls it, %d measurements of %u calls each,\n"
                "time-stamp cycles per call (spread: max/min within each group of four)\n",
                Measurements, quendle::TimedLoopCount);
    std::printf("%-33s %7s %8s %8s %8s %8s\n", "slot", "min", "median", "max", "spr med", "spr max");
    std::array<bool, quendle::SlotCount> measured{};
    for (int s = 0; s < quendle::SlotCount; ++s) {
        const quendle::BenchSlot& slot = quendle::PassSlotTable[static_cast<std::size_t>(s)];
        if (slot.Code != nullptr) measured[static_cast<std::size_t>(s)] = ReportFourReadings(slot, s + 1);
    }

    // The steady figures: every measured slot and memcpy in the same rounds, SteadyRuns times.
    std::array<quendle::BatchProc, quendle::SlotCount + 1> batches{};
    std::array<int, quendle::SlotCount + 1> slotOf{};
    std::uint32_t count = 0;
    for (int s = 0; s < quendle::SlotCount; ++s) {
        if (!measured[static_cast<std::size_t>(s)]) continue;
        slotOf[count] = s;
        batches[count++] = quendle::PassSlotTable[static_cast<std::size_t>(s)].Code->Batch;
    }
    batches[count++] = MemcpyBatch;
    std::array<std::array<quendle::SteadyFigure, SteadyRuns>, quendle::SlotCount + 1> runs{};
    bool highPriority = true;
    std::uint32_t measurements = 0, measuredMs = 0;
    for (int r = 0; r < SteadyRuns; ++r) {
        std::array<quendle::SteadyFigure, quendle::SlotCount + 1> figures{};
        std::array<quendle::SlotSearch, quendle::SlotCount + 1> searches{};
        const quendle::SteadySearch search =
            quendle::SearchSteadyFigures(batches.data(), count, budgetMs, figures.data(), searches.data());
        highPriority = search.Rounds.HighPriority && highPriority;
        measurements += search.Measurements;
        measuredMs += search.MeasuredMs;
        for (std::uint32_t i = 0; i < count; ++i) runs[i][static_cast<std::size_t>(r)] = figures[i];
    }
    char how[96];
    if (budgetMs != 0) std::snprintf(how, sizeof how, "of %u ms", budgetMs);
    else std::snprintf(how, sizeof how, "searching for quiet (%u to %u measurements of %u ms, each processor in turn)",
                       quendle::SearchLeastMeasurements, quendle::SearchMeasurements, quendle::SearchMeasurementMs);
    std::printf("\nSteady figure: %d runs %s, every\n"
                "slot and memcpy in the same rounds; %u measurements, %.1f s in all; medians over the runs.\n"
                "chain: core cycles by the add chain; quiet: runs that found the slot quiet; spread:\n"
                "max/min of the quiet runs' chain figures; core cycles %s\n",
                SteadyRuns, how, measurements, measuredMs / 1000.0,
                quendle::MachineCounters().HasCore ? "from the processor's counter" : "not readable here");
    std::printf("%s\n", highPriority ? "The process ran at high priority."
                                      : "The raise of the priority was refused (run as root for it): normal priority.");
    std::printf("%-33s %7s %7s %7s %5s %6s %6s %6s %7s %6s\n", "slot", "chain", "TSC", "core", "quiet", "spread",
                "contnd", "uncert", "/memcpy", "mod 64");
    const SteadySummary memcpyFigure = Summarise(runs[count - 1]);
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const quendle::BenchSlot& slot = quendle::PassSlotTable[static_cast<std::size_t>(slotOf[i])];
        char name[40];
        std::snprintf(name, sizeof name, "%2d %s", slotOf[i] + 1, slot.Label);
        ReportSteady(name, Summarise(runs[i]), memcpyFigure.Chain, reinterpret_cast<std::uintptr_t>(slot.Code->Routine));
    }
    ReportSteady("   memcpy(14400)", memcpyFigure, memcpyFigure.Chain, 0);
    std::printf("\n");
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
