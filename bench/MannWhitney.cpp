#include "bench/MannWhitney.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quendle {

namespace {

struct RankedSample {
    double Value;
    bool First;
};

struct RankSum {
    double FirstRanks;  // the first set's ranks, ties sharing the mean of theirs
    double TieTerm;     // the sum of t^3 - t over the groups of t equal values
};

RankSum RankBoth(const double* first, std::uint32_t firstCount, const double* second,
                 std::uint32_t secondCount) {
    std::array<RankedSample, 2 * RankTestMaxSize> pool;
    const std::uint32_t total = firstCount + secondCount;
    for (std::uint32_t i = 0; i < firstCount; ++i) pool[i] = {first[i], true};
    for (std::uint32_t i = 0; i < secondCount; ++i) pool[firstCount + i] = {second[i], false};
    std::sort(pool.begin(), pool.begin() + total,
              [](const RankedSample& a, const RankedSample& b) { return a.Value < b.Value; });
    RankSum sum{0.0, 0.0};
    for (std::uint32_t start = 0; start < total;) {
        std::uint32_t end = start + 1;
        while (end < total && pool[end].Value == pool[start].Value) ++end;
        // Ranks start + 1 .. end share their mean.
        const double rank = (start + 1 + end) / 2.0;
        for (std::uint32_t k = start; k < end; ++k)
            if (pool[k].First) sum.FirstRanks += rank;
        const double t = end - start;
        sum.TieTerm += t * t * t - t;
        start = end;
    }
    return sum;
}

// The two-sided p-value of U for sets of sizes m and n and no ties. The number of
// orderings with U = k is the coefficient of q^k in the Gaussian binomial coefficient
// [m + n choose m], built as the product over i = 1..m of (1 - q^(n+i)) / (1 - q^i).
// Doubles hold the counts, which reach C(100, 50) ~ 1e29; the small ones of the tails,
// where the verdicts are made, stay exact.
double ExactTwoSided(std::uint32_t m, std::uint32_t n, double u) {
    if (m > n) std::swap(m, n);
    std::array<double, ExactRankTestSize * ExactRankTestSize + 1> count{};
    count[0] = 1.0;
    for (std::uint32_t i = 1; i <= m; ++i) {
        // Terms above the quotient's degree i n cannot reach it: they are left out.
        const std::uint32_t top = i * n;
        for (std::uint32_t k = top; k >= n + i; --k) count[k] -= count[k - (n + i)];
        for (std::uint32_t k = i; k <= top; ++k) count[k] += count[k - i];
    }
    double lower = 0.0, upper = 0.0, all = 0.0;
    for (std::uint32_t k = 0; k <= m * n; ++k) {
        all += count[k];
        if (k <= u) lower += count[k];
        if (k >= u) upper += count[k];
    }
    return std::min(1.0, 2.0 * std::min(lower, upper) / all);
}

double NormalTwoSided(double u, double mean, std::uint32_t m, std::uint32_t n, double tieTerm) {
    const double total = m + n;
    const double variance = m * static_cast<double>(n) / 12.0 * (total + 1.0 - tieTerm / (total * (total - 1.0)));
    if (variance <= 0.0) return 1.0;  // every sample equal: nothing tells the sets apart
    // Half a step of continuity correction: U moves in steps of one half or one.
    const double z = std::max(0.0, std::fabs(u - mean) - 0.5) / std::sqrt(variance);
    return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

}  // namespace

RankTestResult MannWhitneyTest(const double* first, std::uint32_t firstCount, const double* second,
                               std::uint32_t secondCount) {
    RankTestResult result{false, false, 0.0, 0.0, 1.0};
    if (firstCount == 0 || secondCount == 0 || firstCount > RankTestMaxSize || secondCount > RankTestMaxSize)
        return result;
    const RankSum sum = RankBoth(first, firstCount, second, secondCount);
    result.Done = true;
    result.U = sum.FirstRanks - firstCount * (firstCount + 1.0) / 2.0;
    result.Mean = firstCount * static_cast<double>(secondCount) / 2.0;
    result.Exact = sum.TieTerm == 0.0 && firstCount <= ExactRankTestSize && secondCount <= ExactRankTestSize;
    result.P = result.Exact ? ExactTwoSided(firstCount, secondCount, result.U)
                            : NormalTwoSided(result.U, result.Mean, firstCount, secondCount, sum.TieTerm);
    return result;
}

}  // namespace quendle
