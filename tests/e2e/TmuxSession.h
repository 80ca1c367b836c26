// End-to-end tests drive the real binary in a detached tmux session: tmux is the
// terminal, send-keys the keyboard, capture-pane the eyes. Every program is started with
// a fixed argument list; nothing is ever pieced together into a shell command.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// How long a condition may take to come true before a wait gives up.
constexpr std::chrono::milliseconds DefaultTimeout = 15s;

struct CommandResult {
    bool Started = false;
    int ExitStatus = -1;  // the exit code, or 128 + the signal that ended it
    std::string Output;
    std::string Errors;
};

// Runs a program (looked up in PATH) with standard input from stdinPath and waits for it.
CommandResult RunCommand(const std::vector<std::string>& argv, const char* stdinPath = "/dev/null");

// The bench under test and its folder; the library of test routines.
std::string QuendleBinary();
std::string QuendleBinaryFolder();
std::string TestRoutines();
// Another library of test routines, beside that one (quendle_loud_routines...).
std::string TestLibrary(const char* name);

// The tmux version text, or empty when tmux cannot be run.
std::string TmuxVersion();

// A fresh folder under the temporary directory, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    // Copies the help and info screens from the binary's folder where they exist.
    void CopyScreenFiles() const;

private:
    std::string path_;
};

// The colours of one cell as tmux shows them: 0..7 normal, 8..15 bright, -1 default.
struct CellStyle {
    int Foreground = -1;
    int Background = -1;
    bool Bold = false;
    // The foreground as a terminal of 8 colours shows it: bold brightens a normal colour.
    int ShownForeground() const { return Bold && Foreground >= 0 && Foreground < 8 ? Foreground + 8 : Foreground; }
    bool operator==(const CellStyle&) const = default;
};

struct SessionOptions {
    int Columns = 90;
    int Rows = 40;
    std::string Terminal = "tmux-256color";  // TERM inside the pane
    std::vector<std::string> Environment;    // NAME=value, for the pane only
};

class TmuxSession {
public:
    explicit TmuxSession(SessionOptions options = {});
    // Kills the server and removes the working folder.
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts a server of its own with one pane running the command in the working folder.
    // The pane stays after the command ends, so its exit status can be read.
    bool Start(const std::vector<std::string>& command);
    // The bench itself, with the help and info screens beside it.
    bool StartQuendle(const std::vector<std::string>& arguments = {});
    // The bench run by sh, which then runs the shell text `after` (e.g. "echo done:$?").
    bool StartQuendleInShell(const std::string& after);
    // The same with the shell text `before` run first.
    bool StartQuendleInShell(const std::string& before, const std::string& after);
    // command run by sh, which then waits for a line before the pane ends with command's
    // status: tmux drops what a pane wrote but had not read yet when it ends. EndHeld types
    // that line and waits for the end.
    bool StartHeldOpen(const std::vector<std::string>& command);
    bool EndHeld();

    // Keys by tmux's names: "Escape", "F1", "Enter", "r" ...
    bool SendKeys(const std::vector<std::string>& keys);
    // Text typed as it is.
    bool SendText(const std::string& text);
    bool Resize(int columns, int rows);

    // The visible rows (UTF-8); withHistory adds the lines that scrolled away.
    std::vector<std::string> Screen(bool withHistory = false);
    // count characters of a row from a column (every glyph takes one column).
    std::string Cells(int column, int row, int count);
    // The colours of every cell of a row.
    std::vector<CellStyle> RowStyles(int row);
    // The colours of every cell of the visible rows.
    std::vector<std::vector<CellStyle>> ScreenStyles();
    bool ScreenContains(const std::string& text, bool withHistory = false);

    std::string PaneTitle();
    // The pane's program has ended and its status is known.
    bool PaneDead();
    // Its exit code, 128 + the signal that ended it, or -1 while it runs.
    int PaneDeadStatus();
    // Only meaningful while the pane lives: tmux hides the cursor of a dead pane.
    bool CursorVisible();
    // The pane shows its alternate screen (smcup), as a full-screen program does.
    bool AlternateScreen();
    // The path of the pane's terminal (/dev/pts/N).
    std::string PaneTty();
    int PanePid();
    std::string Format(const std::string& format);

    // Polls the condition until it holds or the time is up.
    static bool WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = DefaultTimeout);
    bool WaitForText(const std::string& text, bool withHistory = false,
                     std::chrono::milliseconds timeout = DefaultTimeout);
    bool WaitForCells(int column, int row, const std::string& text,
                      std::chrono::milliseconds timeout = DefaultTimeout);
    bool WaitForExit(std::chrono::milliseconds timeout = DefaultTimeout);
    // Ends a program that waits for keys with Esc; one that ends by itself is only waited for.
    bool Quit(std::chrono::milliseconds timeout = DefaultTimeout);

    const std::string& WorkingFolder() const { return folder_.Path(); }
    // What went wrong in the last tmux call that failed.
    const std::string& LastError() const { return lastError_; }
    // A tmux command against this session's server.
    CommandResult Tmux(const std::vector<std::string>& arguments);

private:
    SessionOptions options_;
    TempFolder folder_;
    std::string socket_;
    std::string socketPath_;
    bool started_ = false;
    std::string lastError_;
};

// The screen with its history, for a failed assertion's message.
std::string Dump(TmuxSession& session);

// Decodes UTF-8 into one string per character, so that a column is an index.
std::vector<std::string> SplitCharacters(const std::string& utf8);

// The pids of a process's children (from /proc).
std::vector<int> ChildProcesses(int pid);

// Bytes typed into a terminal that no program has read yet; -1 when that cannot be told.
int PendingInput(const std::string& tty);

// The state letter of a process (from /proc): 'R' running, 'S' sleeping, 'T' stopped ...;
// 0 when there is no such process.
char ProcessState(int pid);

}  // namespace e2e
