// The commands through the Linux boxes, dialogs and clipboard: Copy, Save, View and Exit
// as a user gives them in a terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "tests/SlotTableRows.h"
#include "tests/e2e/TmuxSession.h"

namespace e2e {
namespace {

const std::string Banner = " Saved Screen File - Press any key to Return to Main ";
// Where a pass ends: the last slot's row, with its label as the table has it.
constexpr int LastSlotRow = quendle::SlotRow(quendle::SlotCount);
std::string LastLabel() { return quendle::rows::Label(quendle::SlotCount); }

// No desktop clipboard: the report goes to the terminal's, which tmux keeps as a buffer
// (the session sets set-clipboard on).
SessionOptions WithoutDesktop() {
    SessionOptions options;
    options.Environment = {"DISPLAY=", "WAYLAND_DISPLAY="};
    return options;
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TmuxVersion().empty())
            << "tmux is not installed or cannot run; the end-to-end tests need it (apt-get install tmux)";
    }

    static void StartAndWaitForPass(TmuxSession& session) {
        ASSERT_TRUE(session.StartQuendle()) << session.LastError();
        ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    }


    // Names a file in the dialog that has the title and accepts it.
    static void ChooseInDialog(TmuxSession& session, const std::string& title, const std::string& name) {
        ASSERT_TRUE(session.WaitForText(title)) << Dump(session);
        ASSERT_TRUE(session.SendText(name));
        ASSERT_TRUE(session.SendKeys({"Enter"}));
    }

    static void CloseBox(TmuxSession& session, const std::string& text) {
        ASSERT_TRUE(session.WaitForText(text)) << Dump(session);
        ASSERT_TRUE(session.SendKeys({"Enter"}));
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return !session.ScreenContains(text); })) << Dump(session);
    }

    static std::string FileBytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};

// The first cell at which a text stands on the screen; false when it is not there.
bool FindText(TmuxSession& session, const std::string& text, int* column, int* row) {
    const std::vector<std::string> screen = session.Screen();
    for (std::size_t r = 0; r < screen.size(); ++r) {
        const std::size_t at = screen[r].find(text);
        if (at == std::string::npos) continue;
        *column = static_cast<int>(SplitCharacters(screen[r].substr(0, at)).size());
        *row = static_cast<int>(r);
        return true;
    }
    return false;
}

// The colours of the first character of a text on the screen, once it is there.
bool StyleOf(TmuxSession& session, const std::string& text, CellStyle* style) {
    int column = 0, row = 0;
    if (!TmuxSession::WaitUntil([&] { return FindText(session, text, &column, &row); })) return false;
    const std::vector<CellStyle> styles = session.RowStyles(row);
    if (column >= static_cast<int>(styles.size())) return false;
    *style = styles[static_cast<std::size_t>(column)];
    return true;
}

std::string Describe(const CellStyle& s) {
    return std::to_string(s.Foreground) + (s.Bold ? " bold" : "") + " on " + std::to_string(s.Background);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

std::string WithoutTrailingSpaces(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST_F(CommandsTest, CopyPutsTheUpperRowsOnTheTerminalClipboard) {
    TmuxSession session(WithoutDesktop());
    StartAndWaitForPass(session);
    const std::vector<std::string> screen = session.Screen();

    ASSERT_TRUE(session.SendKeys({"c"}));
    // The terminal takes the text without a word: the bench says it sent it.
    CloseBox(session, "Results sent as text to the terminal's clipboard");

    const CommandResult buffer = session.Tmux({"show-buffer"});
    ASSERT_EQ(buffer.ExitStatus, 0) << buffer.Errors;
    const std::vector<std::string> lines = Lines(buffer.Output);
    // 6 rows of header and titles, 2 for each filled slot.
    const int rows = static_cast<int>(quendle::rows::ReportRowsWith(0));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows) + 2) << buffer.Output;
    EXPECT_EQ(lines.front(), "[code]");
    EXPECT_EQ(lines.back(), "[/code]");
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        const std::string& line = lines[static_cast<std::size_t>(row + 1)];
        EXPECT_EQ(SplitCharacters(line).size(), 90u);  // trailing spaces included
        EXPECT_EQ(WithoutTrailingSpaces(line), WithoutTrailingSpaces(screen[static_cast<std::size_t>(row)]));
    }
    EXPECT_FALSE(session.PaneDead());
    ASSERT_TRUE(session.Quit()) << Dump(session);
}

TEST_F(CommandsTest, SaveWritesAFileThatViewShowsUnderTheBanner) {
    TmuxSession session;
    StartAndWaitForPass(session);
    const std::vector<std::string> results = session.Screen();

    ASSERT_TRUE(session.SendKeys({"s"}));
    ChooseInDialog(session, "Save a Screen File to Disk", "shot.pop");
    CloseBox(session, "Screen saved to Disk");
    const std::string file = FileBytes(session.WorkingFolder() + "/shot.pop");
    ASSERT_EQ(file.size(), 4u + 7200u);
    EXPECT_EQ(file.substr(0, 4), std::string("\x01\x28\x01\x5a", 4));
    // Slot 1's label at column 4 of row 6: character bytes at even offsets of the body.
    std::string label;
    for (int column = 4; column < 4 + 12; ++column) label += file[static_cast<std::size_t>(4 + 2 * (6 * 90 + column))];
    EXPECT_EQ(label, "Morvik / MMX");
    EXPECT_EQ(file[static_cast<std::size_t>(4 + 2 * (6 * 90 + 4) + 1)], '\x1E');  // yellow on blue

    ASSERT_TRUE(session.SendKeys({"v"}));
    ChooseInDialog(session, "Open a Screen File to Display", "shot.pop");
    ASSERT_TRUE(session.WaitForCells(20, 39, Banner)) << Dump(session);
    const std::vector<CellStyle> styles = session.RowStyles(39);
    ASSERT_GE(styles.size(), 73u);
    for (int column = 20; column < 73; ++column) {
        EXPECT_EQ(styles[static_cast<std::size_t>(column)].Foreground, 15) << column;  // bright white
        EXPECT_EQ(styles[static_cast<std::size_t>(column)].Background, 1) << column;   // red
    }
    // The file's own cells around the banner.
    EXPECT_EQ(session.Cells(4, 6, 12), "Morvik / MMX");

    // Esc ends the display; it is no command here.
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    EXPECT_FALSE(session.PaneDead());
    ASSERT_TRUE(session.Quit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

// The Yes/No box marks its focused button as the file list marks its focused entry, and
// the other button as a plain entry; Enter answers with the button that has the focus.
TEST_F(CommandsTest, TheExitBoxShowsItsFocusAsTheFileListDoes) {
    TmuxSession session;
    ASSERT_TRUE(session.StartQuendleInShell("echo done:$?; read line")) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const std::vector<std::string> results = session.Screen();

    // The list of the open dialog: ".." first, then the two screen files; Down gives the
    // list the focus on the first file.
    ASSERT_TRUE(session.SendKeys({"v"}));
    ASSERT_TRUE(session.WaitForText("Open a Screen File to Display")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Down"}));
    ASSERT_TRUE(session.WaitForText("Name: TESTHELP.POP")) << Dump(session);
    CellStyle focused, plain;
    ASSERT_TRUE(StyleOf(session, " TESTHELP.POP ", &focused)) << Dump(session);
    ASSERT_TRUE(StyleOf(session, "TESTINFO.POP", &plain)) << Dump(session);
    ASSERT_NE(focused, plain);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);

    ASSERT_TRUE(session.SendKeys({"e"}));
    ASSERT_TRUE(session.WaitForText("Confirm exit the program ?")) << Dump(session);
    struct Step {
        std::vector<std::string> Keys;  // sent before looking
        const char* Focused;
        const char* Plain;
    };
    // Yes has the focus first, as the Windows box gives it; Tab and the arrows move it.
    const Step steps[] = {{{}, "[ Yes ]", "[ No ]"},
                          {{"Tab"}, "[ No ]", "[ Yes ]"},
                          {{"Left"}, "[ Yes ]", "[ No ]"},
                          {{"Right"}, "[ No ]", "[ Yes ]"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Focused);
        if (!step.Keys.empty()) {
            ASSERT_TRUE(session.SendKeys(step.Keys));
        }
        CellStyle a, b;
        ASSERT_TRUE(TmuxSession::WaitUntil([&] {
            return StyleOf(session, step.Focused, &a) && StyleOf(session, step.Plain, &b) && a == focused &&
                   b == plain;
        })) << step.Focused << ": " << Describe(a) << ", " << step.Plain << ": " << Describe(b) << "; the list shows "
            << Describe(focused) << " and " << Describe(plain) << "\n"
            << Dump(session);
    }
    // No has the focus: Enter keeps the bench running.
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("done:"));
    // A new box starts on Yes again.
    ASSERT_TRUE(session.SendKeys({"e"}));
    ASSERT_TRUE(session.WaitForText("Confirm exit the program ?")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(session.WaitForText("done:0")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(session.WaitForExit()) << Dump(session);
}

// A name typed without an extension is saved as a .pop file, and each dialog opens in the
// folder where the one before chose its file.
TEST_F(CommandsTest, SaveAddsPopAndTheNextDialogOpensWhereTheLastOneChose) {
    TmuxSession session;
    char real[PATH_MAX];
    ASSERT_NE(::realpath(session.WorkingFolder().c_str(), real), nullptr);
    const std::string folder = real;
    ASSERT_EQ(::mkdir((folder + "/shots").c_str(), 0755), 0);
    StartAndWaitForPass(session);
    const std::vector<std::string> results = session.Screen();

    ASSERT_TRUE(session.SendKeys({"s"}));
    ASSERT_TRUE(session.WaitForText("Folder: " + folder + " ")) << Dump(session);
    ChooseInDialog(session, "Save a Screen File to Disk", "myrun");
    CloseBox(session, "Screen saved to Disk");
    EXPECT_EQ(FileBytes(folder + "/myrun.pop").size(), 4u + 7200u);
    EXPECT_FALSE(std::ifstream(folder + "/myrun").good());

    ASSERT_TRUE(session.SendKeys({"s"}));
    ChooseInDialog(session, "Save a Screen File to Disk", "shots/second");
    CloseBox(session, "Screen saved to Disk");
    EXPECT_EQ(FileBytes(folder + "/shots/second.pop").size(), 4u + 7200u);

    // The open dialog starts in shots and lists the file saved there.
    ASSERT_TRUE(session.SendKeys({"v"}));
    ASSERT_TRUE(session.WaitForText("Open a Screen File to Display")) << Dump(session);
    EXPECT_TRUE(session.WaitForText("Folder: " + folder + "/shots ")) << Dump(session);
    EXPECT_TRUE(session.ScreenContains(" second.pop ")) << Dump(session);
    ASSERT_TRUE(session.SendText("second.pop"));
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(session.WaitForCells(20, 39, Banner)) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);

    // A dialog cancelled in another folder moves nothing: the next one starts in shots.
    ASSERT_TRUE(session.SendKeys({"s"}));
    ASSERT_TRUE(session.WaitForText("Folder: " + folder + "/shots ")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Home", "Enter"}));
    ASSERT_TRUE(session.WaitForText("Folder: " + folder + " ")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"v"}));
    ASSERT_TRUE(session.WaitForText("Folder: " + folder + "/shots ")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    EXPECT_FALSE(session.PaneDead());
    ASSERT_TRUE(session.Quit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

// A pasted path one character too long for the dialog: Enter refuses it as it stands and
// saves no part of it. The folder is a short one of its own, so that the path's length
// does not hang on where the temporary folder lies.
TEST_F(CommandsTest, ASavedNameTooLongIsRefusedAndTheDialogStays) {
    char pattern[] = "/tmp/quendle-long-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::unique_ptr<const char, void (*)(const char*)> removed(pattern, [](const char* made) {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    const std::string path = folder + "/" + std::string(260 - folder.size() - 1 - 4, 'n') + ".pop";
    ASSERT_EQ(path.size(), 260u);
    TmuxSession session;
    StartAndWaitForPass(session);

    ASSERT_TRUE(session.SendKeys({"s"}));
    ChooseInDialog(session, "Save a Screen File to Disk", path);
    // Backspace after Enter: once its effect shows, Enter has been handled.
    ASSERT_TRUE(session.SendKeys({"BSpace"}));
    EXPECT_TRUE(TmuxSession::WaitUntil([&] { return !session.ScreenContains("Name too long"); })) << Dump(session);
    EXPECT_TRUE(session.ScreenContains("Save a Screen File to Disk")) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("Screen saved to Disk")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return !session.ScreenContains("Save a Screen File to Disk"); }))
        << Dump(session);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_FALSE(session.PaneDead());
    ASSERT_TRUE(session.Quit()) << Dump(session);
}

// A named pipe's name is refused as typed: no ".pop" is added to make a file beside it.
TEST_F(CommandsTest, SaveRefusesANameThatIsNoFile) {
    TmuxSession session;
    const std::string pipe = session.WorkingFolder() + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    StartAndWaitForPass(session);
    ASSERT_TRUE(session.SendKeys({"s"}));
    ChooseInDialog(session, "Save a Screen File to Disk", "pipe");
    EXPECT_TRUE(session.WaitForText("Not a file: pipe")) << Dump(session);
    EXPECT_TRUE(session.ScreenContains("Save a Screen File to Disk")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return !session.ScreenContains("Save a Screen File to Disk"); }))
        << Dump(session);
    struct stat status {};
    EXPECT_NE(::stat((pipe + ".pop").c_str(), &status), 0);
    ASSERT_TRUE(session.Quit()) << Dump(session);
}

TEST_F(CommandsTest, ExitAsksAndOnlyYesLeaves) {
    TmuxSession session;
    // The shell stays until a line is typed, so its report can be read.
    ASSERT_TRUE(session.StartQuendleInShell("echo done:$?; read line")) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    const std::vector<std::string> results = session.Screen();
    const std::string question = "Confirm exit the program ?";

    ASSERT_TRUE(session.SendKeys({"e"}));
    ASSERT_TRUE(session.WaitForText(question)) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"n"}));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == results; })) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("done:"));

    ASSERT_TRUE(session.SendKeys({"e"}));
    ASSERT_TRUE(session.WaitForText(question)) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"y"}));
    ASSERT_TRUE(session.WaitForText("done:0")) << Dump(session);
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_FALSE(session.ScreenContains("Morvik / MMX"));  // the bench's screen is gone
    ASSERT_TRUE(session.SendKeys({"Enter"}));
    ASSERT_TRUE(session.WaitForExit()) << Dump(session);
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

}  // namespace
}  // namespace e2e
