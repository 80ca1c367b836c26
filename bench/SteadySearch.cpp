#include "bench/SteadySearch.h"

#include <algorithm>

#include "platform/Platform.h"

namespace quendle {

namespace {

// Every measurement's figures and what its rounds found; static, as a long budget keeps
// some hundreds of them.
std::array<std::array<SteadyFigure, SlotCount>, SearchMaxMeasurements> Measured;
std::array<SteadyRounds, SearchMaxMeasurements> MeasuredRounds;

// New memory under the routines' target and its guard zones before a measurement: a
// store-bound routine can run some 10 % slower for the physical pages its target got
// (AVX2 here, in about one process of ten, SSE4.1 and SSE2 unpack by under 1 %), all
// through the process. With new pages that is one measurement's, which the others outvote.
void RenewTarget() {
    platform::RenewWholePages(ConversionGuardBefore, 2 * ConversionGuardBytes + ConversionTargetBytes);
    MarkConversionTarget();
}

// The processors the search may measure on, as the thread found them. On a shared host
// each has a sibling thread of its own, which may slow the narrow routines by a step for
// seconds, on one processor and not on another; nothing within one processor's rounds
// tells that step from the routine's own speed. So each measurement runs on the next
// processor, and the load-store steps' floors show which ones ran beside such a sibling.
constexpr std::uint32_t MostProcessors = 1024;
std::array<std::uint32_t, MostProcessors> Processors;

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

namespace {

// A stretch of one measurement with a figure of its own: its median quiet batch.
struct Stretch {
    double Chain;
    std::uint32_t Measurement;
    bool Vouched = true;  // see steppedThrough
};
// Every stretch of one slot over the search, lowest first; and its figures in the
// measurements whose clean rounds ran near a step a cycle.
std::array<Stretch, SearchMaxMeasurements * SteadyBlocks> Stretches;
std::array<Stretch, SearchMaxMeasurements> CleanFigures;

// The measurements of list[first, first + count), each once, in order into out where
// given; how many.
std::uint32_t MeasurementsOf(const Stretch* list, std::uint32_t first, std::uint32_t count, std::uint32_t* out) {
    std::array<bool, SearchMaxMeasurements> seen{};
    std::uint32_t found = 0;
    for (std::uint32_t k = first; k < first + count; ++k) {
        const std::uint32_t m = list[k].Measurement;
        if (seen[m]) continue;
        seen[m] = true;
        if (out != nullptr) out[found] = m;
        ++found;
    }
    return found;
}

// The figures of list[0, size), lowest first, from first within AgreementBand of its
// figure, and the measurements they come from.
struct Window {
    const Stretch* List;
    std::uint32_t First, Count, Measurements;
    bool Vouched;  // some of them
};
Window WindowAt(const Stretch* list, std::uint32_t first, std::uint32_t size) {
    const double limit = list[first].Chain * (1.0 + AgreementBand);
    std::uint32_t count = 0;
    bool vouched = false;
    for (; first + count < size && list[first + count].Chain <= limit; ++count)
        vouched = vouched || list[first + count].Vouched;
    return {list, first, count, MeasurementsOf(list, first, count, nullptr), vouched};
}

// Whether a measurement's figure weighs against higher ones: it rests on some quiet
// batches, on two stretches, or on the clean rounds (the median of 8 or more). A
// store-bound routine now and then reads 5 to 20 % under its figure in a measurement, all
// in batches that were not quiet (their rounds' clock misread, or some pages that took its
// stores faster for a moment), and that shows nothing of the measurements that agree.
constexpr double WeighingShare = 0.005;
bool WeighsAgainst(const SteadyFigure& figure) {
    return figure.QuietShare >= WeighingShare || figure.QuietBlocks >= 2 || figure.FollowsLoadStores;
}

// The least of the floors so far and one more; 0 is none (a probe not timed).
double Least(double least, double value) {
    if (least == 0.0) return value;
    return value == 0.0 ? least : std::min(least, value);
}

// The measurements that tell which slots follow the load-store steps: those where some
// slots did and others did not. Where all of them did, a sibling slowed the whole core,
// which tells nothing of a slot.
std::array<bool, SearchMaxMeasurements> Telling;

std::uint32_t MarkTellingMeasurements(const std::array<SteadyFigure, SlotCount>* measurements, std::uint32_t made,
                                      std::uint32_t count) {
    std::uint32_t telling = 0;
    for (std::uint32_t m = 0; m < made; ++m) {
        std::uint32_t measured = 0, following = 0;
        for (std::uint32_t j = 0; j < count; ++j) {
            measured += measurements[m][j].Measured;
            following += measurements[m][j].Measured && measurements[m][j].FollowsLoadStores;
        }
        Telling[m] = following > 0 && following < measured;
        telling += Telling[m];
    }
    return telling;
}

}  // namespace

bool CombineMeasurements(const std::array<SteadyFigure, SlotCount>* measurements, const SteadyRounds* rounds,
                         std::uint32_t made, std::uint32_t count, SteadyFigure* figures, SlotSearch* slots) {
    // A neighbour busy through a whole measurement raises the probes' floors in it, which
    // that measurement alone cannot see: against the least floors of the search, its
    // stretches are not quiet ones.
    double wideFloor = 0.0, storeFloor = 0.0, loadStoresBest = 0.0;
    for (std::uint32_t m = 0; m < made; ++m) {
        if (rounds[m].Rounds == 0) continue;
        wideFloor = Least(wideFloor, rounds[m].WideFloor);
        storeFloor = Least(storeFloor, rounds[m].StoreFloor);
        loadStoresBest = Least(loadStoresBest, rounds[m].LoadStoresBest);
    }
    // A slot follows the steps where it did in most of the telling measurements.
    const std::uint32_t telling = MarkTellingMeasurements(measurements, made, count);
    // A measurement whose clean rounds ran as fast as the search's fastest held every
    // slot's floor against them (lowered to them, or already as low): it counts whatever
    // the rest of its rounds did.
    const double loadStoresLimit = loadStoresBest * (1.0 + LoadStoreQuietBand);
    const auto cleanFloors = [&](std::uint32_t m) {
        return rounds[m].CleanRounds >= LoadStoreCleanRounds && rounds[m].LoadStoresBest <= loadStoresLimit;
    };
    const auto contended = [&](std::uint32_t m) {
        return rounds[m].WideFloor > wideFloor * (1.0 + ProbeQuietBand) ||
               rounds[m].StoreFloor > storeFloor * (1.0 + ProbeQuietBand);
    };
    // Where the steps ran near a step a cycle, the most a core does, no sibling took a share
    // of it.
    const double nearFullLimit = LoadStoreLength * (1.0 + LoadStoreNearBand);
    const auto nearFull = [&](std::uint32_t m) {
        return cleanFloors(m) && rounds[m].LoadStoresBest <= nearFullLimit;
    };
    // A sibling that slowed the load-store steps by a step all through a measurement, against
    // the fastest the search saw them run, may have slowed a slot that follows them as much:
    // such a measurement vouches for none of that slot's figures, and its stretches count
    // only beside those of a measurement that does (a slot that some such siblings slow and
    // others not runs at its own speed in many of them). Where the search never saw them near
    // a step a cycle, a sibling shared the core all through it, and no measurement vouches.
    // (A slot follows them only where they were timed.)
    const bool sharedThrough = loadStoresBest > nearFullLimit;
    const auto steppedThrough = [&](std::uint32_t m, bool follows) {
        return follows && (sharedThrough || (rounds[m].LoadStores > loadStoresLimit && !cleanFloors(m)));
    };
    bool everyone = count > 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        SlotSearch search{};
        // The lowest quiet figure, the least contended measurement, the lowest figure of the
        // measurements whose probes ran as in the rest of the search, and their every stretch
        // with a figure, whether the measurement was quiet or not: a busy neighbour comes and
        // goes within a measurement too, and its quiet stretches count.
        std::uint32_t lowest = 0, best = 0, least = 0, stretches = 0, clean = 0;
        std::uint32_t followed = 0;
        for (std::uint32_t m = 0; m < made; ++m) followed += Telling[m] && measurements[m][i].FollowsLoadStores;
        const bool follows = 2 * followed > telling;
        search.FollowsLoadStores = follows;
        for (std::uint32_t m = 0; m < made; ++m) {
            const SteadyFigure& f = measurements[m][i];
            if (!f.Measured) continue;
            ++search.Measurements;
            const SteadyFigure& b = measurements[best][i];
            if (!b.Measured || f.QuietShare > b.QuietShare || (f.QuietShare == b.QuietShare && f.Contention < b.Contention))
                best = m;
            if (contended(m)) continue;
            const bool vouched = !steppedThrough(m, follows);
            for (const double block : f.BlockChain)
                if (block > 0.0) Stretches[stretches++] = {block, m, vouched};
            if (!vouched) continue;
            if (WeighsAgainst(f) && (least == 0 || f.ChainPerCall < least)) least = f.ChainPerCall;
            if (nearFull(m)) CleanFigures[clean++] = {static_cast<double>(f.ChainPerCall), m};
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
        const auto lowestFirst = [](const Stretch& a, const Stretch& b) { return a.Chain < b.Chain; };
        std::sort(Stretches.begin(), Stretches.begin() + stretches, lowestFirst);
        // The lowest figure that enough stretches agree on, from two measurements at least
        // (the same busy neighbour seldom slows two of them alike); failing that, the one
        // most of them agree on.
        const Window none{Stretches.data(), 0, 0, 0, false};
        Window window = none;
        for (std::uint32_t k = 0; k < stretches; ++k) {
            const Window at = WindowAt(Stretches.data(), k, stretches);
            const bool enough = at.Count >= AgreeingStretches && at.Measurements >= 2 && at.Vouched;
            if (enough || at.Count > window.Count) window = at;
            if (enough) break;
        }
        bool quiet = window.Count >= AgreeingStretches && window.Measurements >= 2 && window.Vouched;
        // A slot that follows the steps may run at its own speed too seldom for that, only
        // while the sibling pauses; its figures where the core issued nearly all it can give
        // its speed there, and CleanAgreeing of them that agree make it quiet.
        if (follows && !quiet) {
            std::sort(CleanFigures.begin(), CleanFigures.begin() + clean, lowestFirst);
            for (std::uint32_t k = 0; k < clean && !quiet; ++k) {
                const Window at = WindowAt(CleanFigures.data(), k, clean);
                quiet = at.Measurements >= CleanAgreeing;
                if (quiet) window = at;
            }
        }
        // Contention makes a figure read high, and low by at most QuietBand (a clock read in a
        // contended stretch): a figure or two stretches lower than that show that the ones
        // agreeing were slowed evenly, and none of them counts. (One stretch alone, of a few
        // batches, may be a clock misread further; over a long budget some are.)
        if (window.Count > 0) {
            const double floor = window.List[window.First].Chain / (1.0 + QuietBand);
            const bool lowerStretches = stretches >= 2 && Stretches[1].Chain < floor;
            if ((least != 0 && least < floor) || lowerStretches) {
                quiet = false;
                window = none;
            }
        }
        // One measurement is quiet on its own word, and agrees only with itself.
        if (search.Measurements == 1) {
            quiet = search.QuietIn == 1;
            if (!quiet) window = none;
        }
        // The figure shown is one measurement's whole figure: the median (the lower one of an
        // even count) of those with stretches in the window, by their figures.
        std::array<std::uint32_t, SearchMaxMeasurements> agreeing{};
        search.Agreeing = MeasurementsOf(window.List, window.First, window.Count, agreeing.data());
        std::sort(agreeing.begin(), agreeing.begin() + search.Agreeing, [&](std::uint32_t a, std::uint32_t b) {
            return measurements[a][i].ChainPerCall < measurements[b][i].ChainPerCall;
        });
        const std::uint32_t chosen = quiet && search.Agreeing > 0 ? agreeing[(search.Agreeing - 1) / 2]
                                     : search.QuietIn > 0         ? lowest
                                                                  : best;
        figures[i] = measurements[chosen][i];
        figures[i].Quiet = quiet;
        search.Chosen = chosen + 1;
        slots[i] = search;
        everyone = everyone && quiet;
    }
    // Nor is a search done early that has not yet seen the core free: a slot that follows
    // the steps may read a step through all of it and not show that it does.
    return everyone && !sharedThrough;
}

SteadySearch SearchSteadyFigures(const BatchProc* batches, std::uint32_t count, std::uint32_t budgetMs,
                                 SteadyFigure* figures, SlotSearch* slots, const CycleCounters& counters) {
    count = std::min<std::uint32_t>(count, SlotCount);
    SteadySearch search{
        {true, 0, 0, 0.0, 0.0, 0.0, 0.0}, 0, 0, budgetMs == 0 ? SearchEnd::BoundReached : SearchEnd::BudgetSpent, 0};
    if (count == 0) return search;
    std::int64_t frequency = 0, start = 0;
    const bool clocked = platform::QueryPerformanceFrequency(&frequency) && frequency > 0 &&
                         platform::QueryPerformanceCounter(&start);
    bool combined = false;  // figures and slots hold the measurements made so far
    // Where more are allowed than the list holds, the thread stays where the system puts it.
    // Two searches at once seldom start on the same one.
    const std::uint32_t allowed = platform::AllowedProcessors(Processors.data(), MostProcessors);
    const std::uint32_t moves = allowed > 1 && allowed <= MostProcessors ? allowed : 0;
    const std::uint32_t first = moves > 0 ? static_cast<std::uint32_t>(counters.ReadTsc(counters.Context) % moves) : 0;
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
        // New pages once on the processor that uses them.
        if (moves > 0) platform::RunOnProcessors(&Processors[(first + search.Measurements) % moves], 1);
        if (search.Measurements > 0) RenewTarget();
        std::array<SteadyFigure, SlotCount>& figuresNow = Measured[search.Measurements];
        figuresNow = {};
        const SteadyRounds rounds = MeasureSteadyFigures(batches, count, length, figuresNow.data(), counters);
        MeasuredRounds[search.Measurements] = rounds;
        SteadyRounds& sum = search.Rounds;
        sum.HighPriority = sum.HighPriority && rounds.HighPriority;
        sum.WideFloor = Least(sum.WideFloor, rounds.WideFloor);
        sum.StoreFloor = Least(sum.StoreFloor, rounds.StoreFloor);
        sum.LoadStores = Least(sum.LoadStores, rounds.LoadStores);
        sum.LoadStoresBest = Least(sum.LoadStoresBest, rounds.LoadStoresBest);
        sum.CleanRounds += rounds.CleanRounds;
        sum.Rounds += rounds.Rounds;
        sum.QuietRounds += rounds.QuietRounds;
        ++search.Measurements;
        combined = false;
        if (budgetMs == 0 && search.Measurements >= SearchLeastMeasurements) {
            combined = true;
            if (CombineMeasurements(Measured.data(), MeasuredRounds.data(), search.Measurements, count, figures,
                                    slots)) {
                search.Ended = SearchEnd::EveryoneQuiet;
                break;
            }
            if (search.Measurements == SearchMeasurements) break;
        }
    }
    if (moves > 0) platform::RunOnProcessors(Processors.data(), allowed);
    search.Processors = moves;
    search.MeasuredMs = clocked ? ElapsedMs(start, frequency) : search.Measurements * SearchMeasurementMs;
    if (!combined)
        CombineMeasurements(Measured.data(), MeasuredRounds.data(), search.Measurements, count, figures, slots);
    return search;
}

}  // namespace quendle
