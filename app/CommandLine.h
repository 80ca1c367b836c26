// The options the program takes; without one it is the interactive bench.
#pragma once

#include <array>
#include <cstdint>

namespace quendle {

enum class RunMode { Interactive, Help, Version, Report, Json, Compare, CompareJson, Budget, Refused };

struct CommandLine {
    RunMode Mode;
    const char* Refusal;               // for Refused: the line for standard error
    std::array<const char*, 2> Files;  // for the comparisons: the old run's file, the new one's
    std::uint32_t SteadyMs;            // for Json: how long the steady figures are measured
};

// One option at most, with the file names it takes, except for the pairs that make one
// mode together (--compare with --json, --json with --budget MS); anything else is refused.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints.
extern const char UsageText[];
// What --version prints: the program, the target it was built for and the compiler.
const char* VersionText();

}  // namespace quendle
