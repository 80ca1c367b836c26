#include "app/CommandLine.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/SteadyFigure.h"

namespace quendle {

namespace {

struct OptionEntry {
    std::string_view Name;
    RunMode Mode;
    int Operands;              // file names that follow the option
    const char* OperandNames;  // how the refusal names them
};

constexpr std::string_view RoutineOption = "--routine";

constexpr std::array<OptionEntry, 9> Options{{
    {"--help", RunMode::Help, 0, nullptr},
    {"-h", RunMode::Help, 0, nullptr},
    {"--version", RunMode::Version, 0, nullptr},
    {"--report", RunMode::Report, 0, nullptr},
    {"--json", RunMode::Json, 0, nullptr},
    {"--compare", RunMode::Compare, 2, "two file names, OLD.json NEW.json"},
    {"--budget", RunMode::Budget, 1, "a time in milliseconds, 100 to 60000"},
    {"--probe-routine", RunMode::ProbeRoutine, 1, "PATH:SYMBOL"},
    {"--probe-library", RunMode::ProbeLibrary, 1, "PATH:SYMBOL"},
}};

// Two options that make one mode together, in either order.
struct PairEntry {
    RunMode First, Second, Together;
};

constexpr std::array<PairEntry, 2> Pairs{{
    {RunMode::Compare, RunMode::Json, RunMode::CompareJson},
    {RunMode::Json, RunMode::Budget, RunMode::Json},
}};

// A whole number of milliseconds within the budget's range; 0 for anything else.
std::uint32_t BudgetOf(const char* text) {
    std::uint32_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > SteadyBudgetMaxMs) return 0;
        value = value * 10 + static_cast<std::uint32_t>(*c - '0');
    }
    return value >= SteadyBudgetMinMs && value <= SteadyBudgetMaxMs ? value : 0;
}

std::array<char, 200> RefusalText{};

CommandLine Refuse(const char* format, const char* argument, const char* more = "") {
    std::snprintf(RefusalText.data(), RefusalText.size(), format, argument, more);
    return {RunMode::Refused, RefusalText.data(), {nullptr, nullptr}, 0, {}, 0};
}

const OptionEntry* FindOption(std::string_view name) {
    for (const OptionEntry& entry : Options)
        if (entry.Name == name) return &entry;
    return nullptr;
}

bool IsOption(std::string_view name) { return name == RoutineOption || FindOption(name) != nullptr; }

// The modes that run a pass, which routines may join.
constexpr bool TakesRoutines(RunMode mode) {
    return mode == RunMode::Interactive || mode == RunMode::Report || mode == RunMode::Json;
}

RunMode Paired(RunMode one, RunMode other) {
    for (const PairEntry& pair : Pairs)
        if ((pair.First == one && pair.Second == other) || (pair.First == other && pair.Second == one))
            return pair.Together;
    return RunMode::Refused;
}

}  // namespace

const char UsageText[] =
    "New Quendle 1.30: a bench for x86 routines that widen a byte string into a word string.\n"
    "Each routine of the table is timed four times with the time-stamp counter (cycles per\n"
    "call, the cost of an empty loop taken away) in a 90 x 40 text console.\n"
    "\n"
    "Usage: quendle [option] [--routine PATH:SYMBOL]...\n"
    "  (no option)   the interactive bench in this terminal\n"
    "  --report      one pass without a terminal; print the results as the C key copies them\n"
    "  --json        one pass without a terminal; print the results as one JSON document,\n"
    "                with each routine's steady figure and whether the machine was quiet\n"
    "  --budget MS   with --json: measure the steady figures for MS milliseconds\n"
    "                (100 to 60000); without it, measure again until every routine is\n"
    "                found quiet twice at the same figure, at most 8 times 1 s\n"
    "  --compare OLD.json NEW.json\n"
    "                compare two runs saved with --json, slot by slot: faster, slower, the\n"
    "                same, or unsure where a run was too noisy to tell; with --json as\n"
    "                well, the comparison as JSON\n"
    "  --routine PATH:SYMBOL\n"
    "                time your own routine too: SYMBOL of the shared library (or DLL) PATH,\n"
    "                as include/quendle/routine.h declares it, in the next free slot; up to\n"
    "                " USER_SLOT_COUNT_TEXT " times, with no option, --report or --json\n"
    "  --version     print the version and the build\n"
    "  -h, --help    print this text\n"
    "\n"
    "Keys of the interactive bench:\n"
    "  R  run the measurements again      C  copy the results as a [code] post\n"
    "  S  save the screen as a POP file   V  view a POP file\n"
    "  H or F1  help    I  info           E  exit with a question    Esc  exit at once\n";

const char* VersionText() {
    static std::array<char, 160> text{};
    std::snprintf(text.data(), text.size(), "New Quendle 1.30\nbuilt for %s with %s\n", QUENDLE_BUILD_TARGET,
                  QUENDLE_BUILD_COMPILER);
    return text.data();
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line{RunMode::Interactive, nullptr, {nullptr, nullptr}, 0, {}, 0};
    int routines = 0;
    for (int i = 1; i < argc; ++i) routines += argv[i] == RoutineOption;
    if (routines > UserSlotCount) {
        std::snprintf(RefusalText.data(), RefusalText.size(), "quendle: %d routines for the %d free slots of the table (see quendle --help)",
                      routines, UserSlotCount);
        return {RunMode::Refused, RefusalText.data(), {nullptr, nullptr}, 0, {}, 0};
    }
    int options = 0;
    for (int i = 1; i < argc; ++options) {
        const char* name = argv[i++];
        if (name == RoutineOption) {
            if (i >= argc || IsOption(argv[i]))
                return Refuse("quendle: '%s' takes PATH:SYMBOL, a library and the routine it exports (see quendle --help)", name);
            line.Routines[static_cast<std::size_t>(line.RoutineCount++)] = argv[i++];
            --options;
            continue;
        }
        const OptionEntry* entry = FindOption(name);
        if (entry == nullptr && name[0] == '-')
            return Refuse("quendle: unknown option '%s' (see quendle --help)", name);
        if (entry == nullptr) return Refuse("quendle: unexpected argument '%s' (see quendle --help)", name);
        const RunMode mode = options == 0   ? entry->Mode
                             : options == 1 ? Paired(line.Mode, entry->Mode)
                                            : RunMode::Refused;
        if (mode == RunMode::Refused)
            return Refuse("quendle: one option at a time, not '%s' as well (see quendle --help)", name);
        // An option where a file name belongs means the names are missing.
        for (int k = 0; k < entry->Operands; ++k, ++i) {
            if (i >= argc || IsOption(argv[i]))
                return Refuse("quendle: '%s' takes %s (see quendle --help)", name, entry->OperandNames);
            if (entry->Mode == RunMode::Budget) {
                line.SteadyMs = BudgetOf(argv[i]);
                if (line.SteadyMs == 0)
                    return Refuse("quendle: '%s' takes %s (see quendle --help)", name, entry->OperandNames);
            } else {
                line.Files[static_cast<std::size_t>(k)] = argv[i];
            }
        }
        line.Mode = mode;
    }
    if (line.Mode == RunMode::Budget) return Refuse("quendle: '%s' goes with --json (see quendle --help)", "--budget");
    if (line.RoutineCount > 0 && !TakesRoutines(line.Mode))
        return Refuse("quendle: '%s' goes with --report, --json or no option (see quendle --help)", "--routine");
    return line;
}

}  // namespace quendle
