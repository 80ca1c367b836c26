// The verdict rules on runs built in memory: which clock, and which uncertainty goes with it.
#include <gtest/gtest.h>

#include "app/Verdicts.h"

namespace {

using namespace quendle;

SlotRun Measured(std::uint64_t chain, std::uint64_t core, double uncertainty, double coreUncertainty) {
    return {true, RunStatus::Measured, "Routine", {chain, chain, core, core != 0, true, 0.0, uncertainty, coreUncertainty}};
}

RunDocument EmptyRun(bool coreCycles) {
    RunDocument run{};
    run.Cpu = "Test CPU";
    run.CoreCycles = coreCycles;
    for (SlotRun& slot : run.Slots) slot = {true, RunStatus::Empty, "", {}};
    return run;
}

TEST(Verdicts, TheCoreFigureIsReadWithTheCoreUncertainty) {
    // Core cycles 1000 -> 1050 (5 %): within the chain's noise of 2 % a run, beyond the
    // core counter's 0.2 %, so slower at the core clock's 2 % limit.
    RunDocument old = EmptyRun(true), now = EmptyRun(true);
    old.Slots[1] = Measured(1000, 1000, 0.02, 0.002);
    now.Slots[1] = Measured(1050, 1050, 0.02, 0.002);
    ASSERT_EQ(ChooseClock(old, now), Clock::Core);
    const std::vector<ComparedSlot> rows = CompareSlots(old, now, Clock::Core);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Outcome, Verdict::Slower);
    EXPECT_DOUBLE_EQ(rows[0].Limit, MinChangeCore);
    // Read in chain cycles the same change is within the noise.
    EXPECT_EQ(CompareSlots(old, now, Clock::Chain)[0].Outcome, Verdict::Same);
}

TEST(Verdicts, CoreCyclesOnlyWhereBothRunsCountThem) {
    // No slot measured in both runs: the runs' own word decides.
    struct Case {
        bool OldCore, NewCore;
        Clock Expected;
    };
    for (const Case c : {Case{true, true, Clock::Core}, Case{true, false, Clock::Chain}, Case{false, true, Clock::Chain},
                         Case{false, false, Clock::Chain}}) {
        RunDocument old = EmptyRun(c.OldCore), now = EmptyRun(c.NewCore);
        old.Slots[1] = Measured(1000, c.OldCore ? 1000 : 0, 0.002, 0.001);
        now.Slots[2] = Measured(1000, c.NewCore ? 1000 : 0, 0.002, 0.001);
        EXPECT_EQ(ChooseClock(old, now), c.Expected) << c.OldCore << c.NewCore;
    }
}

}  // namespace
