// The options the program takes; without one it is the interactive bench.
#pragma once

#include <array>
#include <cstdint>

#include "bench/UserSlots.h"

namespace quendle {

enum class RunMode { Interactive, Help, Version, Report, Json, Compare, CompareJson, Budget, Refused, ProbeRoutine, ProbeLibrary };

struct CommandLine {
    RunMode Mode;
    const char* Refusal;               // for Refused: the line for standard error
    std::array<const char*, 2> Files;  // for the comparisons: the old run's file, the new one's
    std::uint32_t SteadyMs;            // for Json: how long the steady figures are measured; 0: search
    // --routine PATH:SYMBOL, in the order given: with no option, --report or --json.
    std::array<const char*, UserSlotCount> Routines;
    int RoutineCount;
};

// One option at most, with the file names it takes, except for the pairs that make one
// mode together (--compare with --json, --json with --budget MS); anything else is refused.
// --routine may come as often as there are free slots, with a pass's mode. The hidden
// --probe-routine PATH:SYMBOL is the process that tries a routine once (Windows).
CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints.
extern const char UsageText[];
// What --version prints: the program, the target it was built for and the compiler.
const char* VersionText();

}  // namespace quendle
