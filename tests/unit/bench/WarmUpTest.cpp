// The warm-up over a scripted chain: it ends once the clock holds still, and is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/WarmUp.h"
#include "platform/testdouble/TestDouble.h"

namespace {

using namespace quendle;

CounterReading ReadNothing(const void*) { return {0, 0}; }

// The chain's ticks per step follow a script; each step times WarmUpChainsPerStep chains.
std::vector<std::uint64_t> ChainSteps;
std::uint64_t ChainReads = 0, ChainClock = 0;
std::uint64_t ReadScriptedChain(const void*) {
    const std::uint64_t read = ChainReads++;
    const std::uint64_t step = read / (2 * WarmUpChainsPerStep);
    if (read % 2 == 1) ChainClock += ChainSteps[std::min<std::size_t>(step, ChainSteps.size() - 1)];
    return ChainClock;
}

TEST(WarmUp, EndsOnceTheClockHoldsStillAndIsBounded) {
    struct Case {
        const char* Name;
        std::vector<std::uint64_t> Steps;  // the last one repeats
        bool Settled;
        std::uint32_t StepsTaken;
    };
    std::vector<std::uint64_t> wobbling;
    for (int i = 0; i < 200; ++i) wobbling.push_back(i % 2 == 0 ? 10000 : 10300);
    const Case cases[] = {
        {"steady from the start", {10000}, true, WarmUpLeastSteps},
        {"a clock that comes up to speed", {20000, 20000, 16000, 14000, 12000, 11000, 10500, 10000}, true, 7 + WarmUpSteadySteps},
        {"within 1 %", {10000, 10090, 10000, 10090}, true, WarmUpLeastSteps},
        {"a clock that never settles", wobbling, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testdouble::Reset();
        testdouble::Get().PerformanceStep = 0;  // the step count alone bounds it here
        ChainSteps = c.Steps;
        ChainReads = 0;
        const CycleCounters counters{nullptr, ReadNothing, ReadScriptedChain, false};
        const WarmUpResult result = WarmUpProcessor(counters, 40);
        EXPECT_EQ(result.Settled, c.Settled);
        EXPECT_EQ(result.Steps, c.StepsTaken);
    }
}

TEST(WarmUp, TheClockBoundsItToo) {
    testdouble::Reset();
    testdouble::Get().PerformanceStep = testdouble::Get().PerformanceFrequency / 100;  // 10 ms a query
    ChainSteps = {10000, 10300};
    ChainReads = 0;
    const CycleCounters counters{nullptr, ReadNothing, ReadScriptedChain, false};
    const WarmUpResult result = WarmUpProcessor(counters, 50);
    EXPECT_FALSE(result.Settled);
    EXPECT_EQ(result.Steps, 5u);  // 10, 20, ... 50 ms after the start
}

}  // namespace
