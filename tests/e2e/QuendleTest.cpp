// The bench as a user meets it: started in a 90 x 40 terminal, driven by keys, left with
// the terminal as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/e2e/TmuxSession.h"

namespace e2e {
namespace {

const std::string Title = "New Quendle Ver. 1.30 // Conversion of a string byte to word byte";
const std::string EmptyLabel = "Here can be your advertisement";
const std::string NoTerminalMessage = "quendle: standard input and output must be a terminal (90 x 40 or larger)\n";
constexpr int LastSlotRow = 36;


class QuendleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TmuxVersion().empty())
            << "tmux is not installed or cannot run; the end-to-end tests need it (apt-get install tmux)";
    }

    // Started and through its first pass: the last slot row is written.
    void StartAndWaitForPass(TmuxSession& session) {
        ASSERT_TRUE(session.StartQuendle()) << session.LastError();
        ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, EmptyLabel)) << Dump(session);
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
// and ends after one more line.
const std::string ShellBeforeQuendle = "stty -g > modes.before";
const std::string ShellAfterQuendle =
    "status=$?; stty -g > modes.after; echo done:$status; stty -a; echo ready; read line; echo got:$line; read end";

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shell has taken the terminal back: its modes are exactly as before, the cursor shows,
// and a typed line is echoed and read.
void ExpectTerminalRestored(TmuxSession& session, int expectedStatus) {
    const std::string done = "done:" + std::to_string(expectedStatus);
    ASSERT_TRUE(session.WaitForText(done, true)) << Dump(session);
    ASSERT_TRUE(session.WaitForText("ready", true)) << Dump(session);
    const std::string before = FileText(session.WorkingFolder() + "/modes.before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(FileText(session.WorkingFolder() + "/modes.after"), before);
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
    for (int slot = 1; slot <= 16; ++slot) {
        const int row = 4 + 2 * slot;
        SCOPED_TRACE("slot " + std::to_string(slot));
        const std::string size = session.Cells(37, row, 8);
        if (slot <= 2) {
            EXPECT_EQ(session.Cells(4, row, 13), slot == 1 ? "Morvik / MMX " : "Dellan / SSE2");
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
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, EmptyLabel)) << Dump(session);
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
    EXPECT_EQ(slot[4].Foreground, c.LabelForeground);
    EXPECT_EQ(slot[4].Background, c.Background);
    ASSERT_TRUE(session.Quit()) << Dump(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, QuendleColours,
                         ::testing::Values(ColourCase{"Sixteen", "tmux-256color", 15, 11, 4},
                                           ColourCase{"Eight", "screen", 7, 3, 4}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(QuendleTest, ATooSmallTerminalShowsWhatFitsAndTheSizeNeededUntilItGrows) {
    TmuxSession session({80, 30, "tmux-256color", {}});
    ASSERT_TRUE(session.StartQuendle()) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, 28, EmptyLabel)) << Dump(session);
    EXPECT_NE(session.Screen()[29].find("needs a terminal of 90 x 40"), std::string::npos);
    EXPECT_EQ(session.Cells(0, 0, 1), "┌");
    ASSERT_TRUE(session.Resize(90, 40));
    ASSERT_TRUE(session.WaitForCells(89, 39, "┘")) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("needs a terminal"));
    EXPECT_EQ(session.Cells(4, LastSlotRow, 30), EmptyLabel);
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

struct SignalCase {
    int Signal;
    const char* Name;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.Name; }

class QuendleSignals : public QuendleTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(QuendleSignals, RestoreTheTerminalAndEndByTheSignal) {
    const SignalCase& c = GetParam();
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, EmptyLabel)) << Dump(session);
    const std::vector<int> children = ChildProcesses(session.PanePid());
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(children[0], c.Signal), 0);
    ExpectTerminalRestored(session, 128 + c.Signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuendleSignals,
                         ::testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGHUP, "SIGHUP"}, SignalCase{SIGSEGV, "SIGSEGV"},
                                           SignalCase{SIGABRT, "SIGABRT"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(QuendleTest, CtrlCEndsTheProgramAsAnInterrupt) {
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell(ShellBeforeQuendle, ShellAfterQuendle)) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, EmptyLabel)) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"C-c"}));
    ExpectTerminalRestored(session, 128 + SIGINT);
}

}  // namespace
}  // namespace e2e
