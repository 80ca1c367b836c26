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
    ASSERT_EQ(ChooseClock(old, now).Chosen, Clock::Core);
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
        const ClockChoice choice = ChooseClock(old, now);
        EXPECT_EQ(choice.Chosen, c.Expected) << c.OldCore << c.NewCore;
        EXPECT_EQ(choice.Old.NoCounter, !c.OldCore);
        EXPECT_EQ(choice.New.NoCounter, !c.NewCore);
    }
}

SlotRun Labelled(const char* label, SlotRun slot) {
    slot.Label = label;
    return slot;
}

TEST(Verdicts, TheClockIsChosenOverThePairsCompared) {
    // Both runs count core cycles, but the old one has none for "Routine X" in slot 2; the
    // new run has it in slot 3, so slot 2 of one run is compared with slot 3 of the other.
    RunDocument old = EmptyRun(true), now = EmptyRun(true);
    old.Slots[2] = Labelled("Routine X", Measured(1000, 0, 0.002, 0.0));
    now.Slots[3] = Labelled("Routine X", Measured(1000, 1007, 0.002, 0.001));
    const ClockChoice choice = ChooseClock(old, now);
    EXPECT_EQ(choice.Chosen, Clock::Chain);
    EXPECT_FALSE(choice.Old.NoCounter);
    EXPECT_EQ(choice.Old.Slot, 3);
    EXPECT_FALSE(Lacks(choice.New));
    const std::vector<ComparedSlot> rows = CompareSlots(old, now, choice.Chosen);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].OldNumber, 2);
    EXPECT_EQ(rows[0].Outcome, Verdict::Same);
    EXPECT_DOUBLE_EQ(rows[0].Ratio, 1.0);

    // Slots of one number that are not compared with each other do not decide it.
    RunDocument apart = EmptyRun(true), other = EmptyRun(true);
    apart.Slots[2] = Labelled("Routine X", Measured(1000, 1007, 0.002, 0.001));
    apart.Slots[3] = Labelled("Routine Y", Measured(800, 0, 0.002, 0.0));
    other.Slots[2] = Labelled("Routine Y", Measured(800, 807, 0.002, 0.001));
    other.Slots[3] = Labelled("Routine X", Measured(1000, 1007, 0.002, 0.001));
    EXPECT_EQ(ChooseClock(apart, other).Old.Slot, 2) << "slot 2 of the new run is Routine Y, slot 3 of the old";
    other.Slots[2] = Labelled("Routine Z", Measured(800, 807, 0.002, 0.001));
    apart.Slots[3] = Labelled("Routine Y", Measured(800, 807, 0.002, 0.001));
    apart.Slots[4] = Labelled("Routine W", Measured(800, 0, 0.002, 0.0));  // only old: not compared
    const ClockChoice core = ChooseClock(apart, other);
    EXPECT_EQ(core.Chosen, Clock::Core);
    EXPECT_FALSE(Lacks(core.Old));
}

TEST(Verdicts, ALimitOfAHundredPercentOrMoreBoundsNothing) {
    struct Case {
        double Uncertainty;  // of each run, chain cycles
        std::uint64_t Old, New;
        Verdict Expected;
    };
    // 3 x hypot(u, u) = 4.24 u: under 100 % up to u = 0.2357.
    const Case cases[] = {
        {0.2, 1000, 1000, Verdict::Same},        {0.2, 1000, 1800, Verdict::Same},
        {0.2, 1000, 100, Verdict::Faster},       {0.24, 1000, 1000, Verdict::UnsureNoisy},
        {1e308, 1000, 1000, Verdict::UnsureNoisy}, {1e308, 1000, 5000, Verdict::UnsureNoisy},
        {0.002, 0, 5, Verdict::Slower},          {0.002, 0, 0, Verdict::Same},
        {1e308, 0, 5, Verdict::UnsureNoisy},     {0.002, 5, 0, Verdict::Faster},
    };
    for (const Case& c : cases) {
        RunDocument old = EmptyRun(false), now = EmptyRun(false);
        old.Slots[1] = Measured(c.Old, 0, c.Uncertainty, 0.0);
        now.Slots[1] = Measured(c.New, 0, c.Uncertainty, 0.0);
        const std::vector<ComparedSlot> rows = CompareSlots(old, now, Clock::Chain);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Outcome, c.Expected) << c.Uncertainty << " " << c.Old << " -> " << c.New;
        EXPECT_EQ(rows[0].RatioKnown, c.Old != 0);
    }
}

TEST(Verdicts, ASlotWithoutABoundIsNoControl) {
    // Three slots 10 % slower on one processor: the machine changed. Where slot 3 bounds
    // nothing it is no control, and slots 1 and 2 have one each, too few.
    struct Case {
        double Noise;  // slot 3's uncertainty
        Verdict First, Third;
    };
    for (const Case c : {Case{0.002, Verdict::UnsureShift, Verdict::UnsureShift},
                         Case{1e308, Verdict::Slower, Verdict::UnsureNoisy}}) {
        RunDocument old = EmptyRun(false), now = EmptyRun(false);
        for (int s = 1; s <= 3; ++s) {
            const double noise = s == 3 ? c.Noise : 0.002;
            old.Slots[s] = Measured(1000, 0, noise, 0.0);
            now.Slots[s] = Measured(1100, 0, noise, 0.0);
        }
        const std::vector<ComparedSlot> rows = CompareSlots(old, now, Clock::Chain);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].Outcome, c.First) << c.Noise;
        EXPECT_EQ(rows[1].Outcome, c.First) << c.Noise;
        EXPECT_EQ(rows[2].Outcome, c.Third) << c.Noise;
    }
}

}  // namespace
