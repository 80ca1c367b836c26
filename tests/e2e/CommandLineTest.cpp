// The real binary's options, run as scripts and CI run it: no terminal, no TERM, standard
// input and output not a terminal.
// Over 400 lines: a case for each option and each way it is refused.
#include <fcntl.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/SlotTableRows.h"
#include "tests/TextAndBytes.h"
#include "tests/e2e/TmuxSession.h"
#include "tests/unit/app/TableChecks.h"

namespace {

// Starts the bench as a separate process and checks the exit status and the text it leaves on
// standard output and standard error. RunBench makes scratch files and hands their descriptors to
// RunChild, which forks, executes and waits; the files are read back only after the child has
// ended. Colour needs a terminal, so those cases go through a tmux pane and RunToItsLastLine
// instead. The later tests load routines with --routine and look for them by Free(index), so they
// follow the slot table when its rows change.
struct Outcome {
    int Status;
    // Out stays empty when the caller of RunBench named a file for standard output; the caller
    // then reads that file itself.
    std::string Out, Err;
};

// Copies the stream buffer whole, so zeros and line ends arrive unchanged. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// In a child: program with these arguments, standard input from /dev/null, standard
// output and error onto out and err, no TERM; its exit status, 128 + N for signal N.
int RunChild(const char* program, std::vector<std::string> arguments, int out, int err, bool sigpipeIgnored = false) {
    // The arguments are taken by value because execv wants writable strings; the child builds its
    // pointer array from this copy, which lives until the exec replaces the process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("TERM");
        // An ignored signal stays ignored across execv, so the disposition is set both ways.
        // Without the explicit SIG_DFL the bench would inherit whatever the test runner was
        // started with, and the closed-pipe tests would depend on that.
        std::signal(SIGPIPE, sigpipeIgnored ? SIG_IGN : SIG_DFL);
        // dup2 gives copies without the close-on-exec flag, so 0, 1 and 2 survive execv while the
        // callers' O_CLOEXEC originals close by themselves.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // By convention argv[0] is the program itself; the arguments of the test begin at argv[1].
        std::vector<char*> argv{const_cast<char*>(program)};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        // execv finds the end of the list by this null pointer. If the exec fails, the child
        // leaves through _exit(127), which skips the exit handlers and buffered output it shares
        // with the test process.
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    // waitpid returns only once the child has ended, so on return the output files hold all that
    // the child itself wrote.
    int status = 0;
    ::waitpid(child, &status, 0);
    // The shell's way of putting both endings into one number: exit status 2 gives 2, and an end
    // by SIGPIPE, signal 13, gives 128 + 13 = 141.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the bench (or program) with these arguments; standard output goes to outPath (a
// scratch file unless given), standard error to a scratch file, standard input from
// /dev/null.
Outcome RunBench(std::vector<std::string> arguments, const char* outPath = nullptr,
                 const std::string& program = e2e::QuendleBinary()) {
    // mkdtemp writes the unique name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal. A directory for each run keeps tests that run side by side
    // apart.
    char directory[] = "/tmp/quendle-cli-XXXXXX";
    EXPECT_NE(::mkdtemp(directory), nullptr);
    const std::string out = outPath != nullptr ? outPath : std::string(directory) + "/out";
    const std::string err = std::string(directory) + "/err";
    // O_TRUNC empties a file the caller named before the child writes to it. A device such as
    // /dev/full is opened by the same call, O_CREAT having no effect on a path that exists.
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int status = RunChild(program.c_str(), std::move(arguments), o, e);
    ::close(o);
    ::close(e);
    // Both files are read before the unlink calls below take them away.
    Outcome outcome{status, outPath != nullptr ? std::string() : ReadAll(out), ReadAll(err)};
    ::unlink(err.c_str());
    // Only the scratch file is removed; a file named by the caller is its result. The scratch
    // files have to go first because rmdir takes only an empty directory.
    if (outPath == nullptr) ::unlink(out.c_str());
    ::rmdir(directory);
    return outcome;
}

using testtext::Characters;
using testtext::Lines;

// One table for the plain cases: a status, and for each stream either a piece of text it must hold
// or a null that demands it be empty. An error therefore must not leak onto standard output, nor a
// success onto standard error.
TEST(CommandLine, EachOptionItsStatusAndItsStream) {
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
        const char* Out;  // text standard output must hold; null: nothing at all
        const char* Err;  // the same for standard error
    };
    // Status 2 goes with each refused command line or input file here, 0 with each text that was
    // asked for. In the last two compare cases both files are unusable, or may be, and the message
    // expected is the one for the first.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: quendle [option]", nullptr},
        {{"-h"}, 0, "--report", nullptr},
        {{"--version"}, 0, "New Quendle 1.30\nbuilt for Linux", nullptr},
        {{"--verbose"}, 2, nullptr, "unknown option '--verbose' (see quendle --help)"},
        {{"--report", "--json"}, 2, nullptr, "one option at a time"},
        {{"--help", "extra"}, 2, nullptr, "'extra'"},
        {{"--compare", "only.json"}, 2, nullptr, "'--compare' takes two file names"},
        {{"--compare", "/nonexistent/old.json", "/nonexistent/new.json"}, 2, nullptr,
         "quendle: /nonexistent/old.json: no such file\n"},
        {{"--compare", "/dev/null", "/dev/null", "--json"}, 2, nullptr, "quendle: /dev/null: is empty\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunBench(c.Arguments);
        // Names the case in a failure message by its first argument only, so the three --compare
        // cases share a name; the quoted output tells them apart.
        const std::string shown = c.Arguments.front();
        EXPECT_EQ(outcome.Status, c.Status) << shown;
        if (c.Out != nullptr) EXPECT_NE(outcome.Out.find(c.Out), std::string::npos) << shown << ": " << outcome.Out;
        else EXPECT_EQ(outcome.Out, "") << shown;
        if (c.Err != nullptr) EXPECT_NE(outcome.Err.find(c.Err), std::string::npos) << shown << ": " << outcome.Err;
        else EXPECT_EQ(outcome.Err, "") << shown;
    }
}

// Checks the shape of the report and not its figures, which differ from machine to machine: the
// tags at both ends, the width of the rows, the header lines and the number of rows.
TEST(CommandLine, ReportIsTheCopiedTextInUtf8) {
    const Outcome outcome = RunBench({"--report"});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");
    const std::vector<std::string> lines = Lines(outcome.Out);
    // The smallest report that passes the checks below: two tag lines, six rows of header and
    // frame, and two rows for each of two slots, 2 + 6 + 4 = 12. Being an ASSERT, it also covers
    // the fixed indices up to lines[5].
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "[code]");
    EXPECT_EQ(lines.back(), "[/code]");
    EXPECT_EQ(outcome.Out.find('\r'), std::string::npos) << "LF line ends";
    std::size_t slotRows = 0;
    // Runs from the line after [code] to the line before [/code]; the tags are not part of the
    // 90-column frame.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        // Characters are counted because a byte count would change with the number of box-drawing
        // characters in a row.
        EXPECT_EQ(Characters(lines[i]), 90u) << "row " << i - 1 << ": " << lines[i];
        // rfind with position 0 tests for a prefix. Slot numbers run from 01 to 16, so the digit
        // after the frame is 0 or 1; only the numbered row of a slot's two is counted.
        if (lines[i].rfind("│0", 0) == 0 || lines[i].rfind("│1", 0) == 0) ++slotRows;
    }
    EXPECT_EQ(lines[1].rfind("┌─", 0), 0u);
    EXPECT_NE(lines[2].find("OS  : "), std::string::npos);
    EXPECT_NE(lines[3].find("CPU : "), std::string::npos);
    EXPECT_NE(lines[5].find("Algorithm notes"), std::string::npos);
    // The report holds the header and two rows for every slot with a routine.
    EXPECT_GE(slotRows, 2u);
    // Without the two tags there remain the six fixed rows and two rows a slot: five slots with a
    // routine make 6 + 2 * 5 = 16.
    EXPECT_EQ(lines.size() - 2, 6 + 2 * slotRows);
}

// Checks that the document is complete and agrees with itself: what a slot's status says decides
// which of its other values must be numbers and which null.
TEST(CommandLine, JsonParsesWithEveryKeyAndSixteenSlots) {
    const Outcome outcome = RunBench({"--json"});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // and the next line can print the output in the failure.
    const nlohmann::json document = nlohmann::json::parse(outcome.Out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << outcome.Out;
    for (const char* key : {"program", "version", "date", "os", "cpu", "cpu_level", "tsc_hz", "core_cycles", "slots"})
        EXPECT_TRUE(document.contains(key)) << key;
    EXPECT_EQ(document["program"], "New Quendle");
    EXPECT_TRUE(document["tsc_hz"].is_number_unsigned());
    ASSERT_EQ(document["slots"].size(), 16u);
    int measured = 0;
    for (const auto& slot : document["slots"]) {
        // An ASSERT, so a wrong number of readings ends the test here and the checks of the single
        // values start from a complete set.
        ASSERT_EQ(slot["readings"].size(), 4u);
        const std::string status = slot["status"];
        if (status == "measured") {
            ++measured;
            for (const auto& reading : slot["readings"]) EXPECT_TRUE(reading.is_number_unsigned());
            EXPECT_TRUE(slot["steady"]["tsc"].is_number_unsigned());
            // The core figure is there exactly when the document says core cycles could be
            // counted; a null beside core_cycles true fails, and so does a number beside false.
            EXPECT_EQ(slot["steady"]["core"].is_null(), !document["core_cycles"].get<bool>());
        } else {
            EXPECT_TRUE(status == "empty" || status == "n/a") << status;
            // A slot that was not measured must say so with nulls; a zero here would pass for a
            // reading.
            for (const auto& reading : slot["readings"]) EXPECT_TRUE(reading.is_null());
        }
    }
    EXPECT_GE(measured, 2);  // MMX and SSE2 on any processor these tests run on
    // Without --budget the figures are searched for: two measurements at least, at most the
    // bound, and the time they took.
    const auto& search = document["search"];
    // A null budget is how the document tells a search from a run with --budget.
    EXPECT_TRUE(search["budget_ms"].is_null());
    EXPECT_EQ(search["bound"], 8);
    const std::uint32_t measurements = search["measurements"];
    EXPECT_GE(measurements, 2u);
    EXPECT_LE(measurements, 8u);
    // Stopping at the bound is believed only with all eight measurements made. Stopping because
    // the slots were quiet may come at any number the two checks above allow.
    EXPECT_TRUE(search["ended"] == "every slot quiet" || (search["ended"] == "bound reached" && measurements == 8u))
        << search.dump();
    // The time they took: about a second each, plus what sizing and combining them costs,
    // which a slow machine (or a sanitized build) makes longer; only a time far from the
    // measurements made is wrong.
    const std::uint32_t took = document["steady_ms"].get<std::uint32_t>();
    // The limits grow with the work done: three measurements may take from 300 to 4500 ms.
    EXPECT_GE(took, measurements * 100u);
    EXPECT_LE(took, measurements * 1500u);
}

// Uses one saved run as both old and new, so the right answer is known for every slot without
// knowing a single figure. The text and the JSON form are both held against the saved document.
TEST(CommandLine, ARunComparedWithItselfIsTheSameInEverySlot) {
    e2e::TempFolder folder;
    const std::string run = folder.Path() + "/run.json";
    // Standard output goes straight into the file, the way a user saves a run, so saved.Out is
    // empty and the document is read back from the path.
    const Outcome saved = RunBench({"--json"}, run.c_str());
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    const nlohmann::json document = nlohmann::json::parse(ReadAll(run), nullptr, false);
    ASSERT_FALSE(document.is_discarded());

    const Outcome text = RunBench({"--compare", run, run});
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Err, "");
    EXPECT_EQ(text.Out.find('\x1b'), std::string::npos) << "no colour where standard output is a file";
    for (const std::string& line : Lines(text.Out)) EXPECT_LE(Characters(line), 90u) << line;
    const Outcome json = RunBench({"--compare", run, run, "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    const nlohmann::json comparison = nlohmann::json::parse(json.Out, nullptr, false);
    ASSERT_FALSE(comparison.is_discarded()) << json.Out;

    // rows counts the slots that are not empty and is at the same time the index of the next row
    // in the comparison, which leaves the empty slots out.
    std::size_t rows = 0, measured = 0;
    for (const auto& slot : document["slots"]) {
        const std::string status = slot["status"];
        // Has to come before rows moves on: an empty slot has no row in the comparison, and
        // counting it would pair the later slots with the wrong rows.
        if (status == "empty") continue;
        char start[8];
        // Two blanks, two digits, two blanks and the terminating zero are seven bytes of the
        // eight. Slot 3 gives "  03  ", which marks its line in the text.
        std::snprintf(start, sizeof start, "  %02d  ", slot["number"].get<int>());
        // A run compared with itself is the same wherever it was quiet, and unsure elsewhere.
        const std::string expected = status != "measured"       ? status
                                     : slot["steady"]["quiet"] ? "same"
                                                               : "unsure (noisy)";
        // Set by the line that starts with this slot's number; without it a slot missing from the
        // text would pass, as the loop would compare nothing.
        bool found = false;
        for (const std::string& line : Lines(text.Out)) {
            if (line.rfind(start, 0) != 0) continue;
            found = true;
            // The verdict is the last thing on the line, so only the tail is compared. For "same"
            // these are the last four bytes, and blanks after it would fail.
            EXPECT_EQ(line.substr(line.size() - expected.size()), expected) << line;
        }
        EXPECT_TRUE(found) << start << "\n" << text.Out;
        // Guards the index below, which nlohmann does not check on a const array.
        ASSERT_LT(rows, comparison["slots"].size());
        const auto& compared = comparison["slots"][rows++];
        EXPECT_EQ(compared["number"], slot["number"]);
        EXPECT_EQ(compared["verdict"], expected);
        if (status != "measured") continue;
        ++measured;
        // Holds for noisy slots too: noise changes the verdict, while a figure divided by itself
        // is still 1.
        EXPECT_EQ(compared["ratio"], 1.0);
        EXPECT_TRUE(compared["limit"].is_number());
    }
    // Together with the ASSERT in the loop this makes the two lists equally long, so the
    // comparison has no row that the run lacks.
    EXPECT_EQ(comparison["slots"].size(), rows);
    EXPECT_GE(measured, 2u);
    // The comparison uses core cycles where the run could count them and the chain figure
    // otherwise.
    EXPECT_EQ(comparison["clock"], document["core_cycles"].get<bool>() ? "core" : "chain");
}

// Two small runs, both quiet: the new one faster in slot 1, slower in slot 2, alike in
// slot 3; the other slots empty.
void WriteFasterAndSlower(const std::string& folder) {
    // Builds one saved run from the figures of its first slots; the slots beyond the list become
    // empty ones, so there are 16 either way.
    const auto run = [](const std::vector<int>& figures) {
        nlohmann::json slots = nlohmann::json::array();
        for (std::size_t s = 0; s < 16; ++s) {
            const bool measured = s < figures.size();
            // Stays null for an empty slot. A measured slot gets no core figure, in keeping with
            // core_cycles false further down, so chain is the figure these runs are compared by.
            nlohmann::json steady = nullptr;
            if (measured)
                steady = {{"tsc", figures[s]},   {"core", nullptr},     {"chain", figures[s]},
                          {"quiet", true},       {"contention", 0.01},  {"uncertainty", 0.002}};
            // Slot numbers count from 1 while s counts from 0.
            slots.push_back({{"number", s + 1},
                             {"label", measured ? "Morvik / MMX" : "Here can be your advertisement"},
                             {"status", measured ? "measured" : "empty"},
                             {"steady", steady}});
        }
        return nlohmann::json{{"program", "New Quendle"}, {"date", "2026-12-21T01:35:14Z"}, {"os", "Linux"},
                              {"cpu", "Test CPU"},        {"core_cycles", false},            {"slots", slots}}
            .dump();
    };
    // Slot 1 goes from 1000 to 800 and slot 2 from 1000 to 1200, a fifth either way and far
    // outside the uncertainty of 0.002; slot 3 stays at 700. The temporary stream closes at the
    // end of the statement, so the file is complete before a bench reads it.
    std::ofstream(folder + "/old.json") << run({1000, 1000, 700});
    std::ofstream(folder + "/new.json") << run({800, 1200, 700});
}

// The bench with arguments in the session's pane, held open until lastLine is on the screen
// (all of the output with it); the screen then, and the bench's exit status.
struct HeldRun {
    // False when the pane did not start or the last line never came; Screen and Styles are then
    // empty and Status is -1, so callers assert this first.
    bool Shown;
    std::vector<std::string> Screen;
    std::vector<std::vector<e2e::CellStyle>> Styles;
    int Status;  // -1: it did not end
};
// Waits for the last line of the output, so what is captured is not a screen still being written.
// The caller has to pass text that is printed after everything it wants to check.
HeldRun RunToItsLastLine(e2e::TmuxSession& session, const std::vector<std::string>& arguments,
                         const std::string& lastLine) {
    std::vector<std::string> command{e2e::QuendleBinary()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The order of the && matters: there is no screen to wait for until the command has started.
    HeldRun run{session.StartHeldOpen(command) && session.WaitForText(lastLine), {}, {}, -1};
    if (!run.Shown) return run;
    // Text and styles are taken while the run is still held; EndHeld below lets it finish, and
    // only after that is there an exit status to ask for.
    run.Screen = session.Screen();
    run.Styles = session.ScreenStyles();
    if (session.EndHeld()) run.Status = session.PaneDeadStatus();
    return run;
}

// The same comparison twice in a real terminal, with an empty NO_COLOR and with one that is set.
// The verdicts must change colour between the two and the rest of the line must not.
TEST(CommandLine, ColourOnATerminalUnlessNoColorIsSet) {
    if (e2e::TmuxVersion().empty()) GTEST_FAIL() << "tmux is needed";
    struct Case {
        const char* NoColour;
        // Indices of the terminal's basic palette, 2 green and 1 red; -1 is what a cell without a
        // colour of its own reads, as column 0 is expected to.
        int Faster, Slower;  // the verdicts' foreground colours
    };
    // An empty NO_COLOR counts as none; the pane gets one either way, whatever the tests run with.
    for (const Case c : {Case{"NO_COLOR=", 2, 1}, Case{"NO_COLOR=1", -1, -1}}) {
        // A fresh session for each setting, since NO_COLOR is part of the pane's environment. The
        // files go into the session's working folder because the command names them without a
        // path.
        e2e::TmuxSession session({90, 40, "tmux-256color", {c.NoColour}});
        WriteFasterAndSlower(session.WorkingFolder());
        const HeldRun run = RunToItsLastLine(session, {"--compare", "old.json", "new.json"},
                                             "only new: measured in one run only.");
        ASSERT_TRUE(run.Shown) << session.LastError() << e2e::Dump(session);
        EXPECT_EQ(run.Status, 0) << e2e::Dump(session);
        const std::vector<std::string>& screen = run.Screen;
        const std::vector<std::vector<e2e::CellStyle>>& styles = run.Styles;
        int checked = 0;
        // Bounded by both lists, as text and styles come from two separate calls and need not have
        // the same number of rows.
        for (std::size_t row = 0; row < screen.size() && row < styles.size(); ++row) {
            const std::string& line = screen[row];  // ASCII: a byte is a column
            for (const auto& [verdict, colour] :
                 {std::pair{"faster", c.Faster}, std::pair{"slower", c.Slower}, std::pair{"same", -1}}) {
                // Searches from the end because the verdict is the last column. The two blanks in
                // front belong to the pattern, so the word itself starts at at + 2.
                const std::size_t at = line.rfind(std::string("  ") + verdict);
                // Keeps to slot rows, which begin with two blanks and a number such as 01; a
                // heading or a legend that happens to name a verdict is passed over.
                if (line.rfind("  0", 0) != 0 || at == std::string::npos || at + 2 >= styles[row].size()) continue;
                ++checked;
                EXPECT_EQ(styles[row][at + 2].Foreground, colour) << c.NoColour << ": " << line;
                EXPECT_EQ(styles[row][0].Foreground, -1) << "only the verdict is coloured: " << line;
            }
        }
        // One verdict for each of the three slots that hold figures. Without this count a screen
        // on which nothing matched would pass.
        EXPECT_EQ(checked, 3) << e2e::Dump(session);
    }
}

// A pipe of the shell's process substitution is read; a named pipe that nothing writes to
// is refused after a few seconds, not waited on for ever.
TEST(CommandLine, CompareReadsAPipeAndRefusesOneWithNothingToRead) {
    e2e::TempFolder folder;
    const std::string run = folder.Path() + "/run.json", fifo = folder.Path() + "/fifo.json";
    WriteFasterAndSlower(folder.Path());
    // With bash -c the next argument becomes $0, here the bench, and the one after it $1, the
    // saved run. exec replaces the shell, so the status is the bench's own. Both sides read the
    // same file, one of them through a pipe, hence "same".
    const Outcome substituted =
        RunBench({"-c", "exec \"$0\" --compare <(cat \"$1\") \"$1\"", e2e::QuendleBinary(), folder.Path() + "/old.json"},
                 nullptr, "/bin/bash");
    EXPECT_EQ(substituted.Status, 0) << substituted.Err;
    EXPECT_NE(substituted.Out.find("  same"), std::string::npos) << substituted.Out;

    // Nothing here ever opens the other end for writing, so a plain blocking open for reading
    // would never return.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The fifo comes first and the good file second, so the refusal can only be about the fifo.
    const Outcome refused = RunBench({"--compare", fifo, folder.Path() + "/old.json"});
    EXPECT_EQ(refused.Status, 2);
    EXPECT_NE(refused.Err.find("fifo.json: cannot be opened: a pipe with nothing to read within 3 s\n"),
              std::string::npos)
        << refused.Err;
}

// What the parser quotes of a damaged file reaches the terminal in printable form: C1
// controls and bytes that are no UTF-8 as U+FFFD.
TEST(CommandLine, ASyntaxErrorQuotesTheFileInPrintableForm) {
    e2e::TempFolder folder;
    const std::string damaged = folder.Path() + "/c1.json";
    // The literal is split after \x9b because a hex escape takes in all hex digits that follow,
    // and the 2 of "2J" would become part of it. C2 9B and C2 9D are the UTF-8 forms of the
    // controls U+009B and U+009D, and FF occurs nowhere in UTF-8. The missing brace makes the file
    // a syntax error.
    std::ofstream(damaged, std::ios::binary) << "{\"program\":\"\xc2\x9b" "2J\xc2\x9d" "0;pwned\xff\"}";
    const Outcome outcome = RunBench({"--compare", damaged, damaged});
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_NE(outcome.Err.find("c1.json: is not valid JSON (damaged or cut short): at line 1, column "),
              std::string::npos)
        << outcome.Err;
    // EF BF BD is U+FFFD in UTF-8: each of the three bad places is replaced by one, and the
    // printable text around them stays.
    EXPECT_NE(outcome.Err.find("last read: '\"\xEF\xBF\xBD" "2J\xEF\xBF\xBD" "0;pwned\xEF\xBF\xBD'"), std::string::npos)
        << outcome.Err;
    ASSERT_EQ(outcome.Err.back(), '\n');
    // Leaves out the last byte, the newline just asserted, which the test for control characters
    // would refuse.
    for (std::size_t at = 0; at + 1 < outcome.Err.size(); ++at) {
        const auto byte = static_cast<unsigned char>(outcome.Err[at]);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && byte != 0xFF) << "byte " << at << " of " << outcome.Err;
        // U+0080 to U+009F are written as C2 followed by 80 to 9F, so the byte after C2 decides:
        // C2 9B is a control and fails, C2 A0 is a no-break space and passes.
        if (byte == 0xC2) {
            EXPECT_GE(static_cast<unsigned char>(outcome.Err[at + 1]), 0xA0) << "a C1 control";
        }
    }
}

// Runs the bench with standard output a pipe whose reader has gone, SIGPIPE ignored or
// not as the caller left it.
Outcome RunIntoClosedPipe(std::vector<std::string> arguments, bool sigpipeIgnored) {
    // Does by hand what RunBench does, because standard output has to be a pipe here and not a
    // file.
    char directory[] = "/tmp/quendle-pipe-XXXXXX";
    EXPECT_NE(::mkdtemp(directory), nullptr);
    const std::string err = std::string(directory) + "/err";
    int ends[2];
    // Closing the read end before the fork leaves no reader in any process, so the first write to
    // the pipe already fails. Close-on-exec keeps the child from holding a spare copy of the write
    // end.
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);  // nobody will read
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int status = RunChild(e2e::QuendleBinary().c_str(), std::move(arguments), ends[1], e, sigpipeIgnored);
    ::close(ends[1]);
    ::close(e);
    Outcome outcome{status, "", ReadAll(err)};
    ::unlink(err.c_str());
    ::rmdir(directory);
    // Out is empty by construction, as nobody can read the pipe; only the status and standard
    // error say anything.
    return outcome;
}

// Whoever reads the output may stop early (head, a pager): every option then ends quietly
// with the status of a process SIGPIPE ended, whatever the caller did with SIGPIPE.
TEST(CommandLine, AClosedPipeEndsEveryOptionQuietly) {
    e2e::TempFolder folder;
    WriteFasterAndSlower(folder.Path());
    const std::string old = folder.Path() + "/old.json", now = folder.Path() + "/new.json";
    // Each kind of output once, with its variants. "--svg -" sends the chart to standard output,
    // so it meets the closed pipe as well.
    const std::vector<std::vector<std::string>> options = {
        {"--report"}, {"--json", "--budget", "100"}, {"--help"}, {"--version"}, {"--compare", old, now},
        {"--compare", old, now, "--json"}, {"--table", old, now}, {"--table", old, now, "--csv"},
        {"--table", old, now, "--svg", "-"}};
    // With the default disposition the signal itself ends the process. With SIGPIPE ignored the
    // write only fails with EPIPE, and the bench has to arrive at the same ending itself.
    for (const bool ignored : {false, true}) {
        for (const auto& arguments : options) {
            const Outcome outcome = RunIntoClosedPipe(arguments, ignored);
            // 128 + 13, SIGPIPE being signal 13; RunChild gives the same number for a process the
            // signal killed and for one that exits with 141.
            EXPECT_EQ(outcome.Status, 141) << arguments[0] << (ignored ? ", SIGPIPE ignored" : "");
            EXPECT_EQ(outcome.Err, "") << arguments[0] << (ignored ? ", SIGPIPE ignored" : "");
        }
    }
}

// A run saved here and copies edited to stand for two other machines: one whose processor
// lacks slot 2's routine, one with a routine of its own in slot 8.
std::vector<std::string> SaveRunsOfThreeMachines(const std::string& folder) {
    // Measures once and edits copies, so the three runs share their figures and differ only where
    // the table has to show a difference. The order of the returned paths, here, zen1, zen4, is
    // the order of rows the table test relies on.
    const std::string here = folder + "/here.json";
    const Outcome saved = RunBench({"--json", "--budget", "100"}, here.c_str());
    EXPECT_EQ(saved.Status, 0) << saved.Err;
    const nlohmann::json run = nlohmann::json::parse(ReadAll(here), nullptr, false);
    EXPECT_FALSE(run.is_discarded());
    nlohmann::json older = run, newer = run;
    older["cpu"] = "Stand-in Zen 1";
    // Index 1 is slot 2. Status and steady change together, since a slot that reads n/a has no
    // figures.
    older["slots"][1]["status"] = "n/a";
    older["slots"][1]["steady"] = nullptr;
    newer["cpu"] = "Stand-in Zen 4";
    // Index 7 is slot 8, filled with the whole of slot 3. The number and label that come along are
    // slot 3's and are replaced next; a label of its own gives it a column of its own in the
    // table.
    newer["slots"][7] = run["slots"][2];
    newer["slots"][7]["number"] = 8;
    newer["slots"][7]["label"] = "Mine / SSE2";
    std::ofstream(folder + "/zen1.json") << older.dump(2);
    std::ofstream(folder + "/zen4.json") << newer.dump(2);
    return {here, folder + "/zen1.json", folder + "/zen4.json"};
}

// One set of three runs through each form of the table. The CSV and the chart are held against the
// saved documents, so a figure that lands in the wrong row or column is found.
TEST(CommandLine, ATableOfSavedRunsAsTextCsvJsonAndChart) {
    e2e::TempFolder folder;
    const std::vector<std::string> runs = SaveRunsOfThreeMachines(folder.Path());
    std::vector<nlohmann::json> documents;
    for (const std::string& run : runs) documents.push_back(nlohmann::json::parse(ReadAll(run), nullptr, false));
    // Puts --table and the three files in front and the options of the case behind them; an empty
    // list gives the plain text form.
    const auto arguments = [&](std::vector<std::string> more) {
        std::vector<std::string> all{"--table"};
        all.insert(all.end(), runs.begin(), runs.end());
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };

    const Outcome text = RunBench(arguments({}));
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Err, "");
    EXPECT_EQ(text.Out.find('\x1b'), std::string::npos) << "no colour where standard output is a file";
    for (const std::string& line : Lines(text.Out)) EXPECT_LE(Characters(line), 90u) << line;
    for (const char* row : {"Stand-in Zen 1 ", "Stand-in Zen 4 ", "Mine / SSE2"})
        EXPECT_NE(text.Out.find(row), std::string::npos) << row << "\n" << text.Out;

    const Outcome json = RunBench(arguments({"--json"}));
    ASSERT_EQ(json.Status, 0) << json.Err;
    const nlohmann::json table = nlohmann::json::parse(json.Out, nullptr, false);
    ASSERT_FALSE(table.is_discarded()) << json.Out;
    ASSERT_EQ(table["runs"].size(), 3u);

    // The CSV cell for cell against the runs' own figures, by label.
    const Outcome csv = RunBench(arguments({"--csv"}));
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    std::vector<std::vector<std::string>> records;
    std::string fault;
    ASSERT_TRUE(tablechecks::ReadCsv(csv.Out, records, fault)) << fault;
    // A heading and one record for each run, which is why run r is found at records[r + 1].
    ASSERT_EQ(records.size(), 4u);
    std::size_t measured = 0, checked = 0;
    for (std::size_t r = 0; r < 3; ++r) {
        const nlohmann::json& run = documents[r];
        // Taken from the JSON table, and used below to choose which of a run's two figures the CSV
        // must show.
        const bool core = table["runs"][r]["clock"] == "core";
        EXPECT_EQ(records[r + 1][2], run["cpu"]);
        EXPECT_EQ(records[r + 1][5], runs[r]);
        for (const auto& slot : run["slots"]) {
            if (slot["status"] == "empty") continue;
            // Columns are found by label in the heading, because the slot number does not give the
            // column once the runs hold different routines.
            const auto at = std::find(records[0].begin(), records[0].end(), slot["label"].get<std::string>());
            ASSERT_NE(at, records[0].end()) << slot["label"];
            const auto column = static_cast<std::size_t>(at - records[0].begin());
            const std::string status = slot["status"];
            if (status == "measured") {
                ++measured;
                const auto& steady = slot["steady"];
                // A routine takes two columns, its figure and then whether the slot was quiet.
                EXPECT_EQ(records[r + 1][column], std::to_string((core ? steady["core"] : steady["chain"]).get<std::uint64_t>()));
                EXPECT_EQ(records[r + 1][column + 1], steady["quiet"].get<bool>() ? "yes" : "no");
            } else {
                // Empty slots are skipped and measured ones handled above, so anything but n/a at
                // this point is a routine with wrong results.
                EXPECT_EQ(records[r + 1][column], status == "n/a" ? "N/A" : "Bad Boy");
            }
            ++checked;
        }
    }
    // At least six slots that are not empty in each of the three runs, 18 in all; a loop that
    // skipped nearly everything would fail here.
    EXPECT_GE(checked, 3u * 6);
    // records[2] is the second run, zen1, which has no such routine: its cell is blank, unlike the
    // N/A of a routine the processor cannot run. The column is known to exist, as the loop has
    // found it for zen4.
    EXPECT_EQ(records[2][std::find(records[0].begin(), records[0].end(), "Mine / SSE2") - records[0].begin()], "");

    // The chart: a file of well-formed XML with one bar for each figure, and nothing on
    // standard output.
    const std::string chart = folder.Path() + "/chart.svg";
    const Outcome drawn = RunBench(arguments({"--svg", chart}));
    ASSERT_EQ(drawn.Status, 0) << drawn.Err;
    EXPECT_EQ(drawn.Out, "");
    std::vector<tablechecks::XmlElement> elements;
    ASSERT_TRUE(tablechecks::ReadXml(ReadAll(chart), elements, fault)) << fault;
    // measured was counted over all three runs, so slots that are empty, n/a or wrong must not get
    // a bar.
    EXPECT_EQ(std::count_if(elements.begin(), elements.end(), [](const auto& e) { return e.HasClass("bar"); }),
              static_cast<long>(measured));
    // A chart that cannot be written is status 1, a failure while working; status 2 is kept for
    // arguments and input files that are refused.
    const Outcome nowhere = RunBench(arguments({"--svg", folder.Path() + "/no/such/folder.svg"}));
    EXPECT_EQ(nowhere.Status, 1);
    EXPECT_NE(nowhere.Err.find("folder.svg: cannot be written"), std::string::npos) << nowhere.Err;
}

TEST(CommandLine, ATableRefusesTooFewOrTooManyRunsAndNamesAFaultyOne) {
    e2e::TempFolder folder;
    WriteFasterAndSlower(folder.Path());
    const std::string old = folder.Path() + "/old.json", now = folder.Path() + "/new.json";
    // The first 200 characters of a good run, which end in the middle of the document.
    std::ofstream(folder.Path() + "/cut.json") << ReadAll(old).substr(0, 200);
    std::vector<std::string> many{"--table"};
    // One more than the limit of 64. The files all exist and are good, so the number alone is
    // wrong.
    for (int i = 0; i < 65; ++i) many.push_back(i % 2 == 0 ? old : now);
    struct Case {
        std::vector<std::string> Arguments;
        const char* Err;
    };
    // The fifth file-related case names a run as the chart's target and must be refused before
    // anything is written, or the user's saved run would be lost. The last two use options of the
    // table without --table.
    const Case cases[] = {
        {{"--table", old}, "quendle: '--table' takes 2 to 64 runs saved with --json, not 1 (see quendle --help)\n"},
        {{"--table", "--csv"}, "not 0"},
        {many, "not 65"},
        {{"--table", old, now, folder.Path() + "/cut.json", "--json"}, "cut.json: is not valid JSON"},
        {{"--table", old, now, folder.Path() + "/missing.json"}, "missing.json: no such file\n"},
        {{"--table", old, now, "--svg", now}, "new.json: is one of the runs, which the chart would overwrite\n"},
        {{"--csv", old}, "unexpected argument"},
        {{"--svg", "c.svg"}, "'--svg' goes with --table"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunBench(c.Arguments);
        EXPECT_EQ(outcome.Status, 2) << c.Err;
        EXPECT_EQ(outcome.Out, "") << c.Err;
        EXPECT_NE(outcome.Err.find(c.Err), std::string::npos) << outcome.Err;
    }
    // 64 runs make a table.
    many.pop_back();
    // Just inside the limit. The files all name the same processor, so the table numbers them to
    // tell them apart, and the 64th ends in #64.
    const Outcome sixtyFour = RunBench(many);
    EXPECT_EQ(sixtyFour.Status, 0) << sixtyFour.Err;
    EXPECT_NE(sixtyFour.Out.find("Test CPU #64"), std::string::npos);
}

TEST(CommandLine, ATableOnATerminalColoursEachRoutinesFastestAndSlowest) {
    if (e2e::TmuxVersion().empty()) GTEST_FAIL() << "tmux is needed";
    for (const char* noColour : {"NO_COLOR=", "NO_COLOR=1"}) {
        e2e::TmuxSession session({90, 40, "tmux-256color", {noColour}});
        WriteFasterAndSlower(session.WorkingFolder());
        const HeldRun run = RunToItsLastLine(session, {"--table", "old.json", "new.json"}, "  new.json");
        ASSERT_TRUE(run.Shown) << session.LastError() << e2e::Dump(session);
        EXPECT_EQ(run.Status, 0) << e2e::Dump(session);
        const std::vector<std::string>& screen = run.Screen;
        const std::vector<std::vector<e2e::CellStyle>>& styles = run.Styles;
        // Slot 1: the new run faster; slot 2: the old one; slot 3: the same in both.
        const bool coloured = std::string(noColour) == "NO_COLOR=";
        // The colours expected in slots 1 to 3. For old.json, #1, they come from 1000 against 800,
        // slower, 1; 1000 against 1200, faster, 2; and 700 against 700, no colour. new.json, #2,
        // is the mirror image.
        const std::vector<std::pair<std::string, std::vector<int>>> rows{{"Test CPU #1", {1, 2, -1}},
                                                                         {"Test CPU #2", {2, 1, -1}}};
        for (const auto& [name, colours] : rows) {
            std::size_t row = 0;
            while (row < screen.size() && screen[row].rfind(name + " ", 0) != 0) ++row;
            // The search stops at the end of the screen when the name is missing; this keeps that
            // from being used as an index.
            ASSERT_LT(row, std::min(screen.size(), styles.size())) << name << "\n" << e2e::Dump(session);
            const std::string& line = screen[row];  // ASCII: a byte is a column
            // Starts behind the five letters of "chain", since the digit in "Test CPU #1" would
            // otherwise be taken for the first figure.
            std::size_t at = line.find("chain") + 5;
            for (const int colour : colours) {
                // Goes to the first digit of the next figure. When there is none, the result is
                // npos, which the ASSERT below catches.
                at = line.find_first_of("0123456789", at);
                ASSERT_LT(at, styles[row].size()) << line;
                EXPECT_EQ(styles[row][at].Foreground, coloured ? colour : -1) << noColour << ": " << line;
                EXPECT_EQ(styles[row][0].Foreground, -1) << line;
                // Moves to the blank behind the figure, so the next search does not find the
                // second digit of the same one.
                at = line.find(' ', at);
            }
        }
    }
}

// Writes to /dev/full fail with "no space left" although opening it succeeds, so the bench learns
// of it only when it writes. It must report that and not end with 0 after losing its output.
TEST(CommandLine, AFullDiskIsAFailureWithAMessage) {
    for (const char* option : {"--report", "--json", "--help"}) {
        const Outcome outcome = RunBench({option}, "/dev/full");
        EXPECT_EQ(outcome.Status, 1) << option;
        EXPECT_NE(outcome.Err.find("standard output"), std::string::npos) << option << ": " << outcome.Err;
    }
}

}  // namespace

// ---- Routines of one's own, from a library ----

const std::string Routines = e2e::TestRoutines();

// Joins the library and a symbol into the PATH:SYMBOL form --routine takes.
std::string Routine(const char* symbol) { return Routines + ":" + symbol; }

// The report's row of a slot, and its four result cells without their blanks.
std::string SlotRowOf(const std::string& report, int slot) {
    // The frame character is three bytes in UTF-8, and with two digits, a blank and the zero that
    // makes seven of the eight.
    char start[8];
    std::snprintf(start, sizeof start, "│%02d ", slot);
    for (const std::string& line : Lines(report))
        if (line.rfind(start, 0) == 0) return line;
    // No row for this slot; the tests use the empty string to show that a slot was left out of the
    // report.
    return {};
}

// Cuts a row at its vertical bars. The row starts with one, so the first cell is always empty, and
// text after the last bar would be dropped; the eight columns' worth of edges give the seven cells
// the tests ask for.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t at = 0; at < row.size();) {
        // The bar is matched as its three UTF-8 bytes and at moves past all three; other text is
        // copied byte by byte below.
        if (row.compare(at, 3, "│") == 0) {
            const auto begin = cell.find_first_not_of(' ');
            // Blanks are cut at both ends and kept inside, so "  Bad Boy " becomes "Bad Boy". A
            // cell of blanks alone becomes empty, since find_first_not_of has no position to give.
            cells.push_back(begin == std::string::npos ? "" : cell.substr(begin, cell.find_last_not_of(' ') - begin + 1));
            cell.clear();
            at += 3;
        } else {
            cell += row[at++];
        }
    }
    return cells;  // "", notes, size, four results
}

// Accepts digits with separators, such as "1,234" or "12.5", and turns down "N/A", "Bad Boy" and
// an empty cell.
bool IsCount(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789.,") == std::string::npos;
}

using quendle::rows::Free;

// The Algorithm notes cell of a slot: its number and its label.
std::string Notes(int slot, const std::string& label) {
    // Two digits, a blank and the zero fill the four bytes exactly, which is enough for the slot
    // numbers up to 16.
    char number[4];
    std::snprintf(number, sizeof number, "%02d ", slot);
    return number + label;
}

// A slot of the JSON document by its number.
const nlohmann::json& JsonSlot(const nlohmann::json& document, int number) {
    return document["slots"][static_cast<std::size_t>(number - 1)];
}

// --report stands between the routines on purpose, as the options may come in any order. The three
// routines go into the free slots in the order they are given.
TEST(Routines, ARightOneIsMeasuredInTheFirstFreeSlotAWrongOneIsABadBoy) {
    const Outcome outcome = RunBench({"--routine", Routine("widen_right"), "--report", "--routine",
                                      Routine("widen_wrong"), "--routine", Routine("widen_plain")});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");
    const std::vector<std::string> right = Cells(SlotRowOf(outcome.Out, Free(0)));
    ASSERT_EQ(right.size(), 7u) << outcome.Out;
    EXPECT_EQ(right[1], Notes(Free(0), "Test / right"));
    // The ELF symbol table's size comes before the one the library exports (77).
    EXPECT_TRUE(IsCount(right[2]) && right[2] != "0" && right[2] != "77") << right[2];
    for (int k = 3; k < 7; ++k) EXPECT_TRUE(IsCount(right[k])) << right[k];
    const std::vector<std::string> wrong = Cells(SlotRowOf(outcome.Out, Free(1)));
    ASSERT_EQ(wrong.size(), 7u) << outcome.Out;
    EXPECT_EQ(wrong[1], Notes(Free(1), "Test / wrong"));
    for (int k = 3; k < 7; ++k) EXPECT_EQ(wrong[k], "Bad Boy");
    // No label: the file's name and the symbol, cut to the column.
    const std::vector<std::string> plain = Cells(SlotRowOf(outcome.Out, Free(2)));
    ASSERT_EQ(plain.size(), 7u) << outcome.Out;
    // The label is cut at 30 characters: the file name has 24, " / " three, which leaves three of
    // the symbol, "wid".
    EXPECT_EQ(plain[1], Notes(Free(2), "quendle_test_routines.so / wid"));
    EXPECT_TRUE(IsCount(plain[2]) && plain[2] != "0") << plain[2];
    EXPECT_EQ(SlotRowOf(outcome.Out, Free(3)), "") << "the report ends after the last routine";
}

// As many routines as there are free slots: each takes one, none is left out unseen.
TEST(Routines, OneForEachFreeSlotFillsThemAll) {
    std::vector<std::string> arguments{"--report"};
    for (int i = 0; i < quendle::UserSlotCount; ++i) arguments.insert(arguments.end(), {"--routine", Routine("widen_right")});
    const Outcome outcome = RunBench(arguments);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");
    for (int i = 0; i < quendle::UserSlotCount; ++i) {
        const std::vector<std::string> cells = Cells(SlotRowOf(outcome.Out, Free(i)));
        ASSERT_EQ(cells.size(), 7u) << outcome.Out;
        EXPECT_EQ(cells[1], Notes(Free(i), "Test / right"));
    }
    // The two tag lines are not among the rows ReportRowsWith counts, hence the 2.
    EXPECT_EQ(Lines(outcome.Out).size(), 2 + quendle::rows::ReportRowsWith(quendle::UserSlotCount));
}

// A routine kept out for crashing would have no row, and one with wrong results would read "Bad
// Boy"; four counts show that it ran and was right.
TEST(Routines, TheHarnessCallsWithTheStackAlignedAsTheConventionPromises) {
    const Outcome outcome = RunBench({"--report", "--routine", Routine("widen_on_aligned_stack")});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    const std::vector<std::string> cells = Cells(SlotRowOf(outcome.Out, Free(0)));
    ASSERT_EQ(cells.size(), 7u) << outcome.Out;
    for (int k = 3; k < 7; ++k) EXPECT_TRUE(IsCount(cells[k])) << cells[k];
}

// Saves a run with the routine in the first free slot and another with it in the second, so the
// comparison can only pair them by label.
TEST(Routines, TheJsonNamesFileSymbolAndPlaceAndCompareMatchesByLabel) {
    e2e::TempFolder folder;
    const std::string old = folder.Path() + "/old.json", now = folder.Path() + "/new.json";
    const Outcome first = RunBench({"--json", "--budget", "200", "--routine", Routine("widen_right")}, old.c_str());
    ASSERT_EQ(first.Status, 0) << first.Err;
    const nlohmann::json document = nlohmann::json::parse(ReadAll(old), nullptr, false);
    ASSERT_FALSE(document.is_discarded());
    const auto& slot = JsonSlot(document, Free(0));
    EXPECT_EQ(slot["number"], Free(0));
    EXPECT_EQ(slot["label"], "Test / right");
    EXPECT_EQ(slot["status"], "measured");
    EXPECT_GT(slot["size"].get<int>(), 0);
    for (const auto& reading : slot["readings"]) EXPECT_TRUE(reading.is_number_unsigned());
    EXPECT_EQ(slot["routine"]["file"], Routines);
    EXPECT_EQ(slot["routine"]["symbol"], "widen_right");
    ASSERT_TRUE(slot["routine"]["mod_64"].is_number_unsigned());
    // A remainder of a division by 64, so it has to lie between 0 and 63.
    EXPECT_LT(slot["routine"]["mod_64"].get<int>(), 64);
    // Slot 1 is built in and came from no file, so it has no routine entry.
    EXPECT_TRUE(document["slots"][0]["routine"].is_null());

    // In the other run the same routine comes second, a slot later: it is still the one compared.
    const Outcome second = RunBench(
        {"--json", "--budget", "200", "--routine", Routine("widen_plain"), "--routine", Routine("widen_right")},
        now.c_str());
    ASSERT_EQ(second.Status, 0) << second.Err;
    const Outcome compared = RunBench({"--compare", old, now, "--json"});
    ASSERT_EQ(compared.Status, 0) << compared.Err;
    const nlohmann::json comparison = nlohmann::json::parse(compared.Out, nullptr, false);
    ASSERT_FALSE(comparison.is_discarded()) << compared.Out;
    int rightRows = 0;
    for (const auto& row : comparison["slots"]) {
        if (row["label"] != "Test / right") continue;
        ++rightRows;
        // The row carries the number the slot has in the new run, where widen_plain took the first
        // free slot.
        EXPECT_EQ(row["number"], Free(1));
        EXPECT_EQ(row["old"]["status"], "measured");
        EXPECT_EQ(row["new"]["status"], "measured");
    }
    // Matching by slot number would give two rows for this label, one for each run; a single row
    // shows that the two were joined.
    EXPECT_EQ(rightRows, 1) << compared.Out;
}

TEST(Routines, OneTheMachineCannotRunReadsNotAvailable) {
    // The program's own probe: the features it reports for this machine.
    const Outcome json = RunBench({"--json", "--budget", "100"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    // The program's own list is used so that the test and the bench agree on what this machine
    // lacks.
    const nlohmann::json features = nlohmann::json::parse(json.Out, nullptr, false)["features"];
    const std::vector<std::pair<const char*, const char*>> sets{
        {"MMX", "needs_mmx"}, {"SSE2", "needs_sse2"}, {"SSE4.1", "needs_sse41"}, {"AVX2", "needs_avx2"},
        {"AVX-512BW", "needs_avx512bw"}};
    const char* lacking = nullptr;
    // The loop does not stop at a find, so the last missing set in the list is the one tested. A
    // set the document does not mention is passed over.
    for (const auto& [set, symbol] : sets)
        if (features.contains(set) && !features[set].get<bool>()) lacking = symbol;
    if (lacking == nullptr)
        GTEST_SKIP() << "this machine has every instruction set a slot may need (the unit tests mask them)";
    const Outcome outcome = RunBench({"--report", "--routine", Routine(lacking)});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    const std::vector<std::string> cells = Cells(SlotRowOf(outcome.Out, Free(0)));
    ASSERT_EQ(cells.size(), 7u) << outcome.Out;
    for (int k = 3; k < 7; ++k) EXPECT_EQ(cells[k], "N/A");
}

// The three faulty routines come first, so the good one reaching the first free slot shows that
// slots are given only to routines that pass the trial call.
TEST(Routines, ACrashAnIllegalInstructionAndAHangAreKeptOutAndTheBenchGoesOn) {
    const Outcome outcome = RunBench({"--report", "--routine", Routine("illegal_instruction"), "--routine",
                                      Routine("write_to_null"), "--routine", Routine("hang"), "--routine",
                                      Routine("widen_right")});
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    // The start shared by the three messages; what follows is the symbol and what it did.
    const std::string name = "quendle: " + Routines + ":";
    EXPECT_NE(outcome.Err.find(name + "illegal_instruction executed an illegal instruction (SIGILL): it is left out "
                                      "of the table\n"),
              std::string::npos)
        << outcome.Err;
    EXPECT_NE(outcome.Err.find(name + "write_to_null crashed when called (SIGSEGV): it is left out of the table\n"),
              std::string::npos)
        << outcome.Err;
    EXPECT_NE(outcome.Err.find(name + "hang did not return within 5 s (it hangs): it is left out of the table\n"),
              std::string::npos)
        << outcome.Err;
    // The one that returns takes the first free slot, and is measured.
    const std::vector<std::string> cells = Cells(SlotRowOf(outcome.Out, Free(0)));
    ASSERT_EQ(cells.size(), 7u) << outcome.Out;
    EXPECT_EQ(cells[1], Notes(Free(0), "Test / right"));
    for (int k = 3; k < 7; ++k) EXPECT_TRUE(IsCount(cells[k])) << cells[k];
    // None of the three left a row behind, nor an empty slot between the rows.
    EXPECT_EQ(SlotRowOf(outcome.Out, Free(1)), "");
}

TEST(Routines, EachThatBreaksARuleIsNamedAndKeptOutAndTheOthersAreMeasured) {
    struct Case {
        const char* Symbol;
        const char* What;
    };
    // What is a part of the message and not the whole, so a case such as "slow" need not know the
    // time that was measured.
    const Case cases[] = {
        {"changes_rbx", "changed rbx"},
        {"changes_rbp", "changed rbp"},
        {"changes_r12", "changed r12"},
        {"changes_r13", "changed r13"},
        {"changes_r14", "changed r14"},
        {"changes_r15", "changed r15"},
        {"changes_all", "changed rbx, rbp, r12, r13, r14 and r15"},
        {"unmasks_mxcsr", "changed MXCSR from 0x1F80 to 0x0000"},
        {"unmasks_x87", "changed the x87 control word from 0x037F to 0x0340"},
        {"sets_direction_flag", "left the direction flag set"},
        {"writes_past_end", "wrote 64 bytes past the end of its buffer"},
        {"writes_before_start", "wrote 64 bytes before the start of its buffer"},
        {"returns_stack_off", "returned with the stack pointer 8 bytes too high"},
        {"slow", "ms for one call (a call may take 50 ms)"},
    };
    // All but one free slot's worth of them and a right one a run: one routine a free slot
    // at most.
    const std::size_t count = std::size(cases);
    // One free slot in each run is kept for widen_right. With six free slots the 14 cases would go
    // in runs of five, five and four. The step has to be at least 1, so the table needs two free
    // slots or more.
    const std::size_t batch = quendle::UserSlotCount - 1;
    for (std::size_t first = 0; first < count; first += batch) {
        std::vector<std::string> arguments{"--json", "--budget", "200"};
        for (std::size_t i = first; i < count && i < first + batch; ++i)
            arguments.insert(arguments.end(), {"--routine", Routine(cases[i].Symbol)});
        arguments.insert(arguments.end(), {"--routine", Routine("widen_right")});
        const Outcome outcome = RunBench(arguments);
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        const std::vector<std::string> told = Lines(outcome.Err);
        // One line for each faulty routine and no other. The expression is the size of this batch:
        // with steps of five the last one begins at 10 and gives min(14, 15) - 10 = 4.
        ASSERT_EQ(told.size(), std::min(count, first + batch) - first) << outcome.Err;
        for (std::size_t i = first; i < count && i < first + batch; ++i) {
            // The messages come in the order of the command line, so line and case are matched by
            // their place in the batch.
            const std::string& line = told[i - first];
            EXPECT_EQ(line.rfind("quendle: " + Routine(cases[i].Symbol) + " ", 0), 0u) << line;
            EXPECT_NE(line.find(cases[i].What), std::string::npos) << line;
            EXPECT_NE(line.find(": it is left out of the table"), std::string::npos) << line;
        }
        const nlohmann::json document = nlohmann::json::parse(outcome.Out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << outcome.Out;
        const nlohmann::json& right = JsonSlot(document, Free(0));
        EXPECT_EQ(right["label"], "Test / right");
        EXPECT_EQ(right["status"], "measured");
        // The routines left out take no slot, so everything after the good one is still free.
        EXPECT_EQ(JsonSlot(document, Free(1))["status"], "empty");
        EXPECT_EQ(document["slots"][4]["status"], document["slots"][4]["readings"][0].is_null() ? "n/a" : "measured")
            << "the built-in slots are measured as ever";
    }
}

// A routine that behaves on its trial call gets past the check, so it keeps its slot and is
// reported there with wrong results. That is the difference from the rules broken at once, where
// there is a message and no slot.
TEST(Routines, OneThatBreaksEveryRuleOnlyFromItsSecondCallIsABadBoyAndTheBenchGoesOn) {
    const Outcome report = RunBench({"--report", "--routine", Routine("breaks_later"), "--routine", Routine("widen_right")});
    ASSERT_EQ(report.Status, 0) << report.Err;
    EXPECT_EQ(report.Err, "");
    const std::vector<std::string> broken = Cells(SlotRowOf(report.Out, Free(0))),
                                   right = Cells(SlotRowOf(report.Out, Free(1)));
    ASSERT_EQ(broken.size(), 7u) << report.Out;
    ASSERT_EQ(right.size(), 7u) << report.Out;
    // The two stand side by side in one run: the broken routine must not spoil the readings of the
    // one after it.
    for (int k = 3; k < 7; ++k) {
        EXPECT_EQ(broken[k], "Bad Boy");
        EXPECT_TRUE(IsCount(right[k])) << right[k];
    }
    // Run again for the JSON, where the status is written in small letters, "bad boy".
    const Outcome json =
        RunBench({"--json", "--budget", "200", "--routine", Routine("breaks_later"), "--routine", Routine("widen_right")});
    ASSERT_EQ(json.Status, 0) << json.Err;
    const nlohmann::json document = nlohmann::json::parse(json.Out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.Out;
    EXPECT_EQ(JsonSlot(document, Free(0))["status"], "bad boy");
    EXPECT_EQ(JsonSlot(document, Free(1))["status"], "measured");
}

// Loading a library runs its start-up code inside the process that loads it. Anything printed
// there would come before [code] or make the JSON unreadable, so both forms are checked.
TEST(Routines, WhatALibrarysStartUpCodeWritesNeverReachesTheOutput) {
    const std::string loud = e2e::TestLibrary("quendle_loud_routines") + ":widen_loud";
    const Outcome report = RunBench({"--report", "--routine", loud});
    ASSERT_EQ(report.Status, 0) << report.Err;
    EXPECT_EQ(report.Out.rfind("[code]", 0), 0u) << report.Out;
    EXPECT_EQ(report.Out.find("loud routines"), std::string::npos) << report.Out;
    const Outcome json = RunBench({"--json", "--budget", "200", "--routine", loud});
    ASSERT_EQ(json.Status, 0) << json.Err;
    EXPECT_FALSE(nlohmann::json::parse(json.Out, nullptr, false).is_discarded()) << json.Out;
    EXPECT_EQ(json.Out.find("loud routines"), std::string::npos);
}

TEST(Routines, WhatCannotBeLoadedOrNamedEndsWithStatusTwo) {
    e2e::TempFolder folder;
    const std::string text = folder.Path() + "/notes.txt";
    std::ofstream(text) << "no library\n";
    // One for each free slot and one more.
    std::vector<std::string> tooMany;
    // The <= makes one routine more than there are free slots.
    for (int i = 0; i <= quendle::UserSlotCount; ++i) {
        tooMany.push_back("--routine");
        tooMany.push_back(Routine("widen_right"));
    }
    struct Case {
        std::vector<std::string> Arguments;
        std::string Err;
    };
    // From the file to the command line: what does not load, then symbols that are missing, then
    // labels, requirements and sizes that do not hold up, then too many routines or an option they
    // do not go with. Messages quoted up to their newline are checked to the end.
    const Case cases[] = {
        // With the loader's own words after it.
        {{"--routine", text + ":widen"},
         "quendle: " + text + ": is not a shared library (or DLL) that this program can load (" + text + ": "},
        {{"--routine", e2e::TestLibrary("quendle_exiting_routines") + ":widen_never"},
         "quendle: " + e2e::TestLibrary("quendle_exiting_routines") + ": ended the process that loaded it (exit status 3)\n"},
        {{"--routine", folder.Path() + "/missing.so:widen"}, "quendle: " + folder.Path() + "/missing.so: no such file\n"},
        {{"--routine", Routine("no_such_routine")}, "quendle: " + Routines + ": has no symbol 'no_such_routine'\n"},
        {{"--routine", Routines}, "is not PATH:SYMBOL"},
        {{"--routine", Routine("bad_label"), "--report"}, "bad_label_label is not printable text"},
        {{"--routine", Routine("long_label")}, "long_label_label is longer than the 30 characters"},
        {{"--routine", Routine("needs_unknown")},
         "needs_unknown_requires (\"AVX3\") names no instruction set the bench knows: one of MMX, SSE2, SSE4.1, AVX2, "
         "AVX-512BW\n"},
        {{"--routine", Routine("tiny_size")}, "tiny_size_size is 1 byte, not a 4-byte number (uint32_t)\n"},
        {{"--routine", Routine("huge_size")},
         "the size of 'huge_size', 100000000 bytes, does not fit the Proc Size column (at most 99999999)\n"},
        {{"--routine", Routine("past_library")}, "the size of 'past_library', 50462981 bytes, runs past the end of the library ("},
        {tooMany, "quendle: " + std::to_string(quendle::UserSlotCount + 1) + " routines for the " +
                      std::to_string(quendle::UserSlotCount) + " free slots of the table"},
        {{"--routine"}, "'--routine' takes PATH:SYMBOL"},
        {{"--compare", "a.json", "b.json", "--routine", Routine("widen_right")}, "'--routine' goes with --report"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunBench(c.Arguments);
        EXPECT_EQ(outcome.Status, 2) << c.Arguments[1];
        EXPECT_EQ(outcome.Out, "");
        // Only a part has to match, because some messages go on with text that belongs to the
        // system, such as the loader's own words.
        EXPECT_NE(outcome.Err.find(c.Err), std::string::npos) << outcome.Err;
        EXPECT_EQ(outcome.Err.find('\x1b'), std::string::npos) << "no byte of the file reaches the terminal";
    }
}
