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

// One slot's figure in a measurement: its chain cycles, quiet or not, its quiet share, and
// how many of its stretches had a figure (at the measurement's; all of them where quiet).
struct Made {
    std::uint32_t Chain;
    bool Quiet;
    double Share = 0.5;
    int Stretches = -1;
    double StretchChain = 0.0;  // 0: the measurement's figure
    double WideFloor = 1850.0;  // the probes' floors in its rounds
    double LoadStores = 7300.0;  // the load-store steps' floor in its rounds (their fastest: 7300)
    bool Follows = false;        // the slot ran faster where they did
    bool OtherFollows = false;   // and so did the slot beside it
    double LoadStoresFastest = 7300.0;  // their 0.1st percentile
    std::uint32_t CleanRounds = 40;     // rounds within their band of that
};

// A measurement where the slot followed the load-store steps, with no quiet stretch and a
// figure as high as the others': it tells that the slot follows them, and nothing more.
const Made NoEvidence{1060, false, 0.001, 0, 0.0, 1850.0, 7300.0, true};

struct CombineCase {
    const char* Name;
    std::vector<Made> Measurements;
    bool Quiet;
    std::uint32_t Chain;     // the figure shown
    std::uint32_t Agreeing;
};

TEST(SteadySearch, QuietWhereTheStretchesOfTwoMeasurementsAgree) {
    const CombineCase cases[] = {
        {"one measurement, quiet on its own word", {{1000, true}}, true, 1000, 1},
        {"one measurement not quiet on its own", {{1000, false, 0.2, 4}}, false, 1000, 0},
        {"two that agree", {{1010, true}, {1000, true}}, true, 1000, 2},
        {"one slowed evenly by 3.5 %", {{1035, true}, {1000, true}}, false, 1000, 1},
        {"a third confirms the lower", {{1035, true}, {1000, true}, {1006, true}}, true, 1000, 2},
        {"the median of those that agree", {{1004, true}, {1000, true}, {1012, true}, {1009, true}}, true, 1004, 4},
        {"quiet once only", {{1200, false}, {1000, true}, {1500, false}}, false, 1000, 1},
        // No contention makes a figure read low: a quiet one 5 % over a figure not marked
        // quiet was slowed evenly, and agrees with nothing.
        {"quiet above a lower unmarked figure", {{950, false}, {1000, true}, {1002, true}}, false, 1000, 0},
        {"and one of a few quiet batches", {{950, false, 0.01, 1, 1000.0}, {1000, true}, {1002, true}}, false, 1000, 0},
        // Unless that figure rests on next to no quiet batch: a clock misread, or a
        // store-bound routine's faster pages for a moment.
        {"a lower figure of one stretch and no quiet share", {{850, false, 0.001, 1}, {1000, true}, {1002, true}}, true, 1000, 2},
        {"but of two stretches", {{850, false, 0.001, 2, 1000.0}, {1000, true}, {1002, true}}, false, 1000, 0},
        {"or of the load-store steps' clean rounds",
         {{850, false, 0.001, 1, 0.0, 1850.0, 7300.0, true}, {1000, true}, {1002, true}}, false, 1000, 0},
        {"never quiet: the least contended", {{1300, false, 0.1}, {1100, false, 0.2}, {1900, false, 0.05}}, false, 1100, 0},
        // A neighbour that comes and goes within each measurement: none quiet on its own,
        // their quiet stretches together are.
        {"quiet stretches of measurements none quiet", {{1003, false, 0.2, 4}, {1000, false, 0.2, 4}, {1001, false, 0.2, 4}},
         true, 1001, 3},
        {"too few of them", {{1003, false, 0.2, 4}, {1000, false, 0.3, 4}, {1300, false, 0.05, 0}}, false, 1000, 2},
        {"all from one measurement", {{1000, true, 0.9, 8}, {1200, false, 0.0, 0}, {1250, false, 0.0, 0}}, false, 1000, 1},
        // A figure read low in a contended stretch, by less than the quiet band, spoils nothing.
        {"a figure read 1.5 % low", {{985, false, 0.1, 0}, {1000, true}, {1004, true}}, true, 1000, 2},
        // A few stretches 5 % below many that agree: those were slowed evenly.
        {"stretches below the agreeing ones", {{1000, false, 0.1, 2, 950.0}, {1000, true}, {1002, true}}, false, 1000, 0},
        {"one stretch below them, a clock misread", {{1000, false, 0.1, 1, 950.0}, {1000, true}, {1002, true}}, true,
         1000, 2},
        // A measurement whose probes were slowed reads no evidence either.
        {"a low figure where the probes were slowed", {{950, false, 0.1, 0, 0.0, 2035.0}, {1000, true}, {1004, true}},
         true, 1000, 2},
        // A neighbour busy through a whole measurement: its probes' floors 10 % over the
        // others' and its stretches, however near, no quiet ones.
        {"the probes slowed through one of two", {{1000, true}, {1012, true, 0.5, -1, 0.0, 2035.0}}, false, 1000, 1},
        {"and a third that agrees", {{1000, true}, {1012, true, 0.5, -1, 0.0, 2035.0}, {1004, true}}, true, 1000, 2},
        // A sibling that slows what a core issues by a step all through one measurement: the
        // load-store steps' floor 3 % over their fastest there, which counts for a slot that
        // ran faster where they did (in any measurement), and for no other.
        {"the load-store steps a step slower through one of two",
         {{1000, true, 0.5, -1, 0.0, 1850.0, 7300.0, true}, {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7520.0}},
         false, 1000, 1},
        {"and a third that agrees",
         {{1000, true}, {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, true, false, 7520.0}, {1004, true}}, true, 1000, 2},
        // There the slot may still have run at its own speed, as another measurement shows;
        // but such measurements alone vouch for nothing.
        {"a measurement stepped through that agrees with one that is not",
         {{1000, true, 0.5, -1, 0.0, 1850.0, 7300.0, true}, {1005, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7520.0}},
         true, 1000, 2},
        {"two stepped through",
         {NoEvidence,
          {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7520.0},
          {1061, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7520.0}},
         false, 1060, 2},
        {"a slot that does not follow them", {{1000, true}, {1005, true, 0.5, -1, 0.0, 1850.0, 7520.0}}, true, 1000, 2},
        // Two measurements stepped through beside one that shows nothing (it follows them,
        // with no quiet stretch): the slot's floor taken from the rounds where the steps ran
        // at the search's fastest is that of the rounds the sibling left alone.
        {"its floor from the rounds where they ran at their fastest",
         {NoEvidence, {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, true}, {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, true}},
         true, 1060, 2},
        // Where they did reach it, a slot that ran no faster in those rounds than in the
        // rest had its floor there already.
        {"a slot as fast in the rounds where they ran at their fastest",
         {NoEvidence, {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0}, {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0}}, true, 1060,
         2},
        {"but not with too few such rounds to hold its floor against",
         {NoEvidence, {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7300.0, LoadStoreCleanRounds - 1},
          {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7300.0, LoadStoreCleanRounds - 1}},
         false, 1060, 2},
        {"but not from rounds that were a step slow too",
         {NoEvidence, {1060, true, 0.5, -1, 0.0, 1850.0, 7900.0, true, false, 7520.0},
          {1060, true, 0.5, -1, 0.0, 1850.0, 7900.0, true, false, 7520.0}},
         false, 1060, 2},
        {"nor where the search never saw them near a step a cycle",
         {{1060, false, 0.001, 0, 0.0, 1850.0, 7900.0, true, false, 7500.0},
          {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, true, false, 7500.0},
          {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, true, false, 7500.0}},
         false, 1060, 2},
        {"where every slot followed them the whole core was slowed",
         {{1060, false, 0.001, 0, 0.0, 1850.0, 7300.0, true, true},
          {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7520.0},
          {1060, true, 0.5, -1, 0.0, 1850.0, 7520.0, false, false, 7520.0}},
         true, 1060, 2},
        // A slot that runs at its own speed only while the sibling pauses: a stretch or so
        // in each measurement, and its figures where the steps' clean rounds ran near a step
        // a cycle (7200 here) agree.
        {"its figures where the steps ran near a step a cycle",
         {{1005, false, 0.01, 1, 0.0, 1850.0, 7900.0, true}, {1000, false, 0.01, 1, 0.0, 1850.0, 7900.0, true}}, true,
         1000, 2},
        {"but not 4 % over that",
         {{1005, false, 0.01, 1, 0.0, 1850.0, 7900.0, true, false, 7500.0},
          {1000, false, 0.01, 1, 0.0, 1850.0, 7900.0, true, false, 7500.0}},
         false, 1005, 2},
        {"nor for a slot that does not follow them",
         {{1005, false, 0.01, 1, 0.0, 1850.0, 7900.0}, {1000, false, 0.01, 1, 0.0, 1850.0, 7900.0}}, false, 1005, 2},
        {"nor where they disagree",
         {{1030, false, 0.01, 1, 0.0, 1850.0, 7900.0, true}, {1000, false, 0.01, 1, 0.0, 1850.0, 7900.0, true}}, false,
         1030, 1},
        {"the steps within their band", {{1000, true, 0.5, -1, 0.0, 1850.0, 7300.0, true}, {1005, true, 0.5, -1, 0.0, 1850.0, 7400.0}},
         true, 1000, 2},
    };
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::array<SteadyFigure, SlotCount>> measurements(c.Measurements.size());
        std::vector<SteadyRounds> rounds(c.Measurements.size());
        for (std::size_t m = 0; m < c.Measurements.size(); ++m) {
            rounds[m] = {true,
                         8192,
                         4096,
                         c.Measurements[m].WideFloor,
                         0.5,
                         c.Measurements[m].LoadStores,
                         c.Measurements[m].LoadStoresFastest,
                         c.Measurements[m].CleanRounds};
            SteadyFigure& f = measurements[m][0];
            f.Measured = true;
            f.ChainPerCall = c.Measurements[m].Chain;
            f.TscPerCall = c.Measurements[m].Chain / 2;
            f.Quiet = c.Measurements[m].Quiet;
            f.QuietShare = c.Measurements[m].Share;
            f.FollowsLoadStores = c.Measurements[m].Follows;
            const Made& made = c.Measurements[m];
            const int stretches = made.Stretches >= 0 ? made.Stretches : made.Quiet ? SteadyQuietBlocks : 0;
            for (int b = 0; b < stretches; ++b) f.BlockChain[b] = made.StretchChain > 0.0 ? made.StretchChain : made.Chain;
            f.QuietBlocks = static_cast<std::uint32_t>(stretches);
            // Beside it a slot quiet at 500 in every measurement, which follows nothing.
            SteadyFigure& other = measurements[m][1];
            other = {};
            other.Measured = other.Quiet = true;
            other.ChainPerCall = 500;
            other.QuietShare = 0.5;
            other.FollowsLoadStores = made.OtherFollows;
            for (int b = 0; b < static_cast<int>(SteadyQuietBlocks); ++b) other.BlockChain[b] = 500.0;
        }
        std::array<SteadyFigure, 2> figures{};
        std::array<SlotSearch, 2> searches{};
        const bool everyone = CombineMeasurements(measurements.data(), rounds.data(),
                                                  static_cast<std::uint32_t>(measurements.size()), 2, figures.data(),
                                                  searches.data());
        const SteadyFigure& figure = figures[0];
        const SlotSearch& search = searches[0];
        EXPECT_EQ(everyone, c.Quiet && figures[1].Quiet);
        EXPECT_EQ(figure.Quiet, c.Quiet);
        EXPECT_EQ(figure.ChainPerCall, c.Chain);
        EXPECT_EQ(figure.TscPerCall, c.Chain / 2) << "the whole figure comes from one measurement";
        EXPECT_EQ(search.Measurements, c.Measurements.size());
        EXPECT_EQ(search.Agreeing, c.Agreeing);
        ASSERT_GE(search.Chosen, 1u);
        EXPECT_EQ(measurements[search.Chosen - 1][0].ChainPerCall, c.Chain);
    }
}

TEST(SteadySearch, ASearchThatNeverSawTheCoreFreeIsNotDoneEarly) {
    // Two measurements of one slot quiet at 1000 that follows nothing; the load-store steps'
    // fastest of each near a step a cycle (7300 for 7200), 4 % over it, or not timed.
    for (const double fastest : {7300.0, 7500.0, 0.0}) {
        std::array<std::array<SteadyFigure, SlotCount>, 2> measurements{};
        std::array<SteadyRounds, 2> rounds{};
        for (std::size_t m = 0; m < 2; ++m) {
            rounds[m] = {true, 8192, 4096, 1850.0, 0.5, fastest == 0.0 ? 0.0 : 7900.0, fastest, 40};
            SteadyFigure& f = measurements[m][0];
            f.Measured = f.Quiet = true;
            f.ChainPerCall = 1000;
            f.QuietShare = 0.5;
            f.QuietBlocks = SteadyQuietBlocks;
            for (std::uint32_t b = 0; b < SteadyQuietBlocks; ++b) f.BlockChain[b] = 1000.0;
        }
        SteadyFigure figure{};
        SlotSearch search{};
        const bool done = CombineMeasurements(measurements.data(), rounds.data(), 2, 1, &figure, &search);
        EXPECT_TRUE(figure.Quiet) << fastest;
        EXPECT_EQ(done, fastest != 7500.0) << fastest;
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

TEST(SteadySearch, StopsOnceEverySlotIsQuietAfterItsLeastMeasurements) {
    const FakeSearch made = SearchTheFakeRoutine(0);
    EXPECT_EQ(made.Search.Ended, SearchEnd::EveryoneQuiet);
    EXPECT_EQ(made.Search.Measurements, SearchLeastMeasurements);
    EXPECT_TRUE(made.Figure.Quiet);
    EXPECT_EQ(made.Figure.TscPerCall, 500u);
    EXPECT_EQ(made.Slot.Agreeing, SearchLeastMeasurements);
}

TEST(SteadySearch, EveryMeasurementButTheFirstHasNewMemoryUnderTheTarget) {
    const FakeSearch made = SearchTheFakeRoutine(3000);
    const auto& renewed = testdouble::Get().RenewedPages;
    ASSERT_EQ(renewed.size(), made.Search.Measurements - 1);
    for (const auto& [begin, bytes] : renewed) {
        EXPECT_EQ(begin, static_cast<const void*>(ConversionGuardBefore));
        EXPECT_EQ(bytes, 2 * ConversionGuardBytes + ConversionTargetBytes);
    }
    // And the target and its guard zones are marked again, as before the first.
    EXPECT_EQ(ConversionTarget[0], UnwrittenTargetByte);
    EXPECT_EQ(ConversionGuardAfter[ConversionGuardBytes - 1], GuardZoneByte);
}

TEST(SteadySearch, EachMeasurementRunsOnTheNextProcessorAndTheThreadIsLetGoAfter) {
    testdouble::Reset();
    testdouble::Get().AllowedProcessors = {0, 3, 5};
    testdouble::Get().PerformanceStep = testdouble::Get().PerformanceFrequency / 1000;
    const CycleCounters counters{nullptr, ReadFake, ReadFakeTsc, false};
    const BatchProc batch = FakeBatch;
    SteadyFigure figure{};
    SlotSearch slot{};
    const SteadySearch search = SearchSteadyFigures(&batch, 1, 5000, &figure, &slot, counters);
    EXPECT_EQ(search.Processors, 3u);
    const auto& changes = testdouble::Get().ProcessorChanges;
    ASSERT_GE(search.Measurements, 4u);
    ASSERT_EQ(changes.size(), search.Measurements + 1);
    const std::vector<std::uint32_t> order{0, 3, 5};
    std::size_t at = 0;
    while (at < order.size() && changes[0] != std::vector{order[at]}) ++at;
    ASSERT_LT(at, order.size()) << "the first on one of them";
    for (std::uint32_t m = 1; m < search.Measurements; ++m)
        EXPECT_EQ(changes[m], std::vector{order[(at + m) % order.size()]}) << m;
    EXPECT_EQ(changes.back(), order);
    EXPECT_EQ(testdouble::Get().AllowedProcessors, order);

    // Kept on one processor, it stays there.
    testdouble::Reset();
    testdouble::Get().AllowedProcessors = {2};
    testdouble::Get().PerformanceStep = testdouble::Get().PerformanceFrequency / 1000;
    EXPECT_EQ(SearchSteadyFigures(&batch, 1, 2000, &figure, &slot, counters).Processors, 0u);
    EXPECT_TRUE(testdouble::Get().ProcessorChanges.empty());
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
