// The steady figures of a run, looked for until they are found: a busy neighbour comes and
// goes in episodes of a second or more, so one measurement may miss every quiet moment and
// another may be slowed evenly from end to end, which alone it cannot tell. The search
// takes fresh measurements of SearchMeasurementMs and calls a slot quiet where their quiet
// stretches agree on one figure; a budget fixes the time instead.
#pragma once

#include <array>
#include <cstdint>

#include "bench/SteadyFigure.h"
#include "bench/TimedEntries.h"

namespace quendle {

// One measurement of the search, and the most of them without a budget (about 8 s); it
// stops early, where every slot is quiet, after SearchLeastMeasurements: a neighbour's busy
// spell can last through two of them, and more time sees more of its pauses. (Not before
// the load-store steps ran near a step a cycle in some measurement: see CombineMeasurements.)
constexpr std::uint32_t SearchMeasurementMs = 1000;
constexpr std::uint32_t SearchMeasurements = 8;
constexpr std::uint32_t SearchLeastMeasurements = 4;
// A slot is quiet where this many stretches of its measurements (SteadyBlocks to each), from
// two measurements at least, have figures within AgreementBand of the lowest of them: as
// much as two measurements quiet from end to end, gathered wherever the neighbour left the
// core alone. A slot slowed evenly reads 3 % or more above its quiet stretches.
constexpr std::uint32_t AgreeingStretches = 2 * SteadyQuietBlocks;
constexpr double AgreementBand = QuietBand / 2.0;
// Or, for a slot that follows the load-store steps, where this many measurements whose
// clean rounds ran within LoadStoreNearBand of a step a cycle have figures that agree so.
constexpr std::uint32_t CleanAgreeing = 2;
// The most measurements one search keeps: a budget of SteadyBudgetMaxMs in measurements
// that each reach SteadyMaxRounds (at least about 0.15 s on any machine) stays under it.
constexpr std::uint32_t SearchMaxMeasurements = 512;

enum class SearchEnd {
    EveryoneQuiet,  // every slot was found quiet
    BoundReached,   // SearchMeasurements without that
    BudgetSpent,    // the time asked for was measured
    StoreFull,      // SearchMaxMeasurements were kept before the budget was spent
};
const char* SearchEndName(SearchEnd end);

// How one slot's search ended.
struct SlotSearch {
    std::uint32_t Measurements;  // that timed it
    std::uint32_t QuietIn;       // that found it quiet
    std::uint32_t Agreeing;      // whose stretches agree on its figure
    std::uint32_t Chosen;        // the measurement whose figure it shows, from 1; 0: none
    bool FollowsLoadStores;      // in most of the telling measurements
};

struct SteadySearch {
    SteadyRounds Rounds;  // added up over the measurements; the probes' floors their least
    std::uint32_t Measurements;
    std::uint32_t MeasuredMs;  // the time the measurements took
    SearchEnd Ended;
    std::uint32_t Processors;  // that the measurements took turns on; 0: where the system chose
};

// Budget 0: the search, up to SearchMeasurements; otherwise measurements of at most
// SearchMeasurementMs until budgetMs is spent. figures[i] and slots[i] for batches[i].
SteadySearch SearchSteadyFigures(const BatchProc* batches, std::uint32_t count, std::uint32_t budgetMs,
                                 SteadyFigure* figures, SlotSearch* slots,
                                 const CycleCounters& counters = MachineCounters());

// The rule that combines them, apart so it can be tried on figures made up for it: each
// slot's figure from measurements[0..made) (and what their rounds found, rounds[0..made))
// into figures[i], its search into slots[i]; true where every slot is quiet and the
// load-store steps ran near a step a cycle in some measurement (or were not timed).
bool CombineMeasurements(const std::array<SteadyFigure, SlotCount>* measurements, const SteadyRounds* rounds,
                         std::uint32_t made, std::uint32_t count, SteadyFigure* figures, SlotSearch* slots);

}  // namespace quendle
