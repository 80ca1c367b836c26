// The search for quiet measurements: how the measurements' figures combine into a slot's,
// when the search stops, and that a budget is measured whole.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/SteadySearch.h"
#include "platform/testdouble/TestDouble.h"

namespace {

using namespace quendle;

// One slot's figure in a measurement: its chain cycles, quiet or not, its quiet share.
struct Made {
    std::uint32_t Chain;
    bool Quiet;
    double Share = 0.5;
};

struct CombineCase {
    const char* Name;
    std::vector<Made> Measurements;
    bool Quiet;
    std::uint32_t Chain;     // the figure shown
    std::uint32_t Agreeing;
};

TEST(SteadySearch, QuietWhereTwoMeasurementsAgree) {
    const CombineCase cases[] = {
        {"one measurement, quiet on its own word", {{1000, true}}, true, 1000, 1},
        {"two that agree", {{1010, true}, {1000, true}}, true, 1000, 2},
        {"one slowed evenly by 3.5 %", {{1035, true}, {1000, true}}, false, 1000, 1},
        {"a third confirms the lower", {{1035, true}, {1000, true}, {1006, true}}, true, 1000, 2},
        {"the median of those that agree", {{1004, true}, {1000, true}, {1012, true}, {1009, true}}, true, 1004, 4},
        {"quiet once only", {{1200, false}, {1000, true}, {1500, false}}, false, 1000, 1},
        // No contention makes a figure read low: a quiet one 5 % over a figure not marked
        // quiet was slowed evenly, and agrees with nothing.
        {"quiet above a lower unmarked figure", {{950, false}, {1000, true}, {1002, true}}, false, 1000, 0},
        {"never quiet: the least contended", {{1300, false, 0.1}, {1100, false, 0.2}, {1900, false, 0.05}}, false, 1100, 0},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::array<SteadyFigure, SlotCount>> measurements(c.Measurements.size());
        for (std::size_t m = 0; m < c.Measurements.size(); ++m) {
            SteadyFigure& f = measurements[m][0];
            f.Measured = true;
            f.ChainPerCall = c.Measurements[m].Chain;
            f.TscPerCall = c.Measurements[m].Chain / 2;
            f.Quiet = c.Measurements[m].Quiet;
            f.QuietShare = c.Measurements[m].Share;
        }
        SteadyFigure figure{};
        SlotSearch search{};
        EXPECT_EQ(CombineMeasurements(measurements.data(), static_cast<std::uint32_t>(measurements.size()), 1, &figure,
                                      &search),
                  c.Quiet);
        EXPECT_EQ(figure.Quiet, c.Quiet);
        EXPECT_EQ(figure.ChainPerCall, c.Chain);
        EXPECT_EQ(figure.TscPerCall, c.Chain / 2) << "the whole figure comes from one measurement";
        EXPECT_EQ(search.Measurements, c.Measurements.size());
        EXPECT_EQ(search.Agreeing, c.Agreeing);
        ASSERT_GE(search.Chosen, 1u);
        EXPECT_EQ(measurements[search.Chosen - 1][0].ChainPerCall, c.Chain);
    }
}

// A fake routine of 500 ticks a call on a clock that only it moves: every measurement is
// quiet at the same figure.
std::uint64_t FakeTsc = 1000000, FakePending = 0;
CounterReading ReadFake(const void*) {
    FakeTsc += FakePending;
    FakePending = 0;
    return {FakeTsc, FakeTsc};
}
std::uint64_t ReadFakeTsc(const void*) { return ReadFake(nullptr).Tsc; }
void FakeBatch(std::uint32_t calls) { FakePending += calls * 500ull; }

// The search over the fake routine, each query of the double's performance counter moving
// it 1 ms.
struct FakeSearch {
    SteadySearch Search;
    SteadyFigure Figure;
    SlotSearch Slot;
};
FakeSearch SearchTheFakeRoutine(std::uint32_t budgetMs) {
    testdouble::Reset();
    testdouble::Get().PerformanceStep = testdouble::Get().PerformanceFrequency / 1000;
    const CycleCounters counters{nullptr, ReadFake, ReadFakeTsc, false};
    const BatchProc batch = FakeBatch;
    FakeSearch made{};
    made.Search = SearchSteadyFigures(&batch, 1, budgetMs, &made.Figure, &made.Slot, counters);
    return made;
}

TEST(SteadySearch, StopsOnceEverySlotIsQuietTwice) {
    const FakeSearch made = SearchTheFakeRoutine(0);
    EXPECT_EQ(made.Search.Ended, SearchEnd::EveryoneQuiet);
    EXPECT_EQ(made.Search.Measurements, 2u);
    EXPECT_TRUE(made.Figure.Quiet);
    EXPECT_EQ(made.Figure.TscPerCall, 500u);
    EXPECT_EQ(made.Slot.Agreeing, 2u);
}

TEST(SteadySearch, ABudgetIsMeasuredWholePastTheRoundsOneMeasurementKeeps) {
    // 5 s: more rounds than one measurement holds, so it takes several, each cut at its
    // rounds' store, until the time asked for is spent.
    const FakeSearch made = SearchTheFakeRoutine(5000);
    EXPECT_EQ(made.Search.Ended, SearchEnd::BudgetSpent);
    EXPECT_GE(made.Search.MeasuredMs, 5000u);
    EXPECT_LT(made.Search.MeasuredMs, 5000u + SteadyBudgetMinMs);
    EXPECT_GE(made.Search.Measurements, 5u);
    EXPECT_GT(made.Search.Rounds.Rounds, SteadyMaxRounds);
    EXPECT_EQ(made.Slot.Measurements, made.Search.Measurements);
    EXPECT_TRUE(made.Figure.Quiet);
}

}  // namespace
