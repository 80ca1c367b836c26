// The U test against values worked out by hand or by enumerating every ordering of the
// pooled samples (the expected p-values below come from that enumeration, not from the
// code under test).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/MannWhitney.h"

namespace {

using quendle::MannWhitneyTest;
using quendle::RankTestResult;

RankTestResult Ranked(const std::vector<double>& first, const std::vector<double>& second) {
    return MannWhitneyTest(first.data(), static_cast<std::uint32_t>(first.size()), second.data(),
                           static_cast<std::uint32_t>(second.size()));
}

double Binomial(int n, int k) {
    double c = 1.0;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

TEST(MannWhitney, TextbookAndEnumeratedCases) {
    struct Case {
        const char* Name;
        std::vector<double> First, Second;
        double U, P;
        bool Exact;
    };
    const Case cases[] = {
        {"4 below 4", {1, 2, 3, 4}, {5, 6, 7, 8}, 0, 0.0285714, true},
        {"4 above 4", {15, 16, 17, 18}, {1, 2, 3, 4}, 16, 0.0285714, true},
        {"4 and 4, one pair crossed", {1, 2, 3, 5}, {4, 6, 7, 8}, 1, 0.0571429, true},
        {"3 below 3", {1, 2, 3}, {4, 5, 6}, 0, 0.1, true},
        {"5 below 3", {0.1, 0.2, 0.3, 0.4, 0.5}, {1, 2, 3}, 0, 0.0357143, true},
        {"1 and 1", {2}, {1}, 1, 1.0, true},
        // Hollander and Wolfe's permeability data: W = 35, one-sided p = 0.1272.
        {"10 and 5", {0.80, 0.83, 1.89, 1.04, 1.45, 1.38, 1.91, 1.64, 0.73, 1.46}, {1.15, 0.88, 0.90, 0.74, 1.21},
         35, 0.2544123, true},
        {"7 and 9 interleaved", {1.1, 2.5, 3.2, 4.8, 6.0, 7.7, 9.1}, {0.5, 2.0, 3.9, 5.5, 6.6, 8.0, 8.8, 9.9, 10.5},
         24, 0.4697552, true},
        {"12 inside 8", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {1, 2, 15, 16, 17, 18, 19, 20}, 24, 0.0690958,
         true},
        // With ties: the normal approximation, its variance being the enumerated variance of U.
        {"ties 6 and 5", {1, 2, 2, 3, 3, 3}, {2, 3, 4, 4, 5}, 5.5, 0.088714, false},
        {"ties 4 and 4", {1, 1, 2, 2}, {2, 2, 3, 3}, 2, 0.086359, false},
        {"ties 4 and 5", {1, 2, 3, 3}, {3, 3, 4, 5, 6}, 2, 0.055009, false},
        {"one value apart", {5, 5, 5}, {5, 5, 5, 6}, 4.5, 0.563703, false},
        {"identical", {7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}, 12.5, 1.0, false},
    };
    for (const Case& c : cases) {
        const RankTestResult result = Ranked(c.First, c.Second);
        ASSERT_TRUE(result.Done) << c.Name;
        EXPECT_EQ(result.U, c.U) << c.Name;
        EXPECT_EQ(result.Mean, c.First.size() * c.Second.size() / 2.0) << c.Name;
        EXPECT_NEAR(result.P, c.P, 5e-7) << c.Name;
        EXPECT_EQ(result.Exact, c.Exact) << c.Name;
        // The test is two-sided: swapping the sets mirrors U and keeps p.
        const RankTestResult swapped = Ranked(c.Second, c.First);
        EXPECT_EQ(swapped.U, c.First.size() * c.Second.size() - c.U) << c.Name;
        EXPECT_NEAR(swapped.P, result.P, 1e-12) << c.Name;
    }
}

TEST(MannWhitney, FullySeparatedSetsOfEverySizeUpToTheExactLimit) {
    // Of the C(m + n, m) orderings, one puts the first set wholly below: p = 2 / C(m + n, m).
    for (int m = 1; m <= 50; ++m) {
        for (int n = 1; n <= 50; ++n) {
            std::vector<double> low, high;
            for (int i = 0; i < m; ++i) low.push_back(i * 0.5);
            for (int i = 0; i < n; ++i) high.push_back(100.0 + i);
            const RankTestResult result = Ranked(low, high);
            const double expected = std::min(1.0, 2.0 / Binomial(m + n, m));
            ASSERT_TRUE(result.Exact) << m << " and " << n;
            EXPECT_EQ(result.U, 0.0) << m << " and " << n;
            EXPECT_NEAR(result.P / expected, 1.0, 1e-9) << m << " and " << n;
        }
    }
}

TEST(MannWhitney, IdenticalSetsOfEverySizeAreNeverApart) {
    for (int n = 1; n <= 50; ++n) {
        const std::vector<double> same(static_cast<std::size_t>(n), 1289.5);
        const RankTestResult result = Ranked(same, same);
        EXPECT_EQ(result.U, n * n / 2.0) << n;
        EXPECT_EQ(result.P, 1.0) << n;
        // Distinct values in the same order on both sides: as even as sets can be.
        std::vector<double> first, second;
        for (int i = 0; i < n; ++i) {
            first.push_back(2.0 * i);
            second.push_back(2.0 * i + 1.0);
        }
        EXPECT_GT(Ranked(first, second).P, 0.65) << n;
    }
}

TEST(MannWhitney, AboveTheExactLimitTheApproximationStaysClose) {
    // 51 and 51 with the first set shifted up by 5 and 6 places; the exact p-values are
    // from the enumerated distribution of U.
    struct Case {
        int Shift;
        double ExactP;
    };
    for (const Case c : {Case{5, 0.076071}, Case{6, 0.037633}}) {
        std::vector<double> first, second;
        for (int i = 0; i < 51; ++i) {
            first.push_back(i + c.Shift + 0.5);
            second.push_back(i);
        }
        const RankTestResult result = Ranked(first, second);
        EXPECT_FALSE(result.Exact) << c.Shift;
        EXPECT_NEAR(result.P, c.ExactP, 5e-4) << c.Shift;
    }
}

TEST(MannWhitney, EmptyOrOversizedSetsAreNotTested) {
    const std::vector<double> one{1.0};
    const std::vector<double> none;
    const std::vector<double> most(quendle::RankTestMaxSize, 2.0);
    const std::vector<double> tooMany(quendle::RankTestMaxSize + 1, 2.0);
    EXPECT_FALSE(Ranked(none, one).Done);
    EXPECT_FALSE(Ranked(one, none).Done);
    EXPECT_FALSE(Ranked(tooMany, one).Done);
    EXPECT_FALSE(Ranked(one, tooMany).Done);
    EXPECT_TRUE(Ranked(most, most).Done);
    EXPECT_EQ(Ranked(most, most).P, 1.0);
}

}  // namespace
