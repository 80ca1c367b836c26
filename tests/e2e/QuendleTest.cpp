// The bench as a user meets it: started in a 90 x 40 terminal, driven by keys, left with
// the terminal as it was.
// Over 400 lines: a case for each command and each way out.
#include <gtest/gtest.h>

#include <cstring>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/SlotTableRows.h"
#include "tests/e2e/TmuxSession.h"

namespace e2e {
namespace {

const std::string Title = "New Quendle Ver. 1.30 // Conversion of a string byte to word byte";
const std::string EmptyLabel = "Here can be your advertisement";
const std::string NoTerminalMessage = "quendle: standard input and output must be a terminal (90 x 40 or larger)\n";
// Where a pass ends: the last slot's row, with its label as the table has it.
constexpr int LastSlotRow = quendle::SlotRow(quendle::SlotCount);
std::string LastLabel() { return quendle::rows::Label(quendle::SlotCount); }


class QuendleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TmuxVersion().empty())
            << "tmux is not installed or cannot run; the end-to-end tests need it (apt-get install tmux)";
    }

    // Started and through its first pass: the last slot row is written.
    void StartAndWaitForPass(TmuxSession& session) {
        ASSERT_TRUE(session.StartQuendle()) << session.LastError();
        ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    }

};

// The words of `stty -a`, to tell "echo" from "-echo".
std::vector<std::string> SttyWords(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::stringstream stream(line);
        std::string word;
        while (stream >> word) {
            if (!word.empty() && word.back() == ';') word.pop_back();
            words.push_back(word);
        }
    }
    return words;
}

bool HasWord(const std::vector<std::string>& words, const std::string& word) {
    for (const std::string& w : words)
        if (w == word) return true;
    return false;
}

// What the shell runs around the bench: it keeps the terminal's modes before and after,
// reports how the bench ended, then reads a line typed at the terminal and prints it back,
// and ends after one more line. Job control as in an interactive shell: the bench is a
// job of its own in the foreground, Ctrl+C reaches it alone, and the shell (which traps
// SIGINT) goes on when a signal has ended it. No core files of the signals that dump one.
const std::string ShellBeforeQuendle = "set -m; trap : INT; ulimit -c 0; stty -g > modes.before";
const std::string ShellAfterQuendle =
    "status=$?; stty -g > modes.after; echo done:$status; stty -a; echo ready; read line; echo got:$line; read end";

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shell has taken the terminal back: its modes are exactly as before, the main screen
// is back, the cursor shows, and a typed line is echoed and read.
void ExpectTerminalRestored(TmuxSession& session, int expectedStatus) {
    const std::string done = "done:" + std::to_string(expectedStatus);
    ASSERT_TRUE(session.WaitForText(done, true)) << Dump(session);
    ASSERT_TRUE(session.WaitForText("ready", true)) << Dump(session);
    const std::string before = FileText(session.WorkingFolder() + "/modes.before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(FileText(session.WorkingFolder() + "/modes.after"), before);
    EXPECT_FALSE(session.AlternateScreen());
    const std::vector<std::string> words = SttyWords(session.Screen(true));
    EXPECT_TRUE(HasWord(words, "icanon"));
    EXPECT_TRUE(HasWord(words, "echo"));
    EXPECT_TRUE(HasWord(words, "icrnl"));
    EXPECT_TRUE(HasWord(words, "isig"));
    EXPECT_TRUE(session.CursorVisible());
    ASSERT_TRUE(session.SendText("typed-line"));
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    EXPECT_TRUE(session.WaitForText("got:typed-line", true)) << Dump(session);
    // The shell waits for one more line: a pane that ends at once may lose its last output.
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(session.WaitForExit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
    // The line was echoed as it was typed, on a line of its own.
    const std::vector<std::string> lines = session.Screen(true);
    bool echoed = false;
    for (const std::string& line : lines) echoed = echoed || line.rfind("typed-line", 0) == 0;
    EXPECT_TRUE(echoed);
}

TEST_F(QuendleTest, ShowsItsTitleInTheTerminalTitle) {
    TmuxSession session;
    StartAndWaitForPass(session);
    EXPECT_TRUE(TmuxSession::WaitUntil([&] { return session.PaneTitle() == Title; })) << session.PaneTitle();
    ASSERT_TRUE(session.Quit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

TEST_F(QuendleTest, WritesTheSixteenSlotRowsAtTheirCells) {
    TmuxSession session;
    StartAndWaitForPass(session);
    EXPECT_EQ(session.Cells(4, 6, 13), "Morvik / MMX ");
    EXPECT_EQ(session.Cells(4, 8, 14), "Dellan / SSE2 ");
    for (int slot = 1; slot <= 16; ++slot) {
        const int row = 4 + 2 * slot;
        SCOPED_TRACE("slot " + std::to_string(slot));
        const std::string size = session.Cells(37, row, 8);
        EXPECT_EQ(session.Cells(4, row, 31), quendle::rows::LabelField(slot));
        if (!quendle::rows::IsFree(slot)) {
            EXPECT_TRUE(size[0] >= '1' && size[0] <= '9') << size;
        } else {
            EXPECT_EQ(session.Cells(4, row, 30), EmptyLabel);
            EXPECT_EQ(size, "0       ");
        }
    }
    // The frame's corners: the screen is drawn from the terminal's top left cell.
    EXPECT_EQ(session.Cells(0, 0, 1), "┌");
    EXPECT_EQ(session.Cells(89, 39, 1), "┘");
    EXPECT_FALSE(session.CursorVisible());
    ASSERT_TRUE(session.Quit()) << Dump(session);
}

TEST_F(QuendleTest, EscEndsWithCodeZeroAndHandsBackAWorkingTerminal) {
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ExpectTerminalRestored(session, 0);
}

TEST(QuendleWithoutTerminal, SaysWhatItNeedsAndEndsWithCodeOne) {
    const CommandResult r = RunCommand({QuendleBinary()});
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(r.ExitStatus, 1);
    EXPECT_EQ(r.Errors, NoTerminalMessage);
    EXPECT_EQ(r.Output, "");
}

struct ColourCase {
    const char* Name;
    const char* Terminal;
    // In the terminal's numbering: red 1, green 2, blue 4, bright + 8.
    int FrameForeground;  // white of 0x1F
    int LabelForeground;  // yellow of 0x1E
    int Background;       // blue of both
    bool Bold;            // eight colours: bold gives a foreground its intensity
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.Terminal; }

class QuendleColours : public QuendleTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(QuendleColours, MapsTheConsoleColoursToTheTerminals) {
    const ColourCase& c = GetParam();
    TmuxSession session({90, 40, c.Terminal, {}});
    StartAndWaitForPass(session);
    const std::vector<CellStyle> frame = session.RowStyles(0);
    const std::vector<CellStyle> slot = session.RowStyles(LastSlotRow);
    ASSERT_GE(frame.size(), 90u);
    ASSERT_GE(slot.size(), 90u);
    EXPECT_EQ(frame[0].Foreground, c.FrameForeground);
    EXPECT_EQ(frame[0].Background, c.Background);
    EXPECT_EQ(frame[0].Bold, c.Bold);
    EXPECT_EQ(frame[0].ShownForeground(), 15);
    EXPECT_EQ(slot[4].Foreground, c.LabelForeground);
    EXPECT_EQ(slot[4].Background, c.Background);
    EXPECT_EQ(slot[4].Bold, c.Bold);
    EXPECT_EQ(slot[4].ShownForeground(), 11);
    ASSERT_TRUE(session.Quit()) << Dump(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, QuendleColours,
                         ::testing::Values(ColourCase{"Sixteen", "tmux-256color", 15, 11, 4, false},
                                           ColourCase{"Eight", "screen", 7, 3, 4, true},
                                           ColourCase{"Xterm", "xterm", 7, 3, 4, true},
                                           ColourCase{"LinuxConsole", "linux", 7, 3, 4, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every cell of the first screen, against the same screen on a terminal of 256 colours:
// a bright foreground is its base colour in bold, a bright background its base colour.
// A blank shows no foreground, so only its background counts, and so does a cell whose
// text differs between the two runs (the counts, the time).
class QuendleEightColours : public QuendleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuendleEightColours, ShowEveryCellAsSixteenColoursDoWithBoldForBright) {
    TmuxSession reference;
    StartAndWaitForPass(reference);
    const std::vector<std::vector<CellStyle>> expected = reference.ScreenStyles();
    const std::vector<std::string> expectedText = reference.Screen();
    ASSERT_TRUE(reference.Quit()) << Dump(reference);

    TmuxSession session({90, 40, GetParam(), {}});
    StartAndWaitForPass(session);
    const std::vector<std::vector<CellStyle>> shown = session.ScreenStyles();
    const std::vector<std::string> text = session.Screen();
    ASSERT_EQ(expected.size(), 40u);
    ASSERT_EQ(shown.size(), 40u);
    ASSERT_EQ(text.size(), 40u);
    ASSERT_EQ(expectedText.size(), 40u);
    int differing = 0, bright = 0, glyphs = 0;
    for (std::size_t row = 0; row < 40; ++row) {
        const std::vector<std::string> characters = SplitCharacters(text[row]);
        const std::vector<std::string> expectedCharacters = SplitCharacters(expectedText[row]);
        ASSERT_EQ(expectedCharacters.size(), 90u) << row;
        ASSERT_EQ(expected[row].size(), 90u) << row;
        ASSERT_EQ(shown[row].size(), 90u) << row;
        ASSERT_EQ(characters.size(), 90u) << row;
        for (std::size_t column = 0; column < 90; ++column) {
            const CellStyle& want = expected[row][column];
            const CellStyle& got = shown[row][column];
            ASSERT_FALSE(want.Bold) << "sixteen colours need no bold, cell " << column << "," << row;
            const bool blank = characters[column] == " " || characters[column] != expectedCharacters[column];
            glyphs += !blank;
            bright += !blank && want.Foreground >= 8;
            const int background = want.Background >= 8 ? want.Background - 8 : want.Background;
            const bool same = got.Background == background &&
                              (blank || (got.Foreground >= 0 && got.Foreground < 8 &&
                                         got.ShownForeground() == want.Foreground));
            if (!same && differing++ < 5)
                ADD_FAILURE() << "cell " << column << "," << row << ": foreground " << got.Foreground
                              << (got.Bold ? " bold" : "") << " on " << got.Background << ", expected "
                              << want.Foreground << " on " << want.Background;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(bright, glyphs / 2) << "the main screen is mostly bright text";
    ASSERT_TRUE(session.Quit()) << Dump(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, QuendleEightColours, ::testing::Values("xterm", "linux"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(QuendleTest, ATooSmallTerminalShowsWhatFitsAndTheSizeNeededUntilItGrows) {
    TmuxSession session({80, 30, "tmux-256color", {}});
    ASSERT_TRUE(session.StartQuendle()) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, quendle::SlotRow(12), quendle::rows::Label(12))) << Dump(session);
    EXPECT_NE(session.Screen()[29].find("needs a terminal of 90 x 40"), std::string::npos);
    EXPECT_EQ(session.Cells(0, 0, 1), "┌");
    ASSERT_TRUE(session.Resize(90, 40));
    ASSERT_TRUE(session.WaitForCells(89, 39, "┘")) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("needs a terminal"));
    EXPECT_EQ(session.Cells(4, LastSlotRow, 31), quendle::rows::LabelField(quendle::SlotCount));
    ASSERT_TRUE(session.Quit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

TEST_F(QuendleTest, HelpKeysShowTheHelpScreenUntilTheNextKey) {
    TmuxSession session;
    StartAndWaitForPass(session);
    const std::vector<std::string> results = session.Screen();
    for (const char* key : {"F1", "h", "H"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(session.SendKeys({key}));
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() != results; })) << Dump(session);
        ASSERT_TRUE(session.SendKeys({"x"}));
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    }
    ASSERT_TRUE(session.Quit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

// The bench's own process: the one child of the shell.
int BenchProcess(TmuxSession& session) {
    const std::vector<int> children = ChildProcesses(session.PanePid());
    return children.size() == 1 ? children[0] : -1;
}

// The pane's terminal modes as `stty -g` tells them, read from outside.
std::string PaneModes(TmuxSession& session) {
    const std::string tty = session.PaneTty();
    return RunCommand({"stty", "-g"}, tty.c_str()).Output;
}

// Run, and back once the pass computes: the bench has read the key and runs. A pass reads
// no keys while it runs; it is short, so this looks often and asks tmux nothing meanwhile.
void StartPass(TmuxSession& session, int bench) {
    const std::string tty = session.PaneTty();
    ASSERT_TRUE(session.SendKeys({"r"}));
    const auto deadline = std::chrono::steady_clock::now() + DefaultTimeout;
    bool computing = false;
    while (!computing && std::chrono::steady_clock::now() < deadline) {
        computing = PendingInput(tty) == 0 && ProcessState(bench) == 'R';
        if (!computing) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(computing) << Dump(session);
}

std::string WithoutTrailingSpaces(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The screen with the result columns of the slot rows blanked: what a pass leaves alone.
constexpr int FirstResultColumn = 46;
constexpr int LastResultColumn = 88;
constexpr int FirstSlotRow = 6;
std::vector<std::string> WithoutResults(const std::vector<std::string>& screen) {
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < screen.size(); ++row) {
        std::vector<std::string> cells = SplitCharacters(screen[row]);
        const bool slotRow = static_cast<int>(row) >= FirstSlotRow && static_cast<int>(row) <= LastSlotRow;
        for (int c = FirstResultColumn; slotRow && c <= LastResultColumn && c < static_cast<int>(cells.size()); ++c)
            cells[static_cast<std::size_t>(c)] = " ";
        std::string text;
        for (const std::string& cell : cells) text += cell;
        rows.push_back(text);
    }
    return rows;
}

// The screen once it differs from `from` and two looks in a row agree.
std::vector<std::string> SettledScreenOtherThan(TmuxSession& session, const std::vector<std::string>& from) {
    std::vector<std::string> last;
    TmuxSession::WaitUntil([&] {
        std::vector<std::string> now = session.Screen();
        const bool settled = now != from && now == last;
        last = std::move(now);
        return settled;
    });
    return last;
}

enum class Moment { WaitingForKeys, DuringPass };

struct SignalCase {
    int Signal;
    std::string Name;
    Moment When;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.Name; }

// Every signal whose default action ends the process (the real-time ones by the ends of
// their range), each while the bench waits for keys and while a pass runs.
std::vector<SignalCase> EndingSignalCases() {
    const std::pair<int, const char*> signals[] = {
        {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},     {SIGQUIT, "SIGQUIT"},     {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"},   {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},
        {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"},   {SIGUSR2, "SIGUSR2"},     {SIGPIPE, "SIGPIPE"},
        {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"},   {SIGSTKFLT, "SIGSTKFLT"}, {SIGXCPU, "SIGXCPU"},
        {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},   {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},
        {SIGSYS, "SIGSYS"},       {SIGRTMIN, "SIGRTMIN"}, {SIGRTMAX, "SIGRTMAX"},
    };
    std::vector<SignalCase> cases;
    for (const auto& [signal, name] : signals) {
        cases.push_back({signal, name, Moment::WaitingForKeys});
        cases.push_back({signal, std::string(name) + "DuringPass", Moment::DuringPass});
    }
    return cases;
}

class QuendleSignals : public QuendleTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(QuendleSignals, RestoreTheTerminalAndEndByTheSignal) {
    const SignalCase& c = GetParam();
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const int bench = BenchProcess(session);
    ASSERT_GT(bench, 0);
    // What the bench changed, and the signal must undo.
    EXPECT_TRUE(session.AlternateScreen());
    EXPECT_FALSE(session.CursorVisible());
    EXPECT_NE(PaneModes(session), FileText(session.WorkingFolder() + "/modes.before"));
    if (c.When == Moment::DuringPass) {
        ASSERT_NO_FATAL_FAILURE(StartPass(session, bench));
    }
    ASSERT_EQ(::kill(bench, c.Signal), 0);
    ExpectTerminalRestored(session, 128 + c.Signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuendleSignals, ::testing::ValuesIn(EndingSignalCases()),
                         [](const auto& info) { return info.param.Name; });

// A signal in the first milliseconds, while the bench takes the terminal over, finds the
// terminal handed back all the same.
TEST_F(QuendleTest, ASignalRightAfterStartRestoresTheTerminal) {
    for (const int signal : {SIGHUP, SIGQUIT}) {
        for (const char* delay : {"0", "0.002", "0.004", "0.006", "0.008", "0.010", "0.012", "0.015"}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " after " + delay + " s");
            TmuxSession session;
            // The signal goes to the bench itself, a child of this shell, once it runs; a
            // sender that never finds it (a bench that did not start) gives up after a few
            // seconds instead of outliving the test.
            const std::string sender = std::string("(sleep ") + delay + "; n=0; until pkill -" + std::to_string(signal) +
                                       " -P $$ -x quendle; do n=$((n + 1)); [ $n -lt 3000 ] || break; sleep 0.001; "
                                       "done) & :";
            ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle + "; " + sender, ShellAfterQuendle))
                << session.LastError();
            ExpectTerminalRestored(session, 128 + signal);
        }
    }
}

// Keys typed while a pass runs are taken in the order typed: an Esc, and a key some time
// after it, is the Esc key, which ends the bench; Alt and a key, which the terminal sends
// at once, stays Alt and that key.
// The bench started in the shell around it, its first pass over and the next one running.
void StartInShellAndPass(TmuxSession& session, int* benchOut = nullptr) {
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const int bench = BenchProcess(session);
    ASSERT_GT(bench, 0);
    StartPass(session, bench);
    if (benchOut != nullptr) *benchOut = bench;
}

TEST_F(QuendleTest, EscTypedAheadOfAKeyDuringAPassEndsTheBench) {
    // Both keys must wait unread while the pass runs, with a drawing of the pass between
    // them: the bench counts what waits at each drawing. The key follows once two more
    // readings are on the screen, so no fixed pause decides (a pass takes some 150 ms
    // here, about what such a pause was). Where the pass ends between the two, Esc alone
    // is read and the key goes to the shell: another case, tried again in a fresh session.
    bool typedAhead = false;
    for (int attempt = 0; attempt < 5 && !typedAhead; ++attempt) {
        TmuxSession session;
        int bench = 0;
        ASSERT_NO_FATAL_FAILURE(StartInShellAndPass(session, &bench));
        const std::string tty = session.PaneTty();
        ASSERT_TRUE(session.SendKeys({"Escape"}));
        for (int drawing = 0; drawing < 2; ++drawing) {
            const std::vector<std::string> before = session.Screen();
            TmuxSession::WaitUntil([&] { return session.Screen() != before; }, 1s);
        }
        ASSERT_TRUE(session.SendKeys({"h"}));
        TmuxSession::WaitUntil([&] { return PendingInput(tty) != 1; }, 1s);
        typedAhead = PendingInput(tty) == 2 && ProcessState(bench) == 'R';
        if (typedAhead) ExpectTerminalRestored(session, 0);
    }
    ASSERT_TRUE(typedAhead) << "the pass never lasted long enough to take both keys typed ahead";

    TmuxSession alt;
    ASSERT_NO_FATAL_FAILURE(StartInShellAndPass(alt));
    ASSERT_TRUE(alt.SendKeys({"M-h"}));
    EXPECT_TRUE(alt.WaitForText("[ New Quendle Ver. 1.30 - Help ]")) << Dump(alt);
    ASSERT_TRUE(alt.SendKeys({"x"}));
    ASSERT_TRUE(alt.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(alt);
    ASSERT_TRUE(alt.SendKeys({"Escape"}));
    ExpectTerminalRestored(alt, 0);
}

TEST_F(QuendleTest, CtrlCEndsTheProgramAsAnInterrupt) {
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"C-c"}));
    ExpectTerminalRestored(session, 128 + SIGINT);
}

struct SignalKeyCase {
    const char* Name;
    const char* Key;
    int Signal;
    Moment When;
};

void PrintTo(const SignalKeyCase& c, std::ostream* out) { *out << c.Name; }

class QuendleSignalKeys : public QuendleTest, public ::testing::WithParamInterface<SignalKeyCase> {};

// The terminal's interrupt and quit keys act at once, a pass running or not.
TEST_P(QuendleSignalKeys, EndTheProgramWithTheTerminalRestored) {
    const SignalKeyCase& c = GetParam();
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const int bench = BenchProcess(session);
    ASSERT_GT(bench, 0);
    if (c.When == Moment::DuringPass) {
        ASSERT_NO_FATAL_FAILURE(StartPass(session, bench));
    }
    ASSERT_TRUE(session.SendKeys({c.Key}));
    ExpectTerminalRestored(session, 128 + c.Signal);
}

INSTANTIATE_TEST_SUITE_P(Keys, QuendleSignalKeys,
                         ::testing::Values(SignalKeyCase{"CtrlCDuringPass", "C-c", SIGINT, Moment::DuringPass},
                                           SignalKeyCase{"CtrlBackslash", "C-\\", SIGQUIT, Moment::WaitingForKeys},
                                           SignalKeyCase{"CtrlBackslashDuringPass", "C-\\", SIGQUIT,
                                                         Moment::DuringPass}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A write over the file size limit is to fail as an error, not to end the bench.
TEST_F(QuendleTest, SIGXFSZLeavesTheBenchRunning) {
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const std::vector<std::string> results = session.Screen();
    const int bench = BenchProcess(session);
    ASSERT_GT(bench, 0);
    ASSERT_EQ(::kill(bench, SIGXFSZ), 0);
    // Still there and still taking keys: Help shows, any key brings the results back.
    ASSERT_TRUE(session.SendKeys({"h"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() != results; })) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"x"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ExpectTerminalRestored(session, 0);
}

// Save over a file size limit of 4 KiB (a screen file takes 7204 bytes): the write fails,
// the bench tells it in a box and goes on.
TEST_F(QuendleTest, ASaveOverTheFileSizeLimitLeavesTheBenchRunning) {
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle + "; ulimit -f 4", ShellAfterQuendle))
        << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const std::vector<std::string> results = session.Screen();
    ASSERT_TRUE(session.SendKeys({"s"}));
    ASSERT_TRUE(session.WaitForText("Save a Screen File to Disk")) << Dump(session);
    ASSERT_TRUE(session.SendText("target"));
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(session.WaitForText("Program Message")) << Dump(session);
    EXPECT_FALSE(session.PaneDead());
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ExpectTerminalRestored(session, 0);
}

// After Ctrl+Z the shell tells the stop, keeps the modes it finds, waits for a line and
// then brings the bench back with fg.
const std::string ShellAfterStop =
    "echo stopped:$?; stty -g > modes.stopped; echo paused; read line; fg; " + ShellAfterQuendle;

struct SuspendCase {
    const char* Name;
    Moment When;
};

void PrintTo(const SuspendCase& c, std::ostream* out) { *out << c.Name; }

class QuendleSuspend : public QuendleTest, public ::testing::WithParamInterface<SuspendCase> {};

TEST_P(QuendleSuspend, CtrlZHandsTheTerminalBackAndFgRedrawsTheWholeScreen) {
    const SuspendCase& c = GetParam();
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterStop)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const std::vector<std::string> results = session.Screen();
    const std::string before = FileText(session.WorkingFolder() + "/modes.before");
    const int bench = BenchProcess(session);
    ASSERT_GT(bench, 0);
    if (c.When == Moment::DuringPass) {
        ASSERT_NO_FATAL_FAILURE(StartPass(session, bench));
    }

    ASSERT_TRUE(session.SendKeys({"C-z"}));
    // On a heavily loaded machine tmux now and then loses a key sent to a busy pane: the
    // bench neither reads it nor gets the signal. A key that never arrived is pressed again.
    if (!TmuxSession::WaitUntil([&] { return session.ScreenContains("paused", true); }, 5s) &&
        ProcessState(bench) != 'T') {
        ASSERT_TRUE(session.SendKeys({"C-z"}));
    }
    ASSERT_TRUE(session.WaitForText("paused", true)) << Dump(session);
    EXPECT_TRUE(session.ScreenContains("stopped:" + std::to_string(128 + SIGTSTP), true)) << Dump(session);
    EXPECT_EQ(ProcessState(bench), 'T');
    EXPECT_EQ(FileText(session.WorkingFolder() + "/modes.stopped"), before);
    EXPECT_FALSE(session.AlternateScreen());
    EXPECT_TRUE(session.CursorVisible());

    ASSERT_TRUE(session.SendKeys({"Enter"}));  // the shell's line: fg follows
    // Every cell is back, not only the ones the bench writes after it goes on.
    if (c.When == Moment::WaitingForKeys) {
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    } else {
        ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Cells(80, 8, 1) != " "; })) << Dump(session);
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return WithoutResults(session.Screen()) == WithoutResults(results); }))
            << Dump(session);
    }
    EXPECT_TRUE(session.AlternateScreen());
    EXPECT_FALSE(session.CursorVisible());
    EXPECT_NE(PaneModes(session), before);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ExpectTerminalRestored(session, 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, QuendleSuspend,
                         ::testing::Values(SuspendCase{"WaitingForKeys", Moment::WaitingForKeys},
                                           SuspendCase{"DuringPass", Moment::DuringPass}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct ModifiedKeyCase {
    const char* Name;
    const char* Key;    // tmux's name of the key with its modifier
    const char* Plain;  // the key alone
    std::vector<std::string> Dismiss;  // what closes what the command shows
};

void PrintTo(const ModifiedKeyCase& c, std::ostream* out) { *out << c.Name; }

class QuendleModifiedKeys : public QuendleTest, public ::testing::WithParamInterface<ModifiedKeyCase> {};

// Alt (ESC before the key), Shift and Ctrl leave the command as the key alone gives it.
TEST_P(QuendleModifiedKeys, GiveTheCommandOfTheKeyAlone) {
    const ModifiedKeyCase& c = GetParam();
    TmuxSession session;
    StartAndWaitForPass(session);
    const std::vector<std::string> results = session.Screen();
    ASSERT_TRUE(session.SendKeys({c.Plain}));
    const std::vector<std::string> shown = SettledScreenOtherThan(session, results);
    ASSERT_NE(shown, results) << Dump(session);
    ASSERT_TRUE(session.SendKeys(c.Dismiss));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);

    ASSERT_TRUE(session.SendKeys({c.Key}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == shown; })) << Dump(session);
    ASSERT_TRUE(session.SendKeys(c.Dismiss));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    EXPECT_FALSE(session.PaneDead());
    ASSERT_TRUE(session.Quit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

// No (Tab to it, then Enter) answers the exit question and keeps the bench running.
const std::vector<std::string> AnswerNo{"Tab", "Enter"};

INSTANTIATE_TEST_SUITE_P(Keys, QuendleModifiedKeys,
                         ::testing::Values(ModifiedKeyCase{"AltE", "M-e", "e", AnswerNo},
                                           ModifiedKeyCase{"AltShiftE", "M-E", "e", AnswerNo},
                                           ModifiedKeyCase{"AltH", "M-h", "h", {"x"}},
                                           ModifiedKeyCase{"AltF1", "M-F1", "F1", {"x"}},
                                           ModifiedKeyCase{"ShiftF1", "S-F1", "F1", {"x"}},
                                           ModifiedKeyCase{"CtrlF1", "C-F1", "F1", {"x"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(QuendleTest, AltEShowsTheExitQuestion) {
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"M-e"}));
    ASSERT_TRUE(session.WaitForText("Confirm exit the program ?")) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("done:", true));
    // Yes has the focus: Enter ends the bench.
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ExpectTerminalRestored(session, 0);
}

struct TerminalTypeCase {
    const char* Name;
    const char* Terminal;  // TERM in the pane; null: none at all
    std::string Message;
};

void PrintTo(const TerminalTypeCase& c, std::ostream* out) { *out << c.Name; }

class QuendleTerminalTypes : public QuendleTest, public ::testing::WithParamInterface<TerminalTypeCase> {};

// A terminal the screen cannot be drawn on gets one line that says why, and no screen.
TEST_P(QuendleTerminalTypes, WithoutAScreenToDrawOnSayWhyAndEndWithCodeOne) {
    const TerminalTypeCase& c = GetParam();
    TmuxSession session({90, 40, c.Terminal != nullptr ? c.Terminal : "tmux-256color", {}});
    const bool started = c.Terminal != nullptr ? session.StartHeldOpen({QuendleBinary()})
                                               : session.StartHeldOpen({"env", "-u", "TERM", QuendleBinary()});
    ASSERT_TRUE(started) << session.LastError();
    ASSERT_TRUE(session.WaitForText(c.Message, true)) << Dump(session);
    ASSERT_TRUE(session.EndHeld()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 1);
    // tmux moves what a pane wrote into its history when the pane ends, and may take its
    // last output from the terminal after it has seen the process end.
    TmuxSession::WaitUntil([&] {
        const std::vector<std::string> shown = session.Screen(true);
        return !shown.empty() && !WithoutTrailingSpaces(shown[0]).empty();
    });
    const std::vector<std::string> rows = session.Screen(true);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(WithoutTrailingSpaces(rows[0]), c.Message) << Dump(session);
    for (std::size_t row = 1; row < rows.size(); ++row) {
        if (rows[row].rfind("Pane is dead", 0) == 0) continue;  // tmux's own note
        EXPECT_EQ(WithoutTrailingSpaces(rows[row]), "") << "row " << row << "\n" << Dump(session);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, QuendleTerminalTypes,
    ::testing::Values(
        TerminalTypeCase{"Dumb", "dumb",
                         "quendle: the terminal type \"dumb\" (TERM) cannot move the cursor, which the screen needs"},
        TerminalTypeCase{"Unknown", "quendle-no-such-terminal",
                         "quendle: the terminal type \"quendle-no-such-terminal\" (TERM) is not known here"},
        TerminalTypeCase{"Unset", nullptr, "quendle: TERM is not set, so the terminal's type is not known"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A routine that crashes is told of in a box; the bench goes on with the next one in its
// slot and the crashed one nowhere.
TEST_F(QuendleTest, ARoutineThatCrashesIsToldOfInABoxAndTheBenchGoesOn) {
    TmuxSession session;
    // The box wraps its message where the library's path makes it fall: a name of the same
    // length wherever the build is, so the rows it takes are always the same.
    const std::string routines = session.WorkingFolder() + "/routines.so";
    ASSERT_EQ(::symlink(e2e::TestRoutines().c_str(), routines.c_str()), 0);
    ASSERT_TRUE(session.StartQuendle({"--routine", routines + ":write_to_null", "--routine", routines + ":widen_right"}))
        << session.LastError();
    ASSERT_TRUE(session.WaitForText("routines.so:write_to_null")) << Dump(session);
    // An error box: its icon, the routine, what it did, and that it is left out.
    EXPECT_TRUE(session.ScreenContains("x   The routine")) << Dump(session);
    EXPECT_TRUE(session.ScreenContains("when called (SIGSEGV).")) << Dump(session);
    EXPECT_TRUE(session.ScreenContains("It is left out of the table.")) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("quendle:")) << "no standard-error prefix in a box";
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    EXPECT_EQ(session.Cells(4, quendle::rows::FreeRow(0), 12), "Test / right");
    const std::string count = session.Cells(47, quendle::rows::FreeRow(0), 9);
    EXPECT_NE(count.find_first_of("0123456789"), std::string::npos) << Dump(session);
    EXPECT_EQ(session.Cells(4, quendle::rows::FreeRow(1), 30), EmptyLabel);
    EXPECT_FALSE(session.ScreenContains("write_to_null"));
    ASSERT_TRUE(session.Quit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

}  // namespace
}  // namespace e2e
