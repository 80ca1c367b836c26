/*
 * Turns the arguments into one CommandLine that carries the chosen mode, its operands and the
 * function that does its work. Everything about an option sits in its row of Options, which drives
 * parsing, the wording of refusals and the help text alike; Pairs adds the combinations of two
 * options. ParseCommandLine walks the arguments once, checks each against these tables and leaves
 * a runner in Run, or returns a refusal whose text lies in a shared static buffer. Nothing is run
 * here: the caller invokes Run with the finished line.
 */
#include "app/CommandLine.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/Batch.h"
#include "app/Compare.h"
#include "app/Driver.h"
#include "app/Routines.h"
#include "app/Table.h"
#include "bench/SteadyFigure.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

// Reads an option's operand into the line; false where it is none of the option's.
using OperandReader = bool (*)(const char* operand, CommandLine& line);

// One option: what it takes, what it runs, and how --help shows it.
struct OptionEntry {
    std::string_view Name;
    // The mode that the option sets when it stands alone. Several rows may share one, and RowOf
    // then finds the first. The --routine row's mode has no effect, because the parser handles
    // that option before it looks at modes.
    RunMode Mode;
    int Operands;              // names that follow the option; ManyOperands: up to the next option
    const char* OperandNames;  // how the refusal names them
    ModeRunner Run;            // null: only beside the option GoesWith names, in a pair below
    const char* GoesWith;
    OperandReader Read;        // null: the operands are file names (Files, or the table's runs)
    const char* Usage;         // as --help names it; null: not shown there
    const char* Help;          // its lines in --help
};

// Named because the parser compares against it as well as the table: --routine may be repeated and
// does not count as the one option allowed.
constexpr std::string_view RoutineOption = "--routine";
// Negative, so the loop that reads a fixed number of operands does not run for such an option.
constexpr int ManyOperands = -1;

// A whole number of milliseconds within the budget's range; 0 for anything else.
std::uint32_t BudgetOf(const char* text) {
    // The range is tested before each multiplication, so the value cannot overflow however many
    // digits follow: with a maximum of 60000 it reaches 600009 at most, and the next digit is
    // refused. An empty text leaves 0, which is below the minimum.
    std::uint32_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > SteadyBudgetMaxMs) return 0;
        value = value * 10 + static_cast<std::uint32_t>(*c - '0');
    }
    return value >= SteadyBudgetMinMs && value <= SteadyBudgetMaxMs ? value : 0;
}

// 0 can serve as the mark of failure because it lies outside the accepted range; in a line that is
// not refused it means that no budget was given.
bool ReadBudget(const char* operand, CommandLine& line) {
    line.SteadyMs = BudgetOf(operand);
    return line.SteadyMs != 0;
}

// The runners: each mode's work, given the line that chose it.
int RunInteractive(const CommandLine&) { platform::RunConsoleProgram(RunProgram); }
int RunHelp(const CommandLine&) { return WriteStandardOutput(UsageText()) ? 0 : 1; }
int RunVersion(const CommandLine&) { return WriteStandardOutput(VersionText()) ? 0 : 1; }
int RunReport(const CommandLine&) { return RunBatch(BatchFormat::Report); }
// Serves --json alone and together with --budget. SteadyMs is still 0 without a budget, which asks
// for the search.
int RunJson(const CommandLine& line) { return RunBatch(BatchFormat::Json, line.SteadyMs); }
// Both names are present by now: the parser refuses --compare with fewer than two operands.
int RunCompareText(const CommandLine& line) { return RunCompare(line.Files[0], line.Files[1], CompareFormat::Text); }
int RunCompareJson(const CommandLine& line) { return RunCompare(line.Files[0], line.Files[1], CompareFormat::Json); }
// TableCount is the number of runs given, which may exceed the MaxTableFiles names that the array
// holds, so the callee must not index the names by that count alone.
int RunTable(const CommandLine& line, TableFormat format, const char* chart) {
    return RunTableCommand(line.TableFiles.data(), line.TableCount, format, chart);
}
int RunTableText(const CommandLine& line) { return RunTable(line, TableFormat::Text, nullptr); }
int RunTableCsv(const CommandLine& line) { return RunTable(line, TableFormat::Csv, nullptr); }
int RunTableJson(const CommandLine& line) { return RunTable(line, TableFormat::Json, nullptr); }
// Files[0] is the chart to write here, not a run to read; the runs are in TableFiles.
int RunTableSvg(const CommandLine& line) { return RunTable(line, TableFormat::Svg, line.Files[0]); }
int RunProbedRoutine(const CommandLine& line) { return RunRoutineProbe(line.Files[0]); }
int RunProbedLibrary(const CommandLine& line) { return RunLibraryProbe(line.Files[0]); }

// In the order --help shows them. The first row is no option at all.
constexpr std::array<OptionEntry, 14> Options{{
    {"", RunMode::Interactive, 0, nullptr, RunInteractive, nullptr, nullptr, "(no option)",
     "the interactive bench in this terminal"},
    {"--report", RunMode::Report, 0, nullptr, RunReport, nullptr, nullptr, "--report",
     "one pass without a terminal; print the results as the C key copies them"},
    {"--json", RunMode::Json, 0, nullptr, RunJson, nullptr, nullptr, "--json",
     "one pass without a terminal; print the results as one JSON document,\n"
     "with each routine's steady figure and whether the machine was quiet"},
    {"--budget", RunMode::Budget, 1, "a time in milliseconds, 100 to 60000", nullptr, "--json", ReadBudget, "--budget MS",
     "with --json: measure the steady figures for MS milliseconds\n"
     "(100 to 60000); without it, measure again until every routine is\n"
     "found quiet twice at the same figure, at most 8 times 1 s"},
    {"--compare", RunMode::Compare, 2, "two file names, OLD.json NEW.json", RunCompareText, nullptr, nullptr,
     "--compare OLD.json NEW.json",
     "compare two runs saved with --json, slot by slot: faster, slower, the\n"
     "same, or unsure where a run was too noisy to tell; with --json as\n"
     "well, the comparison as JSON"},
    {"--table", RunMode::Table, ManyOperands, nullptr, RunTableText, nullptr, nullptr, "--table RUN.json RUN.json...",
     "2 to 64 runs saved with --json side by side: a row a run, a column\n"
     "a routine, and each routine's fastest run; with --csv or --json as\n"
     "well, the table as CSV or JSON; with --svg FILE, a bar chart in FILE"},
    {"--csv", RunMode::Csv, 0, nullptr, nullptr, "--table", nullptr, nullptr, nullptr},
    {"--svg", RunMode::Svg, 1, "a file name for the chart, FILE.svg", nullptr, "--table", nullptr, nullptr, nullptr},
    {RoutineOption, RunMode::Interactive, 1, "PATH:SYMBOL, a library and the routine it exports", nullptr, nullptr,
     nullptr, "--routine PATH:SYMBOL",
     "time your own routine too: SYMBOL of the shared library (or DLL) PATH,\n"
     "as include/quendle/routine.h declares it, in the next free slot; up to\n"
     USER_SLOT_COUNT_TEXT " times, with no option, --report or --json"},
    {"--version", RunMode::Version, 0, nullptr, RunVersion, nullptr, nullptr, "--version", "print the version and the build"},
    {"-h", RunMode::Help, 0, nullptr, RunHelp, nullptr, nullptr, "-h, --help", "print this text"},
    {"--help", RunMode::Help, 0, nullptr, RunHelp, nullptr, nullptr, nullptr, nullptr},
    // The processes a probe starts on Windows (app/Routines.h).
    {"--probe-routine", RunMode::ProbeRoutine, 1, "PATH:SYMBOL", RunProbedRoutine, nullptr, nullptr, nullptr, nullptr},
    {"--probe-library", RunMode::ProbeLibrary, 1, "PATH:SYMBOL", RunProbedLibrary, nullptr, nullptr, nullptr, nullptr},
}};

// Two options that make one mode together, in either order.
struct PairEntry {
    // First and Second are interchangeable, since Paired tries both orders; one row per
    // combination is enough.
    RunMode First, Second, Together;
    ModeRunner Run;
};

// An option with no runner of its own needs a row here to be usable. A budget with --json keeps
// the mode Json, so whatever is allowed for --json alone, such as --routine, stays allowed with
// it.
constexpr std::array<PairEntry, 5> Pairs{{
    {RunMode::Compare, RunMode::Json, RunMode::CompareJson, RunCompareJson},
    {RunMode::Json, RunMode::Budget, RunMode::Json, RunJson},
    {RunMode::Table, RunMode::Csv, RunMode::TableCsv, RunTableCsv},
    {RunMode::Table, RunMode::Json, RunMode::TableJson, RunTableJson},
    {RunMode::Table, RunMode::Svg, RunMode::TableSvg, RunTableSvg},
}};

// Static because CommandLine::Refusal points into it after the parser has returned. The next
// refusal overwrites it, and a long argument is cut to fit.
std::array<char, 200> RefusalText{};

// format may use one or two %s, as printf ignores arguments left over. The result is a fresh line:
// what was parsed before is dropped, and Run keeps its default of null, so a caller must check for
// Refused before it calls the runner.
CommandLine Refuse(const char* format, const char* argument, const char* more = "") {
    std::snprintf(RefusalText.data(), RefusalText.size(), format, argument, more);
    return {RunMode::Refused, RefusalText.data(), {nullptr, nullptr}, 0, {}, 0};
}

// The empty name belongs to the row for "no option". Without this test an empty argument would
// match that row instead of being refused as unexpected.
const OptionEntry* FindOption(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const OptionEntry& entry : Options)
        if (entry.Name == name) return &entry;
    return nullptr;
}

bool IsOption(std::string_view name) { return FindOption(name) != nullptr; }

// Finds the row of an option that was left without its partner. Modes that exist only as pairs,
// such as TableCsv, have no row and would get the first one.
const OptionEntry& RowOf(RunMode mode) {
    for (const OptionEntry& entry : Options)
        if (entry.Mode == mode) return entry;
    return Options[0];
}

// The modes that run a pass, which routines may join.
constexpr bool TakesRoutines(RunMode mode) {
    // Looks at the final mode, so --json with a budget passes, while CompareJson and TableJson do
    // not.
    return mode == RunMode::Interactive || mode == RunMode::Report || mode == RunMode::Json;
}

const PairEntry* Paired(RunMode one, RunMode other) {
    for (const PairEntry& pair : Pairs)
        if ((pair.First == one && pair.Second == other) || (pair.First == other && pair.Second == one)) return &pair;
    return nullptr;
}

// The usage text from the rows: a name that fits the column comes before its first line.
std::string MakeUsageText() {
    // Width of the name column, indent included. "  --budget MS" has 13 characters and gets 3
    // spaces; "  --routine PATH:SYMBOL" has 23 and takes a line of its own. The comparison is
    // strict, so a name that fits has at least one space after it.
    constexpr std::size_t Column = 16;
    std::string text =
        "New Quendle 1.30: a bench for x86 routines that widen a byte string into a word string.\n"
        "Each routine of the table is timed four times with the time-stamp counter (cycles per\n"
        "call, the cost of an empty loop taken away) in a 90 x 40 text console.\n"
        "\n"
        "Usage: quendle [option] [--routine PATH:SYMBOL]...\n";
    for (const OptionEntry& entry : Options) {
        // Rows without Usage have no Help either, so this skip also keeps the loop below from
        // reading a null pointer.
        if (entry.Usage == nullptr) continue;
        std::string name = std::string("  ") + entry.Usage;
        const bool fits = name.size() < Column;
        text += fits ? name + std::string(Column - name.size(), ' ') : name + "\n" + std::string(Column, ' ');
        // Help texts carry bare newlines; the indent is added after each one, so the rows need not
        // know the column.
        for (const char* c = entry.Help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n') text += std::string(Column, ' ');
        }
        text += '\n';
    }
    text +=
        "\n"
        "Keys of the interactive bench:\n"
        "  R  run the measurements again      C  copy the results as a [code] post\n"
        "  S  save the screen as a POP file   V  view a POP file\n"
        "  H or F1  help    I  info           E  exit with a question    Esc  exit at once\n";
    return text;
}

}  // namespace

const char* UsageText() {
    // Built on the first call and kept for the life of the process, so the returned pointer stays
    // valid.
    static const std::string text = MakeUsageText();
    return text.c_str();
}

const char* VersionText() {
    static std::array<char, 160> text{};
    std::snprintf(text.data(), text.size(), "New Quendle 1.30\nbuilt for %s with %s\n", QUENDLE_BUILD_TARGET,
                  QUENDLE_BUILD_COMPILER);
    return text.data();
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    // Starts out as the interactive mode, which is what remains when there are no arguments or
    // nothing but --routine.
    CommandLine line{RunMode::Interactive, nullptr, {nullptr, nullptr}, 0, {}, 0};
    line.Run = RunInteractive;
    int routines = 0;
    // Counted before the parse because the loop below stores into Routines, which has
    // UserSlotCount places, without a bound check of its own. The comparison is by content, as
    // RoutineOption is a string_view.
    for (int i = 1; i < argc; ++i) routines += argv[i] == RoutineOption;
    if (routines > UserSlotCount) {
        std::snprintf(RefusalText.data(), RefusalText.size(), "quendle: %d routines for the %d free slots of the table (see quendle --help)",
                      routines, UserSlotCount);
        return {RunMode::Refused, RefusalText.data(), {nullptr, nullptr}, 0, {}, 0};
    }
    int options = 0;
    // options counts the options already accepted, not arguments; i moves on inside the body as
    // names and operands are consumed.
    for (int i = 1; i < argc; ++options) {
        const char* name = argv[i++];
        const OptionEntry* entry = FindOption(name);
        if (entry == nullptr && name[0] == '-')
            return Refuse("quendle: unknown option '%s' (see quendle --help)", name);
        if (entry == nullptr) return Refuse("quendle: unexpected argument '%s' (see quendle --help)", name);
        if (entry->Name == RoutineOption) {
            // An option's name in the operand's place means that the operand was left out:
            // "--routine --json" is refused here rather than taking "--json" as a library.
            if (i >= argc || IsOption(argv[i]))
                return Refuse("quendle: '%s' takes %s (see quendle --help)", name, entry->OperandNames);
            line.Routines[static_cast<std::size_t>(line.RoutineCount++)] = argv[i++];
            // Cancels the increment that continue is about to run, so routines leave the count
            // unchanged.
            --options;
            continue;
        }
        // A pair is looked for at the second option alone; a third finds none and is refused. For
        // "--budget 500 --json", the first option sets the mode Budget with no runner, and the
        // second turns the two into Json with RunJson.
        const PairEntry* pair = options == 1 ? Paired(line.Mode, entry->Mode) : nullptr;
        if (options != 0 && pair == nullptr)
            return Refuse("quendle: one option at a time, not '%s' as well (see quendle --help)", name);
        // The runs of a table, however many: the table tells what it makes of their number,
        // and keeps the names that fit.
        for (; entry->Operands == ManyOperands && i < argc && !IsOption(argv[i]); ++i)
            if (line.TableCount++ < MaxTableFiles) line.TableFiles[static_cast<std::size_t>(line.TableCount - 1)] = argv[i];
        // An option where a file name belongs means the names are missing.
        for (int k = 0; k < entry->Operands; ++k, ++i) {
            // The order of the tests matters: the bound comes before the access, and Read, which
            // stores into the line, runs last on an operand known to exist.
            if (i >= argc || IsOption(argv[i]) || (entry->Read != nullptr && !entry->Read(argv[i], line)))
                return Refuse("quendle: '%s' takes %s (see quendle --help)", name, entry->OperandNames);
            if (entry->Read == nullptr) line.Files[static_cast<std::size_t>(k)] = argv[i];
        }
        // Set after the operands, so the pair lookup above still saw the previous mode.
        line.Mode = pair != nullptr ? pair->Together : entry->Mode;
        line.Run = pair != nullptr ? pair->Run : entry->Run;
    }
    // No runner means that an option stands without the partner it needs: "--csv" alone is
    // answered with "'--csv' goes with --table".
    if (line.Run == nullptr) {
        const OptionEntry& alone = RowOf(line.Mode);
        // The copy guarantees the terminator that %s needs and a string_view does not promise. It
        // lives until Refuse has formatted the text.
        return Refuse("quendle: '%s' goes with %s (see quendle --help)", std::string(alone.Name).c_str(), alone.GoesWith);
    }
    // Checked after the loop because --routine may come before or after the option that sets the
    // mode.
    if (line.RoutineCount > 0 && !TakesRoutines(line.Mode))
        return Refuse("quendle: '%s' goes with --report, --json or no option (see quendle --help)", "--routine");
    return line;
}

}  // namespace quendle
