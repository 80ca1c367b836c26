// The bench in a private tmux server at 90 x 40: start, keys, screen, title, clipboard and
// the end. Over 400 lines as the one driver every end-to-end test shares.
#include "tests/e2e/TmuxSession.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Drives a program inside a private tmux server and reads back what its terminal shows. A session
// method builds an argument list, Tmux puts the session's own socket name in front, and RunCommand
// spawns the client, drains its output and reaps it. Start has to succeed before the other session
// calls have a pane to address. tmux reports nothing by itself, so the waits poll with fresh
// captures and format queries until a condition holds. The calls of a session share its socket
// name, its working folder and the text of the last failure.
extern char** environ;

namespace e2e {

namespace {
// Together with the pid this gives each session of the process its own socket name; atomic, so
// sessions made on different threads never draw the same number.
std::atomic<int> SessionCounter{0};
// The same name can serve every session, because each one has a server of its own.
const std::string SessionName = "quendle";

// Takes from whichever pipe has data. Draining one to its end first could hang: the child would
// block on the other once that pipe was full, and never close the first.
void ReadBoth(int outFd, int errFd, std::string* out, std::string* err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as readable too: bytes may still be left in the pipe, and only a
            // read of 0 proves its end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a finished pipe drops out of the set here;
                // closing it stays with the caller.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// A final newline adds no empty line, while empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string TrimNewline(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// SGR parameters of one escape sequence applied to a style.
void ApplySgr(const std::string& parameters, CellStyle* style) {
    std::vector<int> values;
    std::stringstream stream(parameters);
    std::string item;
    while (std::getline(stream, item, ';')) values.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
    // A bare ESC[m carries no parameters and means a reset, the same as 0.
    if (values.empty()) values.push_back(0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Codes apply from left to right, so "1;31" gives bold on colour 1 and "0;94" resets
        // first, then sets 8 + 94 - 90 = 12. Codes not listed here leave the style alone.
        const int v = values[i];
        if (v == 0) *style = {};
        else if (v == 1) style->Bold = true;
        else if (v == 22) style->Bold = false;
        else if (v >= 30 && v <= 37) style->Foreground = v - 30;
        else if (v == 39) style->Foreground = -1;
        else if (v >= 40 && v <= 47) style->Background = v - 40;
        else if (v == 49) style->Background = -1;
        else if (v >= 90 && v <= 97) style->Foreground = 8 + v - 90;
        else if (v >= 100 && v <= 107) style->Background = 8 + v - 100;
        else if ((v == 38 || v == 48) && i + 1 < values.size()) {
            int* target = v == 38 ? &style->Foreground : &style->Background;
            if (values[i + 1] == 5 && i + 2 < values.size()) {
                *target = values[i + 2];
                // Steps over the 5 and the palette index, which would otherwise be read as codes
                // of their own: in "38;5;1" the last 1 would switch bold on.
                i += 2;
            } else if (values[i + 1] == 2) {
                *target = -2;  // a direct colour: none of the palette
                // Steps over the 2 and the three colour parts; the loop's own increment passes the
                // 38 or 48.
                i += 4;
            }
        }
    }
}
}  // namespace

// Started stays false and ExitStatus -1 when the pipes or the spawn fail, so callers check Started
// first. argv needs at least the program's name.
CommandResult RunCommand(const std::vector<std::string>& argv, const char* stdinPath) {
    CommandResult result;
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of other children spawned meanwhile; one that
    // inherited a write end would hold back the end of file. The copies made by dup2 below do not
    // carry the flag, so the child keeps those.
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath, O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the call; the list must end with a
    // null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Both write ends have to be closed here before ReadBoth runs: while this process holds one
    // open, that pipe never reports its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned == 0) {
        result.Started = true;
        // Reading comes before waiting, since a child with more output than a pipe holds cannot
        // exit until someone reads it.
        ReadBoth(out[0], err[0], &result.Output, &result.Errors);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by SIGTERM (15) gives 143, the way a shell reports it.
        if (WIFEXITED(status)) result.ExitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.ExitStatus = 128 + WTERMSIG(status);
    }
    ::close(out[0]);
    ::close(err[0]);
    return result;
}

namespace {
// The build's file, or the copy that the environment names (the same tests run again on
// copies deep in a long path).
std::string BuiltOrCopied(const char* variable, const char* built) {
    const char* copy = std::getenv(variable);
    // A variable that is set but empty counts as not set.
    return copy != nullptr && *copy != '\0' ? copy : built;
}
}  // namespace

std::string QuendleBinary() { return BuiltOrCopied("QUENDLE_E2E_PROGRAM", QUENDLE_BINARY); }

std::string TestRoutines() { return BuiltOrCopied("QUENDLE_E2E_ROUTINES", QUENDLE_TEST_ROUTINES); }

// Looks beside TestRoutines, so when the environment names a copy of that library, the others are
// expected in the copy's folder.
std::string TestLibrary(const char* name) {
    return (std::filesystem::path(TestRoutines()).parent_path() / (std::string(name) + ".so")).string();
}

std::string QuendleBinaryFolder() { return std::filesystem::path(QuendleBinary()).parent_path().string(); }

std::string TmuxVersion() {
    const CommandResult r = RunCommand({"tmux", "-V"});
    return r.Started && r.ExitStatus == 0 ? TrimNewline(r.Output) : std::string();
}

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quendle-e2e-XXXXXX";
    // mkdtemp writes the final name over the X's in the string itself. On failure path_ stays
    // empty, which Start reports and the destructor takes as nothing to remove.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::CopyScreenFiles() const {
    for (const char* name : {"TESTHELP.POP", "TESTINFO.POP"}) {
        const std::filesystem::path source = std::filesystem::path(QuendleBinaryFolder()) / name;
        std::error_code ignored;
        if (std::filesystem::exists(source, ignored))
            std::filesystem::copy_file(source, std::filesystem::path(path_) / name, ignored);
    }
}

// Only fixes the socket name, such as quendle-e2e-4711-0 for pid 4711; no server runs until Start.
TmuxSession::TmuxSession(SessionOptions options) : options_(std::move(options)) {
    socket_ = "quendle-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(SessionCounter++);
}

// The working folder is a member and so is removed after this body, when the server has already
// been told to end.
TmuxSession::~TmuxSession() {
    if (!started_) return;
    Tmux({"kill-server"});
    // tmux leaves the socket behind when its server is killed.
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
}

// arguments must not be empty, as the error text names the first one. A success leaves lastError_
// as it was, so it is only worth reading after a call that failed.
CommandResult TmuxSession::Tmux(const std::vector<std::string>& arguments) {
    // -f /dev/null: no user or system configuration; -u: UTF-8 whatever the locale says.
    std::vector<std::string> argv{"tmux", "-u", "-f", "/dev/null", "-L", socket_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CommandResult r = RunCommand(argv);
    if (!r.Started) lastError_ = "tmux could not be started (is it installed?)";
    else if (r.ExitStatus != 0) lastError_ = "tmux " + arguments.front() + ": " + TrimNewline(r.Errors);
    return r;
}

bool TmuxSession::Start(const std::vector<std::string>& command) {
    if (folder_.Path().empty()) {
        lastError_ = "no temporary folder";
        return false;
    }
    // The options come first, so that they hold before the program can end.
    std::vector<std::string> args{"start-server", ";",
                                  "set-option", "-g", "remain-on-exit", "on", ";",
                                  "set-option", "-g", "set-clipboard", "on", ";",
                                  "set-option", "-g", "default-terminal", options_.Terminal, ";",
                                  "new-session", "-d", "-s", SessionName,
                                  "-x", std::to_string(options_.Columns), "-y", std::to_string(options_.Rows),
                                  "-c", folder_.Path()};
    // Each NAME=value needs its own -e in front of it.
    for (const std::string& variable : options_.Environment) {
        args.push_back("-e");
        args.push_back(variable);
    }
    // Ends tmux's own options, so that dashes in the command are not taken for them.
    args.push_back("--");
    args.insert(args.end(), command.begin(), command.end());
    const CommandResult r = Tmux(args);
    // Set even when tmux ran but reported an error: a server may be up by then, and the destructor
    // has to end it.
    started_ = r.Started;
    if (!r.Started || r.ExitStatus != 0) return false;
    // tmux is asked for the path because the folder of its sockets depends on the user and the
    // environment; the destructor needs it for the unlink.
    socketPath_ = TrimNewline(Tmux({"display-message", "-p", "#{socket_path}"}).Output);
    return true;
}

bool TmuxSession::StartQuendle(const std::vector<std::string>& arguments) {
    folder_.CopyScreenFiles();
    std::vector<std::string> command{QuendleBinary()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Start(command);
}

// The ":" does nothing, but something must stand there: a script that began with ";" would be a
// syntax error.
bool TmuxSession::StartQuendleInShell(const std::string& after) { return StartQuendleInShell(":", after); }

// With "cd x" and "echo done:$?" the script reads: cd x; "$0"; echo done:$? and the status echoed
// is that of the bench.
bool TmuxSession::StartQuendleInShell(const std::string& before, const std::string& after) {
    folder_.CopyScreenFiles();
    // The binary is the shell's $0, never part of the script text.
    return Start({"sh", "-c", before + "; \"$0\"; " + after, QuendleBinary()});
}

bool TmuxSession::StartHeldOpen(const std::vector<std::string>& command) {
    // The command's first element becomes $0 and the rest "$@", quoted so that spaces survive. The
    // status is saved at once, because read would overwrite $?.
    std::vector<std::string> held{"sh", "-c", "\"$0\" \"$@\"; status=$?; read line; exit $status"};
    held.insert(held.end(), command.begin(), command.end());
    return Start(held);
}

// If the key cannot be sent, this returns at once without waiting.
bool TmuxSession::EndHeld() { return SendKeys({"Enter"}) && WaitForExit(); }

bool TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"send-keys", "-t", SessionName};
    args.insert(args.end(), keys.begin(), keys.end());
    const CommandResult r = Tmux(args);
    return r.Started && r.ExitStatus == 0;
}

bool TmuxSession::SendText(const std::string& text) {
    // -l makes tmux type the characters; without it a text such as "Enter" would be pressed as the
    // key of that name.
    const CommandResult r = Tmux({"send-keys", "-t", SessionName, "-l", text});
    return r.Started && r.ExitStatus == 0;
}

bool TmuxSession::Resize(int columns, int rows) {
    const CommandResult r = Tmux({"resize-window", "-t", SessionName, "-x", std::to_string(columns), "-y",
                                  std::to_string(rows)});
    return r.Started && r.ExitStatus == 0;
}

std::vector<std::string> TmuxSession::Screen(bool withHistory) {
    // -N keeps the spaces at the end of a row, which count as cells here.
    std::vector<std::string> args{"capture-pane", "-p", "-N", "-t", SessionName};
    if (withHistory) {
        args.push_back("-S");
        args.push_back("-");
    }
    return SplitLines(Tmux(args).Output);
}

// Takes a fresh capture on each call. Places past the end of the row read as spaces, so "ab" from
// column 1 for 3 gives "b" and two spaces; a row off the screen gives an empty text. column must
// not be negative.
std::string TmuxSession::Cells(int column, int row, int count) {
    const std::vector<std::string> rows = Screen();
    std::string text;
    if (row < 0 || row >= static_cast<int>(rows.size())) return text;
    const std::vector<std::string> characters = SplitCharacters(rows[static_cast<std::size_t>(row)]);
    for (int c = column; c < column + count; ++c)
        text += c < static_cast<int>(characters.size()) ? characters[static_cast<std::size_t>(c)] : " ";
    return text;
}

std::vector<CellStyle> TmuxSession::RowStyles(int row) {
    std::vector<std::vector<CellStyle>> rows = ScreenStyles();
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    return std::move(rows[static_cast<std::size_t>(row)]);
}

// Walks the capture once with a current style: an escape sequence changes it, a newline opens the
// next row, and every other character records a copy of it as one cell.
std::vector<std::vector<CellStyle>> TmuxSession::ScreenStyles() {
    // tmux carries the style from line to line, so the whole screen is read at once.
    const std::string text = Tmux({"capture-pane", "-p", "-e", "-N", "-t", SessionName}).Output;
    std::vector<std::vector<CellStyle>> rows(1);
    CellStyle style;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            // A sequence runs to its first byte from 0x40 to 0x7E. Only those ending in 'm' touch
            // the style; one cut off by the end of the text ends the loop.
            std::size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm') ApplySgr(text.substr(i + 2, end - i - 2), &style);
            i = end + 1;
            continue;
        }
        if (c == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        // The lead byte tells how many bytes the character has, so it yields one style, at the
        // same index that SplitCharacters gives its text.
        std::size_t length = 1;
        if (c >= 0xF0) length = 4;
        else if (c >= 0xE0) length = 3;
        else if (c >= 0xC0) length = 2;
        rows.back().push_back(style);
        i += length;
    }
    // The newline after the last row has opened one row too many. With no output at all this
    // removes the initial row, and the result is empty.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// Looks at one row at a time, so text that wraps onto the next row is not found.
bool TmuxSession::ScreenContains(const std::string& text, bool withHistory) {
    for (const std::string& line : Screen(withHistory))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Each call is a new tmux query, so two calls may see different moments; values that must agree
// belong in one format, as in PaneDeadStatus.
std::string TmuxSession::Format(const std::string& format) {
    return TrimNewline(Tmux({"display-message", "-p", "-t", SessionName, format}).Output);
}

std::string TmuxSession::PaneTitle() { return Format("#{pane_title}"); }
bool TmuxSession::PaneDead() { return PaneDeadStatus() >= 0; }

int TmuxSession::PaneDeadStatus() {
    // The pane reads as dead as soon as its terminal closes; the status comes once the
    // process is reaped.
    const std::string status = Format("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
    // "1:3:" gives 3, "1::9" gives 137, and both "0::" (still running) and "1::" (not reaped yet)
    // give -1.
    const std::size_t first = status.find(':');
    const std::size_t second = status.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos || status.substr(0, first) != "1") return -1;
    const std::string code = status.substr(first + 1, second - first - 1);
    const std::string signal = status.substr(second + 1);
    if (!code.empty()) return std::atoi(code.c_str());
    if (!signal.empty()) return 128 + std::atoi(signal.c_str());
    return -1;
}
bool TmuxSession::CursorVisible() { return Format("#{cursor_flag}") == "1"; }
bool TmuxSession::AlternateScreen() { return Format("#{alternate_on}") == "1"; }
std::string TmuxSession::PaneTty() { return Format("#{pane_tty}"); }

int PendingInput(const std::string& tty) {
    // O_NOCTTY keeps the pane's terminal from becoming the caller's controlling terminal, and
    // FIONREAD counts the bytes without taking them from the program.
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int queued = -1;
    if (::ioctl(fd, FIONREAD, &queued) != 0) queued = -1;
    ::close(fd);
    return queued;
}
// Gives 0 when tmux returns no number.
int TmuxSession::PanePid() { return std::atoi(Format("#{pane_pid}").c_str()); }

// The condition is tested at least once, even with a timeout of zero, and again after the last
// sleep. Its own running time is not cut short, so a wait can outlast the timeout.
bool TmuxSession::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

bool TmuxSession::WaitForText(const std::string& text, bool withHistory, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return ScreenContains(text, withHistory); }, timeout);
}

bool TmuxSession::WaitForCells(int column, int row, const std::string& text, std::chrono::milliseconds timeout) {
    // Counts characters, not bytes, to match the columns that Cells returns.
    const int count = static_cast<int>(SplitCharacters(text).size());
    return WaitUntil([&] { return Cells(column, row, count) == text; }, timeout);
}

bool TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            if (PaneDead()) return true;
            // tmux can miss the SIGCHLD of a pane that ends while it closes the pane's
            // terminal (utempter's handler is in place then); another one makes it reap.
            if (Format("#{pane_dead}") == "1") {
                // Reached when the pane is flagged dead but has no status yet; "#{pid}" is the
                // server's own pid.
                const int server = std::atoi(Format("#{pid}").c_str());
                // The check matters because kill with pid 0 would signal the whole process group
                // of the caller.
                if (server > 0) ::kill(server, SIGCHLD);
            }
            return false;
        },
        timeout);
}

// Escape is sent once, and not to a pane that is already dead. A program that does not end on it
// makes this return false when the time is up.
bool TmuxSession::Quit(std::chrono::milliseconds timeout) {
    if (!PaneDead()) SendKeys({"Escape"});
    return WaitForExit(timeout);
}

std::vector<std::string> SplitCharacters(const std::string& utf8) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        if (c >= 0xF0) length = 4;
        else if (c >= 0xE0) length = 3;
        else if (c >= 0xC0) length = 2;
        // substr stops at the end of the text, so a character cut short there comes back with the
        // bytes it has.
        characters.push_back(utf8.substr(i, length));
        i += length;
    }
    return characters;
}

std::vector<int> ChildProcesses(int pid) {
    std::vector<int> children;
    // The kernel lists children per thread; this reads the list of the main thread, so those
    // started by other threads do not appear. For a missing process the file does not open and the
    // result is empty.
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int child = 0;
    while (list >> child) children.push_back(child);
    return children;
}

char ProcessState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may hold spaces; the state follows the last ')'.
    const std::size_t end = text.rfind(')');
    // In "42 (a b) S 1" the state stands two places after the bracket, past the space. With no
    // such process the text is empty and no bracket is found.
    return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '\0';
}

std::string Dump(TmuxSession& session) {
    std::string text = "screen:\n";
    for (const std::string& line : session.Screen(true)) text += line + "\n";
    return text;
}

}  // namespace e2e
