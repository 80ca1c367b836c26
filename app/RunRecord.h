// One batch run as measured, before anything is written: MeasureRun fills it, and the
// report and the JSON writers (app/Batch.cpp) only format it.
#pragma once

#include <array>
#include <cstdint>

#include "bench/SlotTable.h"
#include "bench/SteadyFigure.h"
#include "bench/SteadySearch.h"
#include "bench/WarmUp.h"

namespace quendle {

struct RunRecord {
    WarmUpResult WarmUp;
    // The pass: the table it ran over and each slot's answers (the report reads the
    // screen the pass drew, as the C key does).
    SlotTableType Table;
    std::array<SlotResults, SlotCount> Results;
    // Only where the steady figures were asked for (the JSON):
    bool Steady;
    std::uint32_t BudgetMs;   // 0: searched for quiet
    std::uint64_t TscHz;      // 0: could not be measured
    bool CoreCycles;          // the figures count core cycles too
    SteadySearch Search;
    std::array<SteadyFigure, SlotCount> Figures;  // by slot; Measured false where none
    std::array<SlotSearch, SlotCount> Slots;
};

// A slot's status over its answers: the worst of them, as a reader would sum it up.
SlotStatus SlotSummary(const SlotResults& results);

// The pass that RunBatch has just run, taken into a record: with steady, also the time-
// stamp counter's rate and the steady figures of every slot it measured, in budgetMs
// (searched for where 0).
RunRecord RecordRun(const WarmUpResult& warmUp, bool steady, std::uint32_t budgetMs);

}  // namespace quendle
