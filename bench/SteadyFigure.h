// The steady figure: what one call of a routine costs when the machine leaves it alone,
// and whether this run found such moments at all.
//
// On a shared host a store-bound routine runs at its quiet speed in some stretches and
// up to twice as slow in others (a busy sibling thread shares the core's memory path),
// while the clock itself may also change speed. So the measurement is spread over time
// in rounds that take one short batch of every slot in turn, a slow stretch hitting all
// of them alike, and each round also times a chain of dependent adds, which runs at one
// add per core cycle whatever else is busy: the batches are read in those chain cycles,
// independent of the clock. The figure is the median of the batches that lie within
// QuietBand of the slot's floor; the slot is quiet where enough of them do, spread over
// the run.
#pragma once

#include <array>
#include <cstdint>

#include "bench/CodeLayout.h"
#include "bench/CycleCounters.h"

namespace quendle {

// What the command line may set as the time of the measurements.
constexpr std::uint32_t SteadyBudgetMinMs = 100;
constexpr std::uint32_t SteadyBudgetMaxMs = 60000;
// The most rounds one measurement keeps; a fast machine reaches it before the budget.
constexpr std::uint32_t SteadyMaxRounds = 8192;
// A batch is as many calls as fill about this many time-stamp ticks (a few microseconds),
// short enough to fit between the disturbances, long enough for the reading's cost to
// vanish; 1 to SteadyMaxCalls calls.
constexpr std::uint64_t SteadyBatchTicks = 40000;
constexpr std::uint32_t SteadyMaxCalls = 400;
// A batch within this much of the slot's floor (its 2nd percentile) is a quiet one, in a
// round where the slots' median batch lies as near its own floor.
constexpr double QuietBand = 0.03;
// Quiet: at least this share of the batches quiet, in at least SteadyQuietBlocks of the
// SteadyBlocks stretches of the run. Half of them would find twice as many slots quiet on a
// shared host, and at figures 5 to 12 % apart from run to run.
constexpr double QuietShareNeeded = 0.25;
constexpr std::uint32_t SteadyBlocks = 8;
constexpr std::uint32_t SteadyQuietBlocks = 6;
// A stretch's figure needs this many quiet batches in it.
constexpr std::uint32_t BlockQuietBatches = 3;

// The chain the rounds time: this many adds, one core cycle each.
constexpr std::uint32_t AddChainLength = 8000;
extern "C" void RunAddChain();  // AddChain.S
// The same work spread over six independent chains, which a shared core runs slower.
constexpr std::uint32_t WideAddsLength = 7200;
extern "C" void RunWideAdds();  // AddChain.S
// And stores into the first-level cache, at least one a cycle on any x86 core alone.
constexpr std::uint32_t StoreProbeLength = 8192;
extern "C" void RunStores();  // CoreProbes.S
// And steps of a byte loaded, widened and stored with three adds beside, one step a cycle
// on a core alone, bound by how much the core issues each cycle. A sibling thread that
// takes a share of that slows the narrow widening routines by steps of some 6 % for
// seconds, and the three above do not show it (seen on a shared Zen 3 host, where each
// processor of the guest has a sibling of its own, busy or not). Such a sibling pauses
// now and then, which the fastest of these steps show: rounds where they ran within
// LoadStoreQuietBand of their 0.1st percentile are clean ones. A slot whose median in the
// clean rounds (at least LoadStoreCleanRounds of them) lies under its floor takes that as
// its floor, and follows the steps where it lies LoadStoreQuietBand under it. A round whose
// steps read under LoadStoreLength chain cycles had its clock misread: it is neither. (A
// core that runs them faster than a step a cycle has no clean round, and nothing follows.)
constexpr std::uint32_t LoadStoreLength = 7200;
extern "C" void RunLoadStores();  // CoreProbes.S
constexpr double LoadStoreQuietBand = 0.015;
constexpr double LoadStoreBestQuantile = 0.001;
constexpr std::uint32_t LoadStoreCleanRounds = 8;
constexpr double LoadStoreNearBand = 0.03;
// A round is quiet only where the wide adds and the stores ran within this of their floor
// (their 2nd percentile over the run, in chain cycles): a busy sibling thread makes them
// 25 to 100 % dearer, a quiet core within 2 %.
constexpr double ProbeQuietBand = 0.05;
// And only where the stores took at most this many chain cycles each, and the wide adds
// at most this many in all: a sibling busy all through the run raises their floors too
// (stores to about two cycles each where the core takes one a cycle, the wide adds from
// 1850 to 3300 on a core of four integer units). A core of fewer than three integer
// units is never quiet by these.
constexpr double StoreMostCycles = 1.25;
constexpr double WideMostCycles = 2500;

// What the rounds found of the core as a whole.
struct SteadyRounds {
    bool HighPriority;  // the raise of the priority took effect (a user may lack the right)
    std::uint32_t Rounds;
    std::uint32_t QuietRounds;
    double WideFloor;   // chain cycles of the wide adds, their 2nd percentile
    double StoreFloor;  // chain cycles per store, likewise
    double LoadStores;      // chain cycles of the load-store steps, likewise; 0: not timed
    double LoadStoresBest;  // and their 0.1st percentile
    // The clean rounds; with LoadStoreCleanRounds or more, every slot's floor was held
    // against its median in them.
    std::uint32_t CleanRounds = 0;
};

struct SteadyFigure {
    bool Measured;              // false: nothing was timed
    std::uint32_t TscPerCall;   // median of the quiet batches, rounded
    std::uint32_t CorePerCall;  // the same batches in core cycles; 0 without core counts
    std::uint32_t ChainPerCall; // the same batches in cycles of the add chain
    bool HasCore;
    bool Quiet;                 // this run found the routine's quiet speed
    // How much slower the median batch was than the figure: 0 on a quiet machine, 1 when
    // the typical batch took twice as long.
    double Contention;
    double QuietShare;          // batches within QuietBand of the floor
    // Half the spread of the stretches' figures, relative to the figure: how far the
    // figure itself moved during the run; in chain cycles, and in core cycles where the
    // processor's counter was read.
    double Uncertainty;
    double CoreUncertainty;
    std::uint32_t CallsPerBatch;
    std::uint32_t Batches;
    std::uint32_t QuietBlocks;  // stretches with a figure of their own
    bool FollowsLoadStores;     // ran faster in the rounds where the load-store steps did
    // Each stretch's figure in chain cycles per call, in time order; 0 where it had too
    // few quiet batches.
    std::array<double, SteadyBlocks> BlockChain;
};

// Every batch in batches[0..count) measured in the same rounds for about budgetMs (at
// most SteadyMaxRounds rounds), at high priority; figures[i] for batches[i].
SteadyRounds MeasureSteadyFigures(const BatchProc* batches, std::uint32_t count, std::uint32_t budgetMs,
                                  SteadyFigure* figures, const CycleCounters& counters = MachineCounters());

// One slot's rounds: the raw ticks of its batch in each round (calls each) and the empty
// batch's least cost.
struct SlotBatches {
    const std::uint64_t* Tsc;
    const std::uint64_t* Core;  // null without core counts
    std::uint32_t Calls;
    std::uint64_t LeastEmptyTsc, LeastEmptyCore;
};

// The probes' ticks in each round: the add chain's, the wide adds' and the stores'
// (either of the last two may be null: then no round is judged by it), and the load-store
// steps' (null: no floor of theirs; no round is judged by them).
struct ProbeTicks {
    const std::uint64_t* Chain;
    const std::uint64_t* Wide;
    const std::uint64_t* Stores;
    const std::uint64_t* LoadStores = nullptr;
};

// What the rounds say of each slot, figures[i] for slots[i]. The rounds are read
// together: a round is quiet where the probes found the core to itself and most slots
// ran near their floors in it, so a slot that a busy neighbour slowed evenly all through
// the run, and that looks steady on its own, is not quiet.
SteadyRounds SummariseSteadyRounds(const SlotBatches* slots, std::uint32_t count, const ProbeTicks& probes,
                                   std::uint32_t rounds, SteadyFigure* figures);

}  // namespace quendle
