#include "app/Verdicts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quendle {

namespace {

// The median ratio of the other slots needs this many of them.
constexpr int LeastControls = 2;

constexpr std::array<const char*, 9> VerdictNames{"faster",   "slower",  "same",     "unsure (noisy)", "unsure (shift)",
                                                  "n/a",      "bad boy", "only old", "only new"};

bool BothMeasured(const SlotRun& a, const SlotRun& b) {
    return a.Status == RunStatus::Measured && b.Status == RunStatus::Measured;
}

// The rules without the other slots: what the two runs of this slot say on their own.
ComparedSlot CompareSlot(int number, const SlotRun& old, const SlotRun& now, Clock clock) {
    ComparedSlot row{number, &old, &now, Verdict::Same, false, false, 1.0, MinChange(clock), false, 1.0, number};
    const auto either = [&](RunStatus status) { return old.Status == status || now.Status == status; };
    if (either(RunStatus::BadBoy)) row.Outcome = Verdict::BadBoy;
    else if (either(RunStatus::NotAvailable)) row.Outcome = Verdict::NotAvailable;
    else if (now.Status != RunStatus::Measured) row.Outcome = Verdict::OnlyOld;
    else if (old.Status != RunStatus::Measured) row.Outcome = Verdict::OnlyNew;
    if (!BothMeasured(old, now)) return row;

    const double a = static_cast<double>(FigureOf(old.Steady, clock));
    const double b = static_cast<double>(FigureOf(now.Steady, clock));
    row.Tested = true;
    row.RatioKnown = a > 0.0;
    if (row.RatioKnown) row.Ratio = b / a;
    const double noise = std::hypot(UncertaintyOf(old.Steady, clock), UncertaintyOf(now.Steady, clock));
    row.Limit = std::max(MinChange(clock), NoiseFactor * noise);
    // Unsure (noisy) where either run was not quiet, and where the limit reaches 100 %
    // (or overflows): below 1 - limit lies no ratio, so nothing could read faster, and runs
    // that cannot bound their noise say nothing of it. An old figure of 0 gives no ratio:
    // it counts as infinite, beyond any limit, so slower unless the new figure is 0 too.
    if (!old.Steady.Quiet || !now.Steady.Quiet || !(row.Limit < 1.0)) row.Outcome = Verdict::UnsureNoisy;
    else if (!row.RatioKnown) row.Outcome = b > 0.0 ? Verdict::Slower : Verdict::Same;
    else if (row.Ratio > 1.0 + row.Limit) row.Outcome = Verdict::Slower;
    else if (row.Ratio < 1.0 - row.Limit) row.Outcome = Verdict::Faster;
    return row;
}

// A row that the figures decided on their own: quiet in both runs, with a ratio and a
// bound on the noise. Only such rows are each other's controls.
bool DecidedAlone(const ComparedSlot& row) {
    return row.Tested && row.RatioKnown && row.Old->Steady.Quiet && row.New->Steady.Quiet && row.Limit < 1.0;
}

// On the same processor, the slots that did not change are the controls: a slot that moved
// no further than the median of the others moved with the machine, not on its own.
void ApplyControls(std::vector<ComparedSlot>& rows) {
    for (ComparedSlot& row : rows) {
        std::array<double, RunSlots> others{};
        std::size_t count = 0;
        for (const ComparedSlot& other : rows)
            if (&other != &row && DecidedAlone(other)) others[count++] = other.Ratio;
        if (!DecidedAlone(row) || count < LeastControls) continue;
        std::sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(count));
        row.Controlled = true;
        row.Shift = count % 2 == 1 ? others[count / 2] : (others[count / 2 - 1] + others[count / 2]) / 2.0;
        const double relative = row.Ratio / row.Shift;
        const bool beyond = row.Outcome == Verdict::Slower ? relative > 1.0 + row.Limit : relative < 1.0 - row.Limit;
        if ((row.Outcome == Verdict::Faster || row.Outcome == Verdict::Slower) && !beyond)
            row.Outcome = Verdict::UnsureShift;
    }
}

// A slot that follows the load-store steps in either run, faster or slower where the two
// runs' fastest steps lie over LoadStoresShift apart: a sibling shared the core through one
// of them.
void ApplyLoadStores(std::vector<ComparedSlot>& rows, const RunDocument& old, const RunDocument& now) {
    const double a = old.LoadStoresFastest, b = now.LoadStoresFastest;
    if (!(a > 0.0 && b > 0.0) || std::max(a, b) <= std::min(a, b) * (1.0 + LoadStoresShift)) return;
    for (ComparedSlot& row : rows)
        if ((row.Outcome == Verdict::Faster || row.Outcome == Verdict::Slower) &&
            (row.Old->Steady.FollowsLoadStores || row.New->Steady.FollowsLoadStores)) {
            row.Outcome = Verdict::UnsureShift;
            row.CoreShared = true;
        }
}

// Which old slot each new one is compared with: the slot of the same number where it has
// the same label; else one of the same label, so that a routine compared with itself is
// found whichever free slot it took in each run; else the slot of the same number, for a
// routine that changed its label.
std::array<int, RunSlots + 1> MatchSlots(const RunDocument& old, const RunDocument& now) {
    std::array<int, RunSlots + 1> oldOf{};
    std::array<bool, RunSlots + 1> taken{};
    const auto filled = [](const SlotRun& slot) { return slot.Listed && slot.Status != RunStatus::Empty; };
    for (int s = 1; s <= RunSlots; ++s)
        if (filled(now.Slots[s]) && filled(old.Slots[s]) && old.Slots[s].Label == now.Slots[s].Label) {
            oldOf[s] = s;
            taken[s] = true;
        }
    // A label names one routine only where each run has it once.
    const auto count = [&](const RunDocument& run, const std::string& label) {
        int n = 0;
        for (int s = 1; s <= RunSlots; ++s) n += filled(run.Slots[s]) && run.Slots[s].Label == label;
        return n;
    };
    for (int s = 1; s <= RunSlots; ++s) {
        if (oldOf[s] != 0 || !filled(now.Slots[s])) continue;
        const std::string& label = now.Slots[s].Label;
        if (count(now, label) != 1 || count(old, label) != 1) continue;
        for (int o = 1; o <= RunSlots; ++o)
            if (!taken[o] && filled(old.Slots[o]) && old.Slots[o].Label == label) {
                oldOf[s] = o;
                taken[o] = true;
            }
    }
    for (int s = 1; s <= RunSlots; ++s)
        if (oldOf[s] == 0 && !taken[s]) {
            oldOf[s] = s;
            taken[s] = true;
        }
    return oldOf;
}

const SlotRun NoSlot{true, RunStatus::Empty, {}, {}};

}  // namespace

const char* NameOf(Verdict verdict) { return VerdictNames[static_cast<std::size_t>(verdict)]; }

bool HasFigure(const SteadyRun& steady, Clock clock) { return clock == Clock::Chain || steady.HasCore; }

std::uint64_t FigureOf(const SteadyRun& steady, Clock clock) {
    return clock == Clock::Core ? steady.Core : steady.Chain;
}

double UncertaintyOf(const SteadyRun& steady, Clock clock) {
    return clock == Clock::Core ? steady.CoreUncertainty : steady.Uncertainty;
}

const std::string& ShownLabel(const ComparedSlot& row) {
    return row.New->Status != RunStatus::Empty || row.Old->Status == RunStatus::Empty ? row.New->Label : row.Old->Label;
}

// Over the pairs that CompareSlots makes, so that the clock is the one of the figures
// each row divides.
ClockChoice ChooseClock(const RunDocument& old, const RunDocument& now) {
    ClockChoice choice{Clock::Core, {!old.CoreCycles, 0}, {!now.CoreCycles, 0}};
    const std::array<int, RunSlots + 1> oldOf = MatchSlots(old, now);
    for (int s = 1; s <= RunSlots; ++s) {
        if (oldOf[s] == 0) continue;
        const SlotRun &a = old.Slots[oldOf[s]], &b = now.Slots[s];
        if (!BothMeasured(a, b)) continue;
        if (!a.Steady.HasCore && !Lacks(choice.Old)) choice.Old.Slot = s;
        if (!b.Steady.HasCore && !Lacks(choice.New)) choice.New.Slot = s;
    }
    if (Lacks(choice.Old) || Lacks(choice.New)) choice.Chosen = Clock::Chain;
    return choice;
}

std::vector<ComparedSlot> CompareSlots(const RunDocument& old, const RunDocument& now, Clock clock) {
    std::vector<ComparedSlot> rows;
    const std::array<int, RunSlots + 1> oldOf = MatchSlots(old, now);
    std::array<bool, RunSlots + 1> compared{};
    for (int s = 1; s <= RunSlots; ++s) {
        const int o = oldOf[s];
        const SlotRun& before = o != 0 ? old.Slots[o] : NoSlot;
        if (o != 0) compared[o] = true;
        if (before.Status == RunStatus::Empty && now.Slots[s].Status == RunStatus::Empty) continue;
        rows.push_back(CompareSlot(s, before, now.Slots[s], clock));
        rows.back().OldNumber = o;
    }
    // Old slots that no new one took: measured in the old run only.
    for (int o = 1; o <= RunSlots; ++o)
        if (!compared[o] && old.Slots[o].Status != RunStatus::Empty) {
            auto at = std::find_if(rows.begin(), rows.end(), [o](const ComparedSlot& row) { return row.Number > o; });
            rows.insert(at, CompareSlot(o, old.Slots[o], NoSlot, clock));
        }
    if (old.Cpu == now.Cpu) {
        ApplyControls(rows);
        ApplyLoadStores(rows, old, now);
    }
    return rows;
}

}  // namespace quendle
