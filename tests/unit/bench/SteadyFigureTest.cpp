// The steady figure over scripted batches and fake clocks: which batches count as quiet,
// the clock taken out through the add chain, when a run may call itself quiet, and how
// the rounds interleave the slots.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/SteadyFigure.h"
#include "platform/testdouble/TestDouble.h"

namespace {

using namespace quendle;

constexpr std::uint32_t Rounds = 800;
constexpr std::uint32_t Calls = 20;
constexpr std::uint64_t LeastEmpty = 300;

// One slot's rounds: per-call cost of each round in time-stamp ticks, and the chain's
// ticks in that round (the clock).
struct Script {
    std::vector<std::uint64_t> Tsc, Core, Chain, Wide, Stores;  // the probes: none unless a test adds them
    void Add(double perCall, double chainTicks = AddChainLength) {
        Tsc.push_back(static_cast<std::uint64_t>(perCall * Calls) + LeastEmpty);
        Core.push_back(static_cast<std::uint64_t>(perCall * 1.25 * Calls) + LeastEmpty);
        Chain.push_back(static_cast<std::uint64_t>(chainTicks));
    }
    SlotBatches Slot(bool core = true) const { return {Tsc.data(), core ? Core.data() : nullptr, Calls, LeastEmpty, LeastEmpty}; }
    SteadyFigure Summary(bool core = true) const {
        const SlotBatches slot = Slot(core);
        SteadyFigure figure{};
        SummariseSteadyRounds(&slot, 1, {Chain.data(), Wide.empty() ? nullptr : Wide.data(), Stores.empty() ? nullptr : Stores.data()}, static_cast<std::uint32_t>(Tsc.size()), &figure);
        return figure;
    }
};

// A small jitter that repeats: a quiet machine's batches are never all alike.
double Jitter(std::uint32_t r) { return 1.0 + 0.004 * static_cast<double>(r % 5); }

TEST(SteadyFigureSummary, AQuietRunGivesItsMedianAndSaysQuiet) {
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) script.Add(1000.0 * Jitter(r));
    const SteadyFigure figure = script.Summary();
    EXPECT_TRUE(figure.Measured);
    EXPECT_TRUE(figure.Quiet);
    EXPECT_EQ(figure.TscPerCall, 1008u);    // the median of 1000, 1004, ... 1016
    EXPECT_EQ(figure.ChainPerCall, 1008u);  // the chain ran at one add a tick
    EXPECT_EQ(figure.CorePerCall, 1260u);
    EXPECT_NEAR(figure.QuietShare, 1.0, 1e-9);
    EXPECT_NEAR(figure.Contention, 0.0, 1e-9);
    EXPECT_EQ(figure.QuietBlocks, SteadyBlocks);
    EXPECT_EQ(figure.Batches, Rounds);
    EXPECT_EQ(figure.CallsPerBatch, Calls);

    const SteadyFigure tscOnly = script.Summary(false);
    EXPECT_FALSE(tscOnly.HasCore);
    EXPECT_EQ(tscOnly.CorePerCall, 0u);
    EXPECT_EQ(tscOnly.TscPerCall, 1008u);
}

// Each case: the share of rounds that run slow (spread over the whole run unless told),
// how slow, and what the run must say.
struct NoiseCase {
    const char* Name;
    double SlowShare;
    double SlowFactor;
    bool SlowFirst;  // the quiet rounds all at the end of the run, not spread over it
    bool Quiet;
    std::uint32_t Chain;  // expected chain figure, 0: not checked
};

TEST(SteadyFigureSummary, QuietOnlyWhereEnoughQuietBatchesLieAllOverTheRun) {
    const NoiseCase cases[] = {
        {"a few slow batches", 0.1, 2.0, false, true, 1008},
        {"slow for most of the run, quiet between", 0.6, 1.8, false, true, 1008},
        {"slow nearly throughout", 0.85, 1.8, false, false, 0},
        {"quiet only in the last stretch", 0.7, 2.0, true, false, 0},
    };
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Script script;
        const auto slowRounds = static_cast<std::uint32_t>(c.SlowShare * Rounds);
        for (std::uint32_t r = 0; r < Rounds; ++r) {
            // Spread: every k-th round quiet; or all quiet rounds last.
            const bool slow = c.SlowFirst ? r < slowRounds
                                          : (r * 100 / Rounds) % 20 < static_cast<std::uint32_t>(c.SlowShare * 20);
            script.Add((slow ? 1000.0 * c.SlowFactor : 1000.0) * Jitter(r));
        }
        const SteadyFigure figure = script.Summary();
        EXPECT_EQ(figure.Quiet, c.Quiet) << "share " << figure.QuietShare << ", blocks " << figure.QuietBlocks;
        if (c.Chain != 0) {
            EXPECT_EQ(figure.ChainPerCall, c.Chain);
        }
    }
}

TEST(SteadyFigureSummary, ContendedThroughoutIsNeverQuiet) {
    // Every batch somewhere between 1.0 and 2.0 times the quiet cost, as a busy sibling
    // thread makes it: the floor is there, but few batches lie near it.
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) script.Add(1000.0 * (1.0 + static_cast<double>((r * 37) % 100) / 100.0));
    const SteadyFigure figure = script.Summary();
    EXPECT_FALSE(figure.Quiet);
    EXPECT_LT(figure.QuietShare, QuietShareNeeded);
    EXPECT_GT(figure.Contention, 0.3);
}

TEST(SteadyFigureSummary, AClockThatChangesSpeedIsTakenOutByTheChain) {
    // Half the run at a clock 20 % slower: the routine and the chain both take 20 % more
    // ticks. In time-stamp ticks the halves differ; in chain cycles they agree.
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const double clock = r < Rounds / 2 ? 1.0 : 1.2;
        script.Add(1000.0 * clock * Jitter(r), AddChainLength * clock);
    }
    const SteadyFigure figure = script.Summary();
    EXPECT_TRUE(figure.Quiet);
    EXPECT_EQ(figure.ChainPerCall, 1008u);
    EXPECT_NEAR(figure.Uncertainty, 0.0, 0.003);
    EXPECT_NEAR(figure.Contention, 0.0, 0.003);
}

TEST(SteadyFigureSummary, AClockThatSwitchesEveryTwentyRoundsIsFollowedRoundByRound) {
    // The clock between two speeds every 20 rounds: a clock read from the rounds on one
    // side only would lag each switch by half its window.
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const double clock = (r / 20) % 2 == 0 ? 1.0 : 1.25;
        script.Add(1000.0 * clock * Jitter(r), AddChainLength * clock);
    }
    const SteadyFigure figure = script.Summary();
    EXPECT_TRUE(figure.Quiet);
    EXPECT_EQ(figure.ChainPerCall, 1008u);
    EXPECT_NEAR(figure.Contention, 0.0, 0.003);
}

TEST(SteadyFigureSummary, ASiblingThatSlowsTheChainNeverMakesAFigureTooLow) {
    // A sibling busy on the integer units in stretches of 150 rounds: there the chain takes
    // 15 % longer, the wide adds (against that chain) 50 % more, and the routine, bound
    // elsewhere, only 2 % more. Read by the slowed chain, those batches would look 11 %
    // cheaper than the routine ever is and become its floor.
    struct Case {
        const char* Name;
        bool Throughout;  // the sibling never rests; its chain is fast in one round of 50
        bool Quiet;
    };
    const Case cases[] = {
        {"in stretches", false, true},
        {"all through the run", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Script script;
        for (std::uint32_t r = 0; r < Rounds; ++r) {
            const bool busy = c.Throughout || (r % 400 >= 100 && r % 400 < 250);
            const double chain = busy && !(c.Throughout && r % 50 == 0) ? 1.15 : 1.0;
            script.Add(1000.0 * (busy ? 1.02 : 1.0) * Jitter(r), AddChainLength * chain);
            script.Wide.push_back(static_cast<std::uint64_t>(1850.0 * chain * (busy ? 1.5 : 1.0)));
        }
        const SteadyFigure figure = script.Summary();
        EXPECT_EQ(figure.Quiet, c.Quiet);
        EXPECT_GE(figure.ChainPerCall, 500u) << "1000 ticks a call, two ticks a cycle";
        EXPECT_LE(figure.ChainPerCall, c.Quiet ? 1008u : 1040u);
    }
}

TEST(SteadyFigureSummary, OneDisturbedChainDoesNotMoveItsRound) {
    // A chain lengthened tenfold (the process preempted in it) would make its round's
    // batch look ten times cheaper and become the floor.
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) script.Add(1000.0 * Jitter(r), r % 50 == 7 ? 10.0 * AddChainLength : AddChainLength);
    const SteadyFigure figure = script.Summary();
    EXPECT_TRUE(figure.Quiet);
    EXPECT_EQ(figure.ChainPerCall, 1008u);
}

TEST(SteadyFigureSummary, UncertaintyIsHalfTheSpreadOfTheStretches) {
    // The first half of the run 1000, the second 1020 (within the quiet band).
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) script.Add(r < Rounds / 2 ? 1000.0 : 1020.0);
    const SteadyFigure figure = script.Summary();
    EXPECT_TRUE(figure.Quiet);
    EXPECT_DOUBLE_EQ(figure.BlockChain[0], 1000.0);
    EXPECT_DOUBLE_EQ(figure.BlockChain[SteadyBlocks - 1], 1020.0);
    EXPECT_NEAR(figure.Uncertainty, 10.0 / figure.ChainPerCall, 1e-3);
}

TEST(SteadyFigureSummary, ASlotSlowedEvenlyIsNotQuietWhileTheOthersShowTheNeighbour) {
    // A busy neighbour all through the run: two routines vary from batch to batch, the
    // third runs evenly at 1.7 times its quiet cost and alone would look steady.
    Script a, b, even;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const double slow = 1.4 + 0.6 * static_cast<double>((r * 37) % 100) / 100.0;
        a.Add(1000.0 * (r % 25 == 0 ? 1.0 : slow) * Jitter(r));
        b.Add(500.0 * (r % 25 == 0 ? 1.0 : slow) * Jitter(r));
        even.Add(1700.0 * Jitter(r));
    }
    EXPECT_TRUE(even.Summary().Quiet) << "alone, the even slot cannot tell";
    const SlotBatches slots[] = {a.Slot(), b.Slot(), even.Slot()};
    SteadyFigure figures[3]{};
    SummariseSteadyRounds(slots, 3, {a.Chain.data(), nullptr, nullptr}, Rounds, figures);
    for (const SteadyFigure& figure : figures) EXPECT_FALSE(figure.Quiet);

    // Where the neighbour rests for half the run, all three find their quiet speed.
    Script c, d, e;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const double slow = r % 2 == 0 ? 1.0 : 1.4 + 0.6 * static_cast<double>((r * 37) % 100) / 100.0;
        c.Add(1000.0 * slow * Jitter(r));
        d.Add(500.0 * slow * Jitter(r));
        e.Add(1700.0 * (r % 2 == 0 ? 1.0 : 1.7) * Jitter(r));
    }
    const SlotBatches resting[] = {c.Slot(), d.Slot(), e.Slot()};
    SummariseSteadyRounds(resting, 3, {c.Chain.data(), nullptr, nullptr}, Rounds, figures);
    const std::uint32_t expected[] = {1008, 504, 1714};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(figures[i].Quiet) << i;
        EXPECT_EQ(figures[i].ChainPerCall, expected[i]) << i;
    }
}

TEST(SteadyFigureSummary, TheWideAddsTellAQuietCoreFromASharedOne) {
    // One routine, slowed evenly to 1.9 times its cost wherever a sibling thread shares
    // the core: alone it would look steady. The wide adds, 1800 cycles on a core of its
    // own, take 2600 beside the sibling.
    struct Case {
        const char* Name;
        std::uint32_t QuietEvery;  // the sibling rests in every n-th round; 0: never
        bool Quiet;
        std::uint32_t Chain;
    };
    const Case cases[] = {
        {"the sibling rests half the time", 2, true, 1008},
        {"the sibling rests in one round of twenty", 20, false, 0},
        {"the sibling never rests", 0, false, 0},  // the wide adds' floor is over the most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Script script;
        for (std::uint32_t r = 0; r < Rounds; ++r) {
            const bool shared = c.QuietEvery == 0 || r % c.QuietEvery != 0;
            script.Add((shared ? 1900.0 : 1000.0) * Jitter(r));
            script.Wide.push_back(shared ? 2600 : 1800);
        }
        const SteadyFigure figure = script.Summary();
        EXPECT_EQ(figure.Quiet, c.Quiet);
        if (c.Chain != 0) {
            EXPECT_EQ(figure.ChainPerCall, c.Chain);
        }
    }
}

TEST(SteadyFigureSummary, WideAddsAFewPercentOverTheirFloorAreASharedCore) {
    // Every routine at its floor all through the run, so the slots alone see nothing; the
    // wide adds 10 to 35 % over their floor in four rounds of five.
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        script.Add(1000.0 * Jitter(r));
        const double over = r % 5 == 0 ? 1.0 : 1.1 + 0.25 * static_cast<double>(r % 7) / 6.0;
        script.Wide.push_back(static_cast<std::uint64_t>(1850.0 * over));
    }
    const SteadyFigure figure = script.Summary();
    EXPECT_FALSE(figure.Quiet) << "quiet share " << figure.QuietShare;
    EXPECT_NEAR(figure.QuietShare, 0.2, 0.01);
}

TEST(SteadyFigureSummary, StoresSlowerThanOneACycleAllThroughTheRunAreASharedCore) {
    // A sibling that stores all the time: every batch evenly 2.1 times dearer, the stores
    // two chain cycles each in every round, so their floor too is the shared core's. The
    // chain runs at one add a tick here.
    struct Case {
        const char* Name;
        double StoreCycles;
        bool Quiet;
    };
    const Case cases[] = {
        {"one store a cycle", 1.0, true},
        {"a core that stores two a cycle", 0.5, true},
        {"two cycles a store", 2.0, false},
        {"just over the most", 1.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Script script;
        for (std::uint32_t r = 0; r < Rounds; ++r) {
            script.Add(2100.0 * Jitter(r));
            script.Stores.push_back(static_cast<std::uint64_t>(c.StoreCycles * StoreProbeLength));
        }
        EXPECT_EQ(script.Summary().Quiet, c.Quiet);
    }
}

TEST(SteadyFigureSummary, TheLoadStoreStepsGiveTheirFloorAndJudgeNoRound) {
    // Twice as dear in every other round, 7300 chain cycles in the rest and 7250 in one
    // round of eighty: the floor is their 2nd percentile in chain cycles (the chain runs at
    // two ticks an add here), and no round is less quiet for them. In one round of a
    // hundred the clock was misread, the slot and the steps 17 % cheaper than they can be:
    // those are not their fastest, nor clean rounds that the slot would follow.
    Script script;
    std::vector<std::uint64_t> loadStores;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const bool misread = r % 100 == 3;
        script.Add(misread ? 830.0 : 1000.0 * Jitter(r), 2.0 * AddChainLength);
        loadStores.push_back(misread ? 2 * 6000 : r % 2 == 1 ? 2 * 14600 : r % 80 == 0 ? 2 * 7250 : 2 * 7300);
    }
    const SlotBatches slot = script.Slot();
    SteadyFigure figure{};
    const SteadyRounds run = SummariseSteadyRounds(&slot, 1, {script.Chain.data(), nullptr, nullptr, loadStores.data()},
                                                   Rounds, &figure);
    EXPECT_DOUBLE_EQ(run.LoadStores, 7250.0);
    EXPECT_DOUBLE_EQ(run.LoadStoresBest, 7250.0);
    EXPECT_EQ(run.CleanRounds, Rounds / 2) << "the rounds at 7300 and 7250, within their band";
    EXPECT_TRUE(figure.Quiet);
    EXPECT_FALSE(figure.FollowsLoadStores);
    EXPECT_GE(figure.ChainPerCall, 500u) << "1000 ticks a call, two ticks a cycle";
    EXPECT_EQ(SummariseSteadyRounds(&slot, 1, {script.Chain.data(), nullptr, nullptr}, Rounds, &figure).LoadStores, 0.0)
        << "not timed";
}

TEST(SteadyFigureSummary, ASlotThatRanFasterWhereTheLoadStoreStepsDidFollowsThem) {
    // A sibling that takes a share of what the core issues, and pauses in one round of a
    // hundred: there the load-store steps run at 7300 instead of 7900, and the narrow
    // routine at 1000 instead of 1060. Its floor is the paused rounds'; a store-bound
    // routine beside it reads the same in all rounds and follows nothing.
    std::vector<Script> scripts(2);
    std::vector<std::uint64_t> loadStores;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const bool paused = r % 100 == 7;
        scripts[0].Add((paused ? 1000.0 : 1060.0) * Jitter(r));
        scripts[1].Add(500.0 * Jitter(r));
        loadStores.push_back(paused ? 7300 : 7900);
    }
    const std::array<SlotBatches, 2> slots{scripts[0].Slot(), scripts[1].Slot()};
    std::array<SteadyFigure, 2> figures{};
    const SteadyRounds run = SummariseSteadyRounds(
        slots.data(), 2, {scripts[0].Chain.data(), nullptr, nullptr, loadStores.data()}, Rounds, figures.data());
    EXPECT_DOUBLE_EQ(run.LoadStoresBest, 7300.0);
    EXPECT_DOUBLE_EQ(run.LoadStores, 7900.0);
    EXPECT_EQ(run.CleanRounds, Rounds / 100) << "the paused rounds";
    EXPECT_TRUE(figures[0].FollowsLoadStores);
    EXPECT_FALSE(figures[0].Quiet) << "a paused round in a hundred is too few";
    EXPECT_LT(figures[0].ChainPerCall, 1030u) << "never the sibling's step";
    EXPECT_FALSE(figures[1].FollowsLoadStores);
    EXPECT_TRUE(figures[1].Quiet);
}

TEST(SteadyFigureSummary, WithoutAQuietRoundTheFloorGivesAnEstimateMarkedNotQuiet) {
    // The routine ran fast only in rounds where the wide adds saw the core shared, and
    // slow where they did not: no round is quiet by both signs.
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const bool wideLow = r % 10 == 0;
        script.Add((wideLow ? 1900.0 : 1000.0) * Jitter(r));
        script.Wide.push_back(wideLow ? 1800 : 2600);
    }
    const SteadyFigure figure = script.Summary();
    EXPECT_TRUE(figure.Measured);
    EXPECT_FALSE(figure.Quiet);
    EXPECT_EQ(figure.QuietShare, 0.0);
    EXPECT_EQ(figure.ChainPerCall, 1008u);
    EXPECT_EQ(figure.TscPerCall, 1008u);
}

TEST(SteadyFigureSummary, CoreUncertaintyFromTheCoreFigures) {
    // The chain wobbles by 2 % between stretches, the core counter does not.
    Script script;
    for (std::uint32_t r = 0; r < Rounds; ++r) {
        const double wobble = (r * SteadyBlocks / Rounds) % 2 == 0 ? 1.0 : 1.02;
        script.Add(1000.0, AddChainLength * wobble);
    }
    const SteadyFigure figure = script.Summary();
    EXPECT_TRUE(figure.Quiet);
    EXPECT_NEAR(figure.Uncertainty, 0.01, 0.002);
    EXPECT_NEAR(figure.CoreUncertainty, 0.0, 1e-9);
    EXPECT_EQ(script.Summary(false).CoreUncertainty, 0.0);
}

TEST(SteadyFigureSummary, NothingTimedIsNotMeasured) {
    const SlotBatches slot{nullptr, nullptr, Calls, 0, 0};
    SteadyFigure figure{};
    SummariseSteadyRounds(&slot, 1, {nullptr, nullptr, nullptr}, 0, &figure);
    EXPECT_FALSE(figure.Measured);
    EXPECT_FALSE(figure.Quiet);
    EXPECT_EQ(figure.TscPerCall, 0u);
}

// ---- The rounds over fake clocks ----

// A batch of the fake routine n costs Cost[n] ticks a call; the clocks move only by it.
struct FakeMachine {
    std::uint64_t Tsc = 1000000, Pending = 0;
    std::vector<int> Order;  // which fake batch ran, in order
};
FakeMachine Machine;
constexpr std::uint64_t Cost[] = {500, 2000};

CounterReading ReadFake(const void*) {
    Machine.Tsc += Machine.Pending;
    Machine.Pending = 0;
    return {Machine.Tsc, 2 * Machine.Tsc};
}
std::uint64_t ReadFakeTsc(const void*) { return ReadFake(nullptr).Tsc; }

template <int N>
void FakeBatch(std::uint32_t calls) {
    Machine.Pending += calls * Cost[N];
    Machine.Order.push_back(N);
}

TEST(SteadyFigureRounds, EverySlotInEveryRoundEachStartingInTurn) {
    testdouble::Reset();
    Machine = {};
    const CycleCounters counters{nullptr, ReadFake, ReadFakeTsc, true};
    const BatchProc batches[] = {FakeBatch<0>, FakeBatch<1>};
    SteadyFigure figures[2]{};
    MeasureSteadyFigures(batches, 2, 50, figures, counters);

    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE("batch " + std::to_string(n));
        EXPECT_TRUE(figures[n].Measured);
        EXPECT_TRUE(figures[n].Quiet);
        EXPECT_EQ(figures[n].TscPerCall, Cost[n]);
        EXPECT_EQ(figures[n].CorePerCall, 2 * Cost[n]);
        EXPECT_EQ(figures[n].CallsPerBatch, SteadyBatchTicks / Cost[n]);  // 80 and 20
        EXPECT_GT(figures[n].Batches, 0u);
    }
    EXPECT_EQ(figures[0].Batches, figures[1].Batches);
    // Eight calibration calls each, then the rounds: 0 1, 1 0, 0 1, ...
    ASSERT_GE(Machine.Order.size(), 16u + 4u);
    const std::vector<int> rounds(Machine.Order.begin() + 16, Machine.Order.begin() + 20);
    EXPECT_EQ(rounds, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(Machine.Order.size(), 16u + 2u * figures[0].Batches);
    EXPECT_EQ(testdouble::Get().PriorityChanges,
              (std::vector<std::uint32_t>{platform::HIGH_PRIORITY_CLASS, platform::NORMAL_PRIORITY_CLASS}));
}

TEST(SteadyFigureRounds, TheBudgetEndsTheRounds) {
    // The double's performance counter moves 1 ms a query: a 50 ms budget is spent after
    // about 50 checks, one every 16 rounds.
    testdouble::Reset();
    testdouble::Get().PerformanceStep = testdouble::Get().PerformanceFrequency / 1000;
    Machine = {};
    const CycleCounters counters{nullptr, ReadFake, ReadFakeTsc, false};
    const BatchProc batch = FakeBatch<0>;
    SteadyFigure figure{};
    MeasureSteadyFigures(&batch, 1, 50, &figure, counters);
    EXPECT_GE(figure.Batches, 16u * 45u);
    EXPECT_LE(figure.Batches, 16u * 55u);
    EXPECT_FALSE(figure.HasCore);
}

}  // namespace
