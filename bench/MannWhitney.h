// The Mann-Whitney U test (Wilcoxon rank-sum test): do two sets of samples come from the
// same distribution, or does one tend to lie above the other? It asks nothing of the
// shape of the noise, which for cycle counts has a long tail on the slow side.
#pragma once

#include <cstdint>

namespace quendle {

// Sizes up to this one on both sides, without ties, get the exact p-value from the
// distribution of U; larger sets, or any ties, the normal approximation with tie and
// continuity correction. 50 is the number of samples a run keeps per slot; the exact
// table for 50 and 50 has 2501 entries and costs about 125 000 additions, and there the
// approximation is already within 0.0005 of the exact p-value for p between 0.01 and 0.1
// (0.0003 at 0.05), so going further would change no verdict.
constexpr std::uint32_t ExactRankTestSize = 50;
// The most samples one side may have: the ranking works in a fixed buffer.
constexpr std::uint32_t RankTestMaxSize = 1000;

struct RankTestResult {
    bool Done;     // false: a side was empty or held more than RankTestMaxSize samples
    bool Exact;    // the p-value comes from the exact distribution
    double U;      // for the first set: pairs where it is the larger, ties counting a half
    double Mean;   // U's mean when both come from one distribution: first * second / 2
    double P;      // two-sided
};

// U < Mean: the first set tends to lie below the second.
RankTestResult MannWhitneyTest(const double* first, std::uint32_t firstCount, const double* second,
                               std::uint32_t secondCount);

}  // namespace quendle
