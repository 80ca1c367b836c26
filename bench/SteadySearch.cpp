#include "bench/SteadySearch.h"

#include <algorithm>

#include "platform/Platform.h"

namespace quendle {

namespace {

// Every measurement's figures; static, as a long budget keeps some hundreds of them.
std::array<std::array<SteadyFigure, SlotCount>, SearchMaxMeasurements> Measured;

// Milliseconds since start by the performance counter; 0 where it cannot be read.
std::uint32_t ElapsedMs(std::int64_t start, std::int64_t frequency) {
    std::int64_t now = 0;
    if (frequency <= 0 || !platform::QueryPerformanceCounter(&now) || now < start) return 0;
    return static_cast<std::uint32_t>((now - start) * 1000 / frequency);
}

}  // namespace

const char* SearchEndName(SearchEnd end) {
    switch (end) {
    case SearchEnd::EveryoneQuiet: return "every slot quiet";
    case SearchEnd::BoundReached: return "bound reached";
    case SearchEnd::BudgetSpent: return "budget spent";
    case SearchEnd::StoreFull: return "measurements full";
    }
    return "";
}

bool CombineMeasurements(const std::array<SteadyFigure, SlotCount>* measurements, std::uint32_t made,
                         std::uint32_t count, SteadyFigure* figures, SlotSearch* slots) {
    bool everyone = count > 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        SlotSearch search{};
        // The lowest quiet figure, the least contended measurement, and the lowest figure of
        // all: no contention makes a figure read low, so that one is the routine's cost or
        // above it, and a quiet figure more than AgreementBand over it was slowed evenly.
        std::uint32_t lowest = 0, best = 0, least = 0;
        for (std::uint32_t m = 0; m < made; ++m) {
            const SteadyFigure& f = measurements[m][i];
            if (!f.Measured) continue;
            ++search.Measurements;
            if (least == 0 || f.ChainPerCall < least) least = f.ChainPerCall;
            const SteadyFigure& b = measurements[best][i];
            if (!b.Measured || f.QuietShare > b.QuietShare || (f.QuietShare == b.QuietShare && f.Contention < b.Contention))
                best = m;
            if (!f.Quiet) continue;
            if (search.QuietIn == 0 || f.ChainPerCall < measurements[lowest][i].ChainPerCall) lowest = m;
            ++search.QuietIn;
        }
        if (search.Measurements == 0) {
            figures[i] = SteadyFigure{};
            slots[i] = search;
            everyone = false;
            continue;
        }
        // The quiet measurements that agree with the lowest figure, in the order of their
        // figures: the figure is their median (the lower one of an even count).
        std::array<std::uint32_t, SearchMaxMeasurements> agreeing{};
        if (search.QuietIn > 0) {
            const double limit = least * (1.0 + AgreementBand);
            for (std::uint32_t m = 0; m < made; ++m)
                if (measurements[m][i].Measured && measurements[m][i].Quiet && measurements[m][i].ChainPerCall <= limit)
                    agreeing[search.Agreeing++] = m;
            std::sort(agreeing.begin(), agreeing.begin() + search.Agreeing, [&](std::uint32_t a, std::uint32_t b) {
                return measurements[a][i].ChainPerCall < measurements[b][i].ChainPerCall;
            });
        }
        // One measurement is quiet on its own word; more must confirm each other.
        const bool quiet = search.Measurements == 1 ? search.QuietIn == 1 : search.Agreeing >= 2;
        const std::uint32_t chosen =
            quiet ? agreeing[(search.Agreeing - 1) / 2] : search.QuietIn > 0 ? lowest : best;
        figures[i] = measurements[chosen][i];
        figures[i].Quiet = quiet;
        search.Chosen = chosen + 1;
        slots[i] = search;
        everyone = everyone && quiet;
    }
    return everyone;
}

SteadySearch SearchSteadyFigures(const BatchProc* batches, std::uint32_t count, std::uint32_t budgetMs,
                                 SteadyFigure* figures, SlotSearch* slots, const CycleCounters& counters) {
    count = std::min<std::uint32_t>(count, SlotCount);
    SteadySearch search{{true, 0, 0, 0.0, 0.0}, 0, 0, budgetMs == 0 ? SearchEnd::BoundReached : SearchEnd::BudgetSpent};
    if (count == 0) return search;
    std::int64_t frequency = 0, start = 0;
    const bool clocked = platform::QueryPerformanceFrequency(&frequency) && frequency > 0 &&
                         platform::QueryPerformanceCounter(&start);
    bool combined = false;  // figures and slots hold the measurements made so far
    for (;;) {
        std::uint32_t length = SearchMeasurementMs;
        if (budgetMs != 0) {
            const std::uint32_t spent = clocked ? ElapsedMs(start, frequency) : search.Measurements * SearchMeasurementMs;
            // A last piece too short to say anything is left unmeasured.
            if (spent >= budgetMs || (search.Measurements > 0 && budgetMs - spent < SteadyBudgetMinMs)) break;
            length = std::min(length, budgetMs - spent);
            if (search.Measurements == SearchMaxMeasurements) {
                search.Ended = SearchEnd::StoreFull;
                break;
            }
        }
        std::array<SteadyFigure, SlotCount>& figuresNow = Measured[search.Measurements];
        figuresNow = {};
        const SteadyRounds rounds = MeasureSteadyFigures(batches, count, length, figuresNow.data(), counters);
        SteadyRounds& sum = search.Rounds;
        sum.HighPriority = sum.HighPriority && rounds.HighPriority;
        sum.WideFloor = search.Measurements == 0 ? rounds.WideFloor : std::min(sum.WideFloor, rounds.WideFloor);
        sum.StoreFloor = search.Measurements == 0 ? rounds.StoreFloor : std::min(sum.StoreFloor, rounds.StoreFloor);
        sum.Rounds += rounds.Rounds;
        sum.QuietRounds += rounds.QuietRounds;
        ++search.Measurements;
        combined = false;
        if (budgetMs == 0 && search.Measurements >= 2) {
            combined = true;
            if (CombineMeasurements(Measured.data(), search.Measurements, count, figures, slots)) {
                search.Ended = SearchEnd::EveryoneQuiet;
                break;
            }
            if (search.Measurements == SearchMeasurements) break;
        }
    }
    search.MeasuredMs = clocked ? ElapsedMs(start, frequency) : search.Measurements * SearchMeasurementMs;
    if (!combined) CombineMeasurements(Measured.data(), search.Measurements, count, figures, slots);
    return search;
}

}  // namespace quendle
