/*
 * Copies the shared PassSlotTable and PassResults into a record and, where asked, adds steady
 * figures. Only slots that SlotSummary finds measured are searched: they are packed together for
 * SearchSteadyFigures, then put back by slot. The pass must be over before RecordRun is called.
 */
#include "app/RunRecord.h"

#include "bench/CycleCounters.h"

namespace quendle {

SlotStatus SlotSummary(const SlotResults& results) {
    if (results.Answers == 0) return StatusEmpty;
    SlotStatus summary = StatusMeasured;
    for (std::uint32_t k = 0; k < results.Answers; ++k) {
        if (results.Status[k] == StatusBadBoy) return StatusBadBoy;
        // No return here, as a later bad boy still outranks it.
        if (results.Status[k] == StatusNotAvailable) summary = StatusNotAvailable;
    }
    return summary;
}

RunRecord RecordRun(const WarmUpResult& warmUp, bool steady, std::uint32_t budgetMs) {
    RunRecord run{};
    run.WarmUp = warmUp;
    run.Table = PassSlotTable;
    run.Results = PassResults;
    run.Steady = steady;
    run.BudgetMs = budgetMs;
    if (!steady) return run;
    run.TscHz = MeasureTscRate();
    run.CoreCycles = MachineCounters().HasCore;
    // Every slot that the pass measured, in the same rounds.
    std::array<BatchProc, SlotCount> batches{};
    std::array<std::size_t, SlotCount> slotOf{};
    std::uint32_t count = 0;
    for (std::size_t s = 0; s < SlotCount; ++s) {
        const BenchSlot& slot = run.Table[s];
        if (slot.Code == nullptr || SlotSummary(run.Results[s]) != StatusMeasured) continue;
        // With slots 0 and 3 measured, slotOf starts 0, 3, so figures[1] goes back to Figures[3].
        slotOf[count] = s;
        batches[count++] = slot.Code->Batch;
    }
    std::array<SteadyFigure, SlotCount> figures{};
    std::array<SlotSearch, SlotCount> searches{};
    run.Search = SearchSteadyFigures(batches.data(), count, budgetMs, figures.data(), searches.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        run.Figures[slotOf[i]] = figures[i];
        run.Slots[slotOf[i]] = searches[i];
    }
    return run;
}

}  // namespace quendle
