// The clipboard and global memory of the Linux layer. The text goes to the desktop's
// clipboard through its own program (wl-copy, xclip, xsel), run without a shell, or, with no
// desktop, to the terminal's clipboard through the OSC 52 escape.
#include "platform/posix/Clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/Terminal.h"
#include "platform/virtual/Cp437.h"

extern char** environ;

namespace platform::posix {

namespace {

// The closing null ends the argument list for the spawn call; the first entry is also the name
// looked up in PATH.
constexpr const char* WlCopyCommand[] = {"wl-copy", nullptr};
constexpr const char* XclipCommand[] = {"xclip", "-selection", "clipboard", nullptr};
constexpr const char* XselCommand[] = {"xsel", "--clipboard", "--input", nullptr};

// A variable that is set but empty counts as not set.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

const char* SearchPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/bin:/usr/bin";
}

// Writes everything, or fails; a helper that quits early must not take the process with
// it through SIGPIPE.
bool WriteAll(int fd, const std::string& text) {
    // The disposition of SIGPIPE belongs to the whole process, so the old one is put back before
    // returning. While it is ignored, a write to a closed pipe fails with EPIPE and ends the loop.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // A pipe may take only part of the text; the next write goes on from here.
        done += static_cast<std::size_t>(n);
    }
    sigaction(SIGPIPE, &previous, nullptr);
    return ok;
}

}  // namespace

// Stops at the first zero byte or at length, so a block larger than its text adds nothing. The
// reserve fits because a CP437 character needs at most three bytes in UTF-8.
std::string ClipboardTextToUtf8(const char* text, std::size_t length) {
    std::string out;
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        if (code == '\r') {
            // The line feed that follows is written on the next turn, and a lone carriage return
            // becomes one: "a\r\nb\rc" gives "a\nb\nc".
            if (i + 1 < length && text[i + 1] == '\n') continue;
            out.push_back('\n');
        } else if (code == '\n' || code == '\t') {
            out.push_back(static_cast<char>(code));
        } else {
            char bytes[4];
            out.append(bytes, Cp437ToUtf8(code, bytes));
        }
    }
    return out;
}

std::string Base64(const char* data, std::size_t length) {
    static constexpr char Digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for every three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes make 24 bits, cut into four digits of six: "Man" is 0x4D616E and gives
        // "TWFu".
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out.push_back(Digits[(v >> 18) & 63]);
        out.push_back(Digits[(v >> 12) & 63]);
        out.push_back(Digits[(v >> 6) & 63]);
        out.push_back(Digits[v & 63]);
    }
    // A rest of one or two bytes is filled up with zero bits and padded to four digits: "M" gives
    // "TQ==", "Ma" gives "TWE=".
    if (length - i == 1) {
        const std::uint32_t v = p[i] << 16;
        out.push_back(Digits[(v >> 18) & 63]);
        out.push_back(Digits[(v >> 12) & 63]);
        out.append("==");
    } else if (length - i == 2) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
        out.push_back(Digits[(v >> 18) & 63]);
        out.push_back(Digits[(v >> 12) & 63]);
        out.push_back(Digits[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

// The "c" names the clipboard selection and BEL ends the sequence. Base64 keeps control characters
// in the text from ending it early.
std::string Osc52Sequence(const std::string& utf8) {
    return "\033]52;c;" + Base64(utf8.data(), utf8.size()) + "\a";
}

// The order of the entries is the order in which they are tried. With both displays and a terminal
// there are four, the terminal last.
ClipboardRoutes ChooseClipboardRoutes(const char* waylandDisplay, const char* display,
                                      bool terminal) {
    ClipboardRoutes routes{};
    if (IsSet(waylandDisplay)) routes.Route[static_cast<std::size_t>(routes.Count++)] = ClipboardRoute::WlCopy;
    if (IsSet(display)) {
        routes.Route[static_cast<std::size_t>(routes.Count++)] = ClipboardRoute::Xclip;
        routes.Route[static_cast<std::size_t>(routes.Count++)] = ClipboardRoute::Xsel;
    }
    if (terminal) routes.Route[static_cast<std::size_t>(routes.Count++)] = ClipboardRoute::Osc52;
    return routes;
}

const char* const* ClipboardCommand(ClipboardRoute route) {
    switch (route) {
    case ClipboardRoute::WlCopy: return WlCopyCommand;
    case ClipboardRoute::Xclip: return XclipCommand;
    case ClipboardRoute::Xsel: return XselCommand;
    // Null means that the route needs no program, which OpenClipboard relies on.
    default: return nullptr;
    }
}

bool FindInPath(const char* program, const char* path) {
    const char* start = path;
    while (true) {
        const char* end = std::strchr(start, ':');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - start)
                                                  : std::strlen(start);
        // An empty entry in PATH stands for the current directory, so "/bin::/usr/bin" also tries
        // "./" plus the program.
        std::string candidate = length == 0 ? std::string(".") : std::string(start, length);
        candidate += '/';
        candidate += program;
        struct stat info;
        // Directories can carry the execute bit too, hence the test for a regular file.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        if (end == nullptr) return false;
        start = end + 1;
    }
}

// Feeds the text to the program's standard input through a pipe and waits for its exit status.
// Done needs both the whole text written and exit status 0.
HelperResult RunClipboardHelper(const char* const* command, const std::string& text) {
    int fds[2];
    // Close-on-exec keeps the child from inheriting the write end, which would hold its own input
    // open for ever. The copy made on standard input does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return HelperResult::Failed;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Must follow the open above, since it copies whatever standard output is by then. Both go to
    // /dev/null so that the helper's messages do not land on the screen.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    // Its own session: the program that serves the selection afterwards outlives the
    // terminal, and a key typed here never reaches it as a signal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Blocked and ignored signals survive an exec, so the child is given an empty mask and the
    // default SIGPIPE whatever this process has set.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t child = 0;
    const int spawned = posix_spawnp(&child, command[0], &actions, &attributes,
                                     const_cast<char* const*>(command), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With the read end still open here, a helper that quit early would not cause EPIPE, and a
    // long text would fill the pipe and block.
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        // NotFound lets the caller go on to the next route; Failed ends its search.
        return spawned == ENOENT || spawned == EACCES ? HelperResult::NotFound
                                                      : HelperResult::Failed;
    }

    const bool written = WriteAll(fds[1], text);
    // Closing gives the helper its end of input. It must come before the wait, or a helper that
    // reads to the end and this process would wait for each other.
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return HelperResult::Failed;
    }
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? HelperResult::Done
                                                                     : HelperResult::Failed;
}

namespace {

// The address of the memory is also the handle, and a null address marks a free slot.
struct GlobalBlock {
    void* Memory;
    std::size_t Size;
    int Locks;
};

constexpr std::size_t MaxBlocks = 64;
std::array<GlobalBlock, MaxBlocks> Blocks{};

GlobalBlock* FindBlock(HGLOBAL handle) {
    // Without this test a null handle would match the first free slot.
    if (handle == nullptr) return nullptr;
    for (GlobalBlock& block : Blocks)
        if (block.Memory == handle) return &block;
    return nullptr;
}

bool ClipboardOpen = false;
bool TextConfirmed = false;  // the last route that took the text answered for it

ClipboardRoutes CurrentRoutes() {
    return ChooseClipboardRoutes(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                                 TerminalActive());
}

}  // namespace

}  // namespace platform::posix

namespace platform {

using namespace platform::posix;

// Hands out zeroed memory that never moves, whatever the flags say. Returns null when memory runs
// out or all 64 slots are taken.
HGLOBAL GlobalAlloc(std::uint32_t /*flags*/, std::size_t bytes) {
    for (GlobalBlock& block : Blocks) {
        if (block.Memory != nullptr) continue;
        // A request for 0 bytes still gets one, so that its handle can be non-null; the recorded
        // size stays 0.
        void* memory = std::calloc(bytes > 0 ? bytes : 1, 1);
        if (memory == nullptr) return nullptr;
        block = {memory, bytes, 0};
        return memory;
    }
    return nullptr;
}

void* GlobalLock(HGLOBAL handle) {
    GlobalBlock* block = FindBlock(handle);
    if (block == nullptr) return nullptr;
    ++block->Locks;
    return block->Memory;
}

// Returns true for each lock released, the last one included, and false for an unknown handle or
// one without locks.
bool GlobalUnlock(HGLOBAL handle) {
    GlobalBlock* block = FindBlock(handle);
    if (block == nullptr || block->Locks == 0) return false;
    --block->Locks;
    return true;
}

// Null means success; an unknown handle comes back unchanged. The lock count is not consulted, so
// pointers from GlobalLock end here even if still locked.
HGLOBAL GlobalFree(HGLOBAL handle) {
    GlobalBlock* block = FindBlock(handle);
    if (block == nullptr) return handle;
    std::free(block->Memory);
    *block = {};
    return nullptr;
}

// Succeeds if at least one route looks usable, without running a helper. Opens are not counted: a
// second one also returns true, and a single CloseClipboard ends them all.
bool OpenClipboard(HWND /*owner*/) {
    if (ClipboardOpen) return true;
    const ClipboardRoutes routes = CurrentRoutes();
    for (int i = 0; i < routes.Count; ++i) {
        const char* const* command = ClipboardCommand(routes.Route[static_cast<std::size_t>(i)]);
        if (command == nullptr || FindInPath(command[0], SearchPath())) {
            ClipboardOpen = true;
            return true;
        }
    }
    return false;
}

// Removes nothing itself; it only reports whether the clipboard is open.
bool EmptyClipboard() { return ClipboardOpen; }

// Tries the routes in order until one takes the text. On success the block is freed and the
// returned handle serves only as a sign of success; on null the block still belongs to the caller.
HANDLE SetClipboardData(std::uint32_t format, HGLOBAL handle) {
    GlobalBlock* block = FindBlock(handle);
    if (!ClipboardOpen || format != CF_OEMTEXT || block == nullptr) return nullptr;
    const std::string text = ClipboardTextToUtf8(static_cast<const char*>(block->Memory), block->Size);
    const ClipboardRoutes routes = CurrentRoutes();
    for (int i = 0; i < routes.Count; ++i) {
        const ClipboardRoute route = routes.Route[static_cast<std::size_t>(i)];
        if (route == ClipboardRoute::Osc52) {
            const std::string sequence = Osc52Sequence(text);
            WriteTerminalBytes(sequence.data(), sequence.size());
        } else {
            const HelperResult result = RunClipboardHelper(ClipboardCommand(route), text);
            // Only a missing program leads on to the next route: with DISPLAY set and no xclip,
            // xsel gets its turn. A helper that ran and failed ends the call.
            if (result == HelperResult::NotFound) continue;
            if (result == HelperResult::Failed) return nullptr;
        }
        // A program says it took the text; a terminal says nothing either way.
        TextConfirmed = route != ClipboardRoute::Osc52;
        GlobalFree(handle);  // the clipboard owns the block now
        return handle;
    }
    return nullptr;
}

// Meaningful only after SetClipboardData has succeeded, since a failed call leaves the earlier
// answer in place.
bool ClipboardTookText() { return TextConfirmed; }

bool CloseClipboard() {
    if (!ClipboardOpen) return false;
    ClipboardOpen = false;
    return true;
}

}  // namespace platform
