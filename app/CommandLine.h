// The options the program takes; without one it is the interactive bench.
#pragma once

#include <array>
#include <cstdint>

#include "bench/UserSlots.h"

namespace quendle {

enum class RunMode {
    Interactive, Help, Version, Report, Json, Compare, CompareJson, Budget, Refused, ProbeRoutine, ProbeLibrary,
    Table, TableCsv, TableJson, TableSvg, Csv, Svg,
};

// --table takes this many runs at most.
constexpr int MaxTableFiles = 64;

struct CommandLine;
// A mode's work, with the line that chose it: the exit status.
using ModeRunner = int (*)(const CommandLine& line);

struct CommandLine {
    RunMode Mode;
    const char* Refusal;               // for Refused: the line for standard error
    std::array<const char*, 2> Files;  // for the comparisons: the old run's file, the new one's;
                                       // for --svg: the chart's file
    std::uint32_t SteadyMs;            // for Json: how long the steady figures are measured; 0: search
    // --routine PATH:SYMBOL, in the order given: with no option, --report or --json.
    std::array<const char*, UserSlotCount> Routines;
    int RoutineCount;
    // --table's runs, in the order given.
    std::array<const char*, MaxTableFiles> TableFiles = {};
    int TableCount = 0;
    ModeRunner Run = nullptr;  // the option's (or the pair's) runner; null where refused
};

// The options are rows of one table (app/CommandLine.cpp): each its operands, its runner
// and its lines of --help. One option at most, with the file names it takes, except for
// the pairs that make one
// mode together (--compare with --json, --json with --budget MS, --table with --csv, --json
// or --svg FILE); anything else is refused. --table takes the names up to the next option.
// --routine may come as often as there are free slots, with a pass's mode. The hidden
// --probe-routine PATH:SYMBOL is the process that tries a routine once (Windows).
CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints, made from the option table's rows.
const char* UsageText();
// What --version prints: the program, the target it was built for and the compiler.
const char* VersionText();

}  // namespace quendle
