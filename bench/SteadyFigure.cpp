#include "bench/SteadyFigure.h"

#include <algorithm>
#include <limits>

#include "bench/TimedEntries.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

// The most batches one measurement interleaves: every slot of the table.
constexpr std::uint32_t SteadyMaxBatches = SlotCount;
// The floor a slot's quiet batches are measured from: its 2nd percentile, which a single
// lucky or misread batch cannot move.
constexpr double FloorQuantile = 0.02;
// How many trusted chains on either side give a round's clock: their median, which a few
// chains lengthened by an interruption cannot move; the clock itself changes speed over
// milliseconds, some dozens of rounds.
constexpr std::uint32_t ChainNeighbours = 8;
// A chain is trusted where the wide adds of its round, read against that same chain, lie
// within ProbeQuietBand of their floor and under WideMostCycles: both run on the same
// clock, so the ratio is free of it, and a sibling thread busy on the integer units that
// slows the chain (and would pull the round's clock down with it) raises it.
// A round's clock is the median of its nearest trusted chains where they lie within
// ClockReach; farther off they may have run at another clock, and the few chains that
// pass for trusted by chance in a contended stretch must not decide it, so there it is at
// least the clock of the fastest chains within reach (FastestChainQuantile of them): a
// chain never runs faster than one add a cycle, so no contention pulls that one below
// the truth, and a contended stretch can only read high. Without trusted chains at all
// (MinTrustedChains), the fastest chains alone.
// The wide adds are six chains of WideAddsLength / 6 adds, which no core runs in fewer
// cycles: a round that reads fewer against its chain had that chain interrupted.
constexpr double WideLeastCycles = WideAddsLength / 6.0;
constexpr std::uint32_t ClockReach = 1024;
constexpr std::uint32_t MinTrustedChains = 3;
constexpr double FastestChainQuantile = 0.01;
// Rounds that share one fastest-chain clock (it moves little from round to round).
constexpr std::uint32_t FastestClockStep = 32;
// The budget is checked every so many rounds, which take well under a millisecond.
constexpr std::uint32_t RoundsPerClockCheck = 16;

// Raw ticks of every round, per batch; static, as a measurement keeps up to 2 MB of them.
struct RoundTicks {
    std::array<std::array<std::uint64_t, SteadyMaxRounds>, SteadyMaxBatches> Tsc, Core;
    std::array<std::uint64_t, SteadyMaxRounds> ChainTsc, WideTsc, StoresTsc, LoadStoresTsc;
};
RoundTicks Ticks;

// Scratch for the order statistics.
std::array<double, SteadyMaxRounds> Picked;

double Quantile(double* values, std::uint32_t count, double quantile) {
    const auto at = static_cast<std::uint32_t>(quantile * (count - 1) + 0.5);
    std::nth_element(values, values + at, values + count);
    return values[at];
}

double Median(double* values, std::uint32_t count) {
    if (count == 0) return 0.0;
    std::nth_element(values, values + count / 2, values + count);
    const double upper = values[count / 2];
    if (count % 2 == 1) return upper;
    return (*std::max_element(values, values + count / 2) + upper) / 2.0;
}

std::uint32_t Rounded(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value + 0.5);
}

double PerCall(std::uint64_t ticks, std::uint64_t leastEmpty, std::uint32_t calls) {
    return ticks > leastEmpty ? static_cast<double>(ticks - leastEmpty) / calls : 0.0;
}

// The rounds whose chains are trusted (see ChainNeighbours), in order.
std::array<std::uint32_t, SteadyMaxRounds> TrustedRounds;
// Scratch for the order statistics of the clock.
std::array<double, 2 * ClockReach + 1> NearChains;

// The wide adds of round r in cycles of that round's own chain; 0 without a chain.
double WideAgainstChain(const ProbeTicks& probes, std::uint32_t r) {
    return probes.Chain[r] == 0 ? 0.0
                                : static_cast<double>(probes.Wide[r]) * AddChainLength / static_cast<double>(probes.Chain[r]);
}

std::uint32_t MarkTrustedChains(const ProbeTicks& probes, std::uint32_t rounds) {
    double limit = 0.0;
    if (probes.Wide != nullptr) {
        std::uint32_t n = 0;
        for (std::uint32_t r = 0; r < rounds; ++r) {
            const double wide = WideAgainstChain(probes, r);
            if (wide >= WideLeastCycles) Picked[n++] = wide;
        }
        limit = n == 0 ? 0.0 : std::min(Quantile(Picked.data(), n, FloorQuantile) * (1.0 + ProbeQuietBand), WideMostCycles);
    }
    std::uint32_t trusted = 0;
    for (std::uint32_t r = 0; r < rounds; ++r) {
        const double wide = probes.Wide != nullptr ? WideAgainstChain(probes, r) : 0.0;
        if (probes.Chain[r] != 0 && (probes.Wide == nullptr || (wide >= WideLeastCycles && wide <= limit)))
            TrustedRounds[trusted++] = r;
    }
    return trusted;
}

// Chain cycles per time-stamp tick of every round into clock; 1 where no chain was timed.
void TakeClock(const std::uint64_t* chainTsc, std::uint32_t rounds, std::uint32_t trusted, double* clock) {
    double fastest = 0.0;  // the fastest-chain clock of the current step, 0 before it is known
    for (std::uint32_t r = 0; r < rounds; ++r) {
        // The nearest trusted chains: up to ChainNeighbours before r, and r and up to as
        // many after it.
        const std::uint32_t next = static_cast<std::uint32_t>(
            std::lower_bound(TrustedRounds.data(), TrustedRounds.data() + trusted, r) - TrustedRounds.data());
        std::uint32_t count = 0, farthest = 0;
        for (std::uint32_t k = next; k > 0 && next - k < ChainNeighbours; --k) {
            NearChains[count++] = static_cast<double>(chainTsc[TrustedRounds[k - 1]]);
            farthest = std::max(farthest, r - TrustedRounds[k - 1]);
        }
        for (std::uint32_t k = next; k < trusted && k - next <= ChainNeighbours; ++k) {
            NearChains[count++] = static_cast<double>(chainTsc[TrustedRounds[k]]);
            farthest = std::max(farthest, TrustedRounds[k] - r);
        }
        const double nearest = count >= MinTrustedChains ? AddChainLength / Median(NearChains.data(), count) : 0.0;
        // All the neighbours it could have (fewer only at the ends of the run), close by.
        const std::uint32_t could = std::min(next, ChainNeighbours) + std::min(trusted - next, ChainNeighbours + 1);
        if (nearest > 0.0 && trusted >= 2 * ChainNeighbours + 1 && count == could && farthest <= ClockReach) {
            clock[r] = nearest;
            continue;
        }
        if (r % FastestClockStep == 0 || fastest == 0.0) {
            const std::uint32_t first = r > ClockReach ? r - ClockReach : 0;
            const std::uint32_t last = std::min(rounds - 1, r + ClockReach);
            std::uint32_t n = 0;
            for (std::uint32_t k = first; k <= last; ++k)
                if (chainTsc[k] != 0) NearChains[n++] = static_cast<double>(chainTsc[k]);
            fastest = n == 0 ? 1.0 : AddChainLength / Quantile(NearChains.data(), n, FastestChainQuantile);
        }
        clock[r] = std::max(nearest, fastest);
    }
}

std::uint64_t LeastSingleCall(BatchProc batch, const CycleCounters& counters) {
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    for (int i = 0; i < 8; ++i) {
        const CounterReading before = counters.Read(counters.Context);
        batch(1);
        const CounterReading after = counters.Read(counters.Context);
        least = std::min(least, after.Tsc - before.Tsc);
    }
    return least;
}

// Calls per batch: enough for about SteadyBatchTicks, from the least of a few single
// calls less the readings' own cost (a system call where the core counter needs one).
std::uint32_t CallsFor(BatchProc batch, const CycleCounters& counters) {
    const std::uint64_t call = LeastSingleCall(batch, counters), empty = LeastSingleCall(EmptyBatch, counters);
    const std::uint64_t calls = SteadyBatchTicks / std::max<std::uint64_t>(call > empty ? call - empty : 0, 1);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(calls, 1, SteadyMaxCalls));
}

bool BudgetLeft(std::int64_t start, std::int64_t ticks) {
    std::int64_t now = 0;
    return ticks > 0 && platform::QueryPerformanceCounter(&now) && now - start < ticks;
}

}  // namespace

namespace {

// Per slot and round, the batch per call in chain cycles; and which rounds were quiet.
std::array<std::array<double, SteadyMaxRounds>, SteadyMaxBatches> ChainSamples;
std::array<double, SteadyMaxRounds> RoundClock, WideCycles, StoreCycles, LoadStoreCycles;
std::array<bool, SteadyMaxRounds> RoundQuiet;

// Half the spread of the stretches' medians of the quiet batches, relative to figure; the
// stretches' medians into blocks where asked.
double StretchSpread(const double* values, const double* chain, double limit, std::uint32_t rounds, double figure,
                     std::array<double, SteadyBlocks>* blocks, std::uint32_t* found) {
    double lowest = 0.0, highest = 0.0;
    std::uint32_t stretches = 0;
    for (std::uint32_t b = 0; b < SteadyBlocks; ++b) {
        const std::uint32_t first = b * rounds / SteadyBlocks, last = (b + 1) * rounds / SteadyBlocks;
        std::uint32_t n = 0;
        for (std::uint32_t r = first; r < last; ++r)
            if (RoundQuiet[r] && chain[r] <= limit) Picked[n++] = values[r];
        if (n < BlockQuietBatches) continue;
        const double block = Median(Picked.data(), n);
        if (blocks != nullptr) (*blocks)[b] = block;
        lowest = stretches == 0 ? block : std::min(lowest, block);
        highest = stretches == 0 ? block : std::max(highest, block);
        ++stretches;
    }
    if (found != nullptr) *found = stretches;
    return stretches >= 2 && figure > 0.0 ? (highest - lowest) / 2.0 / figure : 0.0;
}

SteadyFigure SummariseSlot(const SlotBatches& in, const double* chain, double floor, std::uint32_t rounds) {
    SteadyFigure figure{};
    figure.HasCore = in.Core != nullptr;
    figure.CallsPerBatch = in.Calls;
    figure.Batches = rounds;
    if (rounds == 0 || in.Calls == 0) return figure;
    figure.Measured = true;
    const double limit = floor * (1.0 + QuietBand);

    std::copy_n(chain, rounds, Picked.begin());
    const double typical = Median(Picked.data(), rounds);
    std::uint32_t quiet = 0;
    for (std::uint32_t r = 0; r < rounds; ++r) quiet += RoundQuiet[r] && chain[r] <= limit;
    // With no quiet batch at all the figure comes from the batches near the floor alone:
    // an estimate, which the mark says is one.
    const bool anyQuiet = quiet > 0;
    const auto counts = [&](std::uint32_t r) { return (RoundQuiet[r] || !anyQuiet) && chain[r] <= limit; };
    std::uint32_t picked = 0;
    for (std::uint32_t r = 0; r < rounds; ++r)
        if (counts(r)) Picked[picked++] = chain[r];
    const double chainFigure = Median(Picked.data(), picked);
    // The same batches in another clock.
    static std::array<double, SteadyMaxRounds> perCall;
    const auto inClock = [&](const std::uint64_t* ticks, std::uint64_t leastEmpty) {
        for (std::uint32_t r = 0; r < rounds; ++r) perCall[r] = PerCall(ticks[r], leastEmpty, in.Calls);
        std::uint32_t n = 0;
        for (std::uint32_t r = 0; r < rounds; ++r)
            if (counts(r)) Picked[n++] = perCall[r];
        return Median(Picked.data(), n);
    };
    figure.ChainPerCall = Rounded(chainFigure);
    figure.TscPerCall = Rounded(inClock(in.Tsc, in.LeastEmptyTsc));
    if (figure.HasCore) {
        const double coreFigure = inClock(in.Core, in.LeastEmptyCore);
        figure.CorePerCall = Rounded(coreFigure);
        figure.CoreUncertainty = StretchSpread(perCall.data(), chain, limit, rounds, coreFigure, nullptr, nullptr);
    }
    figure.QuietShare = static_cast<double>(quiet) / rounds;
    figure.Contention = chainFigure > 0.0 ? std::max(0.0, typical / chainFigure - 1.0) : 0.0;
    figure.Uncertainty =
        StretchSpread(chain, chain, limit, rounds, chainFigure, &figure.BlockChain, &figure.QuietBlocks);
    figure.Quiet = figure.QuietShare >= QuietShareNeeded && figure.QuietBlocks >= SteadyQuietBlocks;
    return figure;
}

// A probe's chain cycles in each round into cycles, its floor over the run (2nd
// percentile) into floor, and the most a quiet round may show.
double ProbeLimit(const std::uint64_t* ticks, std::uint32_t rounds, std::array<double, SteadyMaxRounds>& cycles,
                  double* floor) {
    for (std::uint32_t r = 0; r < rounds; ++r) cycles[r] = static_cast<double>(ticks[r]) * RoundClock[r];
    std::copy_n(cycles.begin(), rounds, Picked.begin());
    *floor = Quantile(Picked.data(), rounds, FloorQuantile);
    return *floor * (1.0 + ProbeQuietBand);
}

}  // namespace

SteadyRounds SummariseSteadyRounds(const SlotBatches* slots, std::uint32_t count, const ProbeTicks& probes,
                                   std::uint32_t rounds, SteadyFigure* figures) {
    count = std::min(count, SteadyMaxBatches);
    rounds = std::min(rounds, SteadyMaxRounds);
    SteadyRounds run{false, rounds, 0, 0.0, 0.0, 0.0, 0.0};
    TakeClock(probes.Chain, rounds, MarkTrustedChains(probes, rounds), RoundClock.data());
    std::array<double, SteadyMaxBatches> floors{};
    for (std::uint32_t i = 0; i < count; ++i) {
        const SlotBatches& slot = slots[i];
        for (std::uint32_t r = 0; r < rounds; ++r)
            ChainSamples[i][r] = PerCall(slot.Tsc[r], slot.LeastEmptyTsc, slot.Calls) * RoundClock[r];
        std::copy_n(ChainSamples[i].begin(), rounds, Picked.begin());
        floors[i] = rounds == 0 ? 0.0 : Quantile(Picked.data(), rounds, FloorQuantile);
    }
    const bool wide = probes.Wide != nullptr && rounds > 0, stores = probes.Stores != nullptr && rounds > 0;
    const double wideLimit =
        wide ? std::min(ProbeLimit(probes.Wide, rounds, WideCycles, &run.WideFloor), WideMostCycles) : 0.0;
    const double storeLimit =
        stores ? std::min(ProbeLimit(probes.Stores, rounds, StoreCycles, &run.StoreFloor),
                          StoreMostCycles * StoreProbeLength)
               : 0.0;
    run.StoreFloor /= StoreProbeLength;
    // The slots that ran faster where the load-store steps ran at their fastest.
    std::array<bool, SteadyMaxBatches> follows{};
    if (probes.LoadStores != nullptr && rounds > 0) {
        ProbeLimit(probes.LoadStores, rounds, LoadStoreCycles, &run.LoadStores);
        // Faster than a step a cycle is a misread clock, neither their fastest nor clean.
        const auto possible = [](double cycles) { return cycles >= LoadStoreLength; };
        std::uint32_t read = 0;
        for (std::uint32_t r = 0; r < rounds; ++r)
            if (possible(LoadStoreCycles[r])) Picked[read++] = LoadStoreCycles[r];
        run.LoadStoresBest = read == 0 ? 0.0 : Quantile(Picked.data(), read, LoadStoreBestQuantile);
        const double limit = run.LoadStoresBest * (1.0 + LoadStoreQuietBand);
        const auto clean = [&](std::uint32_t r) { return possible(LoadStoreCycles[r]) && LoadStoreCycles[r] <= limit; };
        for (std::uint32_t r = 0; r < rounds && read > 0; ++r) run.CleanRounds += clean(r);
        for (std::uint32_t i = 0; i < count && run.CleanRounds >= LoadStoreCleanRounds; ++i) {
            std::uint32_t n = 0;
            for (std::uint32_t r = 0; r < rounds; ++r)
                if (clean(r)) Picked[n++] = ChainSamples[i][r];
            const double median = Median(Picked.data(), n);
            follows[i] = median * (1.0 + LoadStoreQuietBand) < floors[i];
            floors[i] = std::min(floors[i], median);
        }
    }
    // A round is quiet where the core was not shared and the slots' median batch, each
    // against its own floor, lies near it.
    for (std::uint32_t r = 0; r < rounds; ++r) {
        std::array<double, SteadyMaxBatches> relative{};
        for (std::uint32_t i = 0; i < count; ++i)
            relative[i] = floors[i] > 0.0 ? ChainSamples[i][r] / floors[i] : ChainSamples[i][r] > 0.0 ? 2.0 : 1.0;
        RoundQuiet[r] = count > 0 && Median(relative.data(), count) <= 1.0 + QuietBand &&
                        (!wide || WideCycles[r] <= wideLimit) && (!stores || StoreCycles[r] <= storeLimit);
        run.QuietRounds += RoundQuiet[r];
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        figures[i] = SummariseSlot(slots[i], ChainSamples[i].data(), floors[i], rounds);
        figures[i].FollowsLoadStores = follows[i];
    }
    return run;
}

SteadyRounds MeasureSteadyFigures(const BatchProc* batches, std::uint32_t count, std::uint32_t budgetMs,
                                  SteadyFigure* figures, const CycleCounters& counters) {
    count = std::min(count, SteadyMaxBatches);
    if (count == 0) return {};
    std::array<std::uint32_t, SteadyMaxBatches> calls{};
    std::array<CounterReading, SteadyMaxBatches> leastEmpty{};
    constexpr std::uint64_t None = std::numeric_limits<std::uint64_t>::max();
    for (std::uint32_t i = 0; i < count; ++i) {
        calls[i] = CallsFor(batches[i], counters);
        leastEmpty[i] = {None, None};
    }
    std::int64_t frequency = 0, start = 0;
    const bool clocked = platform::QueryPerformanceFrequency(&frequency) && frequency > 0 &&
                         platform::QueryPerformanceCounter(&start);
    const std::int64_t budgetTicks = clocked ? frequency / 1000 * static_cast<std::int64_t>(budgetMs) : 0;

    const bool raised = platform::SetPriorityClass(platform::GetCurrentProcess(), platform::HIGH_PRIORITY_CLASS);
    std::uint32_t rounds = 0;
    // Without a clock to keep the budget, the rounds run to their most.
    while (rounds < SteadyMaxRounds &&
           (rounds % RoundsPerClockCheck != 0 || !clocked || BudgetLeft(start, budgetTicks))) {
        const std::uint64_t chainStart = counters.ReadTsc(counters.Context);
        RunAddChain();
        const std::uint64_t wideStart = counters.ReadTsc(counters.Context);
        RunWideAdds();
        const std::uint64_t storesStart = counters.ReadTsc(counters.Context);
        RunStores();
        const std::uint64_t storesEnd = counters.ReadTsc(counters.Context);
        RunLoadStores();
        const std::uint64_t loadStoresEnd = counters.ReadTsc(counters.Context);
        Ticks.ChainTsc[rounds] = wideStart - chainStart;
        Ticks.WideTsc[rounds] = storesStart - wideStart;
        Ticks.StoresTsc[rounds] = storesEnd - storesStart;
        Ticks.LoadStoresTsc[rounds] = loadStoresEnd - storesEnd;
        // Each round starts with another slot, so no slot always follows the same one.
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t i = (j + rounds) % count;
            const CounterReading before = counters.Read(counters.Context);
            batches[i](calls[i]);
            const CounterReading middle = counters.Read(counters.Context);
            EmptyBatch(calls[i]);
            const CounterReading after = counters.Read(counters.Context);
            Ticks.Tsc[i][rounds] = middle.Tsc - before.Tsc;
            Ticks.Core[i][rounds] = middle.Core - before.Core;
            leastEmpty[i] = {std::min(leastEmpty[i].Tsc, after.Tsc - middle.Tsc),
                             std::min(leastEmpty[i].Core, after.Core - middle.Core)};
        }
        ++rounds;
    }
    platform::SetPriorityClass(platform::GetCurrentProcess(), platform::NORMAL_PRIORITY_CLASS);

    std::array<SlotBatches, SteadyMaxBatches> slots{};
    for (std::uint32_t i = 0; i < count; ++i)
        slots[i] = {Ticks.Tsc[i].data(), counters.HasCore ? Ticks.Core[i].data() : nullptr, calls[i],
                    leastEmpty[i].Tsc, leastEmpty[i].Core};
    const ProbeTicks probes{Ticks.ChainTsc.data(), Ticks.WideTsc.data(), Ticks.StoresTsc.data(),
                            Ticks.LoadStoresTsc.data()};
    SteadyRounds run = SummariseSteadyRounds(slots.data(), count, probes, rounds, figures);
    run.HighPriority = raised;
    return run;
}

}  // namespace quendle
