// The verdict of each slot of two runs: faster, slower, the same within the noise, or
// unsure, and which clock the comparison reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/RunDocument.h"

namespace quendle {

// A slot is faster or slower only where both runs found it quiet and the figures differ
// by more than the larger of the clock's least change and NoiseFactor times the runs'
// uncertainties combined; on the same processor also by more than the other quiet slots
// moved. Quiet runs agree within 3 % in chain cycles, within about 0.5 % in the
// processor's own core cycles. A limit of 100 % or more is no bound: unsure.
constexpr double MinChangeChain = 0.03;
constexpr double MinChangeCore = 0.02;
constexpr double NoiseFactor = 3.0;
// A sibling that shares the core all through a run slows the slots that follow the
// load-store steps by a step, and that run cannot see it; the steps' fastest in each run
// can: where they lie more than this apart, such a slot's change may be the core's.
constexpr double LoadStoresShift = 0.03;

enum class Verdict { Faster, Slower, Same, UnsureNoisy, UnsureShift, NotAvailable, BadBoy, OnlyOld, OnlyNew };

const char* NameOf(Verdict verdict);

// Which figure the comparison reads: core cycles from the processor's counter where both
// runs have them, else the add chain's cycles, which every run has.
enum class Clock { Core, Chain };

constexpr double MinChange(Clock clock) { return clock == Clock::Core ? MinChangeCore : MinChangeChain; }

// A measured slot's figure and its uncertainty in the clock's cycles; HasFigure is false
// for core cycles that the run did not count for the slot (FigureOf is then 0).
bool HasFigure(const SteadyRun& steady, Clock clock);
std::uint64_t FigureOf(const SteadyRun& steady, Clock clock);
double UncertaintyOf(const SteadyRun& steady, Clock clock);

struct ComparedSlot {
    int Number;
    const SlotRun* Old;
    const SlotRun* New;
    Verdict Outcome;
    bool Tested;      // both measured: the ratio means something
    bool RatioKnown;  // the old figure is not 0
    double Ratio;
    double Limit;     // how far the ratio may stray from 1 within the runs' noise
    bool Controlled;  // the other slots' median ratio was there to compare with
    double Shift;     // that median
    int OldNumber;    // the old run's slot of the routine; 0 where it had none
    bool CoreShared = false;  // unsure (shift) for the load-store steps' fastest of the two runs
};

// The new run's label, or the old one's where the new run has none there.
const std::string& ShownLabel(const ComparedSlot& row);

// Where a run lacks core cycles for the comparison: the counter as a whole, or the figure
// of a slot compared.
struct CoreGap {
    bool NoCounter;  // the run says it had no core counter
    int Slot;        // else the first row (by the new run's slot) whose figure it lacks; 0: none
};

constexpr bool Lacks(const CoreGap& gap) { return gap.NoCounter || gap.Slot != 0; }

struct ClockChoice {
    Clock Chosen;
    CoreGap Old, New;
};

// Core cycles where both runs counted them for every pair of slots that CompareSlots
// compares (both measured); else the add chain, with where each run lacks them.
ClockChoice ChooseClock(const RunDocument& old, const RunDocument& now);

// A row for every slot either run filled, in the order of the slots; the rows point into
// both documents.
std::vector<ComparedSlot> CompareSlots(const RunDocument& old, const RunDocument& now, Clock clock);

}  // namespace quendle
