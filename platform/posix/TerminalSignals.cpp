#include "platform/posix/TerminalSignals.h"
#include "platform/Platform.h"
#include "platform/posix/NewFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform::posix {

namespace {
// Every signal whose default action ends the process and that a handler can catch; the
// real-time signals join at run time, as SIGRTMIN is no constant.
constexpr std::array EndingSignals{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                   SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                   SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS};

struct Handover {
    termios ShellModes{};
    bool ShellModesValid = false;
    termios ProgramModes{};
    std::array<char, 256> Leave{};
    std::size_t LeaveLength = 0;
    std::array<char, 128> Enter{};
    std::size_t EnterLength = 0;
    std::array<bool, NSIG> IgnoredAtStart{};
    struct sigaction ResizeChain {};  // ncurses' own handler, which notes the new size
    int WakeRead = -1;
    int WakeWrite = -1;
    bool Installed = false;
};

Handover Terminal;

// Changed by the handlers as well.
volatile std::sig_atomic_t Held = 0;
volatile std::sig_atomic_t Continued = 0;

void Wake() {
    if (Terminal.WakeWrite < 0) return;
    const char byte = 1;
    // A full pipe wakes the wait all the same.
    if (::write(Terminal.WakeWrite, &byte, 1) < 0) return;
}

bool InForeground() { return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }

// Only while the terminal is the program's and the process may touch it: from the
// background, setting modes would stop the process instead. Keys typed for the program
// and not read yet go with it, rather than to the shell as a command line.
void LeaveTerminal() {
    if (!Held || !InForeground()) return;
    Held = 0;
    WriteAllBytes(STDOUT_FILENO, Terminal.Leave.data(), Terminal.LeaveLength);
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    if (Terminal.ShellModesValid) ::tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.ShellModes);
}

void TakeTerminal() {
    // A job continued in the background (bg) stops here (SIGTTOU) until fg hands it the
    // terminal; only then are the shell's modes the ones to keep.
    ::tcdrain(STDOUT_FILENO);
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
        Terminal.ShellModes = modes;
        Terminal.ShellModesValid = true;
    }
    Held = 1;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &Terminal.ProgramModes);
    WriteAllBytes(STDOUT_FILENO, Terminal.Enter.data(), Terminal.EnterLength);
}

void EndBySignal(int signal) {
    LeaveTerminal();
    RemoveNewFile();  // a save it cut short leaves no temporary file
    // The handler was reset on entry: unblocked, the signal takes its default action, and
    // the process ends with the status the signal gives.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

void StopBySignal(int) {
    const int saved = errno;
    const bool held = Held != 0;
    LeaveTerminal();
    struct sigaction standard {}, ours {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGTSTP, &standard, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);  // the process stops here until it is continued
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    if (held) TakeTerminal();
    Continued = 1;
    Wake();
    errno = saved;
}

void ContinueBySignal(int) {
    const int saved = errno;
    // A stop that no handler saw (SIGSTOP) left the terminal to the shell meanwhile.
    if (Held && InForeground()) ::tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.ProgramModes);
    Continued = 1;
    Wake();
    errno = saved;
}

void ResizeBySignal(int signal) {
    const int saved = errno;
    const auto chained = Terminal.ResizeChain.sa_handler;
    if (chained != SIG_DFL && chained != SIG_IGN && (Terminal.ResizeChain.sa_flags & SA_SIGINFO) == 0)
        chained(signal);
    Wake();
    errno = saved;
}

void Install(int signal, void (*handler)(int), int flags, bool blockAll) {
    if (signal < NSIG && Terminal.IgnoredAtStart[static_cast<std::size_t>(signal)]) return;
    struct sigaction action {};
    action.sa_handler = handler;
    if (blockAll) sigfillset(&action.sa_mask);
    else sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

bool WasIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
}  // namespace

void WriteAllBytes(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

void NoteInheritedSignals() {
    for (int signal : EndingSignals) Terminal.IgnoredAtStart[static_cast<std::size_t>(signal)] = WasIgnored(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < NSIG; ++signal)
        Terminal.IgnoredAtStart[static_cast<std::size_t>(signal)] = WasIgnored(signal);
    Terminal.IgnoredAtStart[SIGTSTP] = WasIgnored(SIGTSTP);
}

void HoldTerminal(const termios* shellModes, const termios& programModes, const char* leave,
                  std::size_t leaveLength, const char* enter, std::size_t enterLength) {
    Terminal.ShellModesValid = shellModes != nullptr;
    if (shellModes != nullptr) Terminal.ShellModes = *shellModes;
    Terminal.ProgramModes = programModes;
    Terminal.LeaveLength = std::min(leaveLength, Terminal.Leave.size());
    std::memcpy(Terminal.Leave.data(), leave, Terminal.LeaveLength);
    Terminal.EnterLength = std::min(enterLength, Terminal.Enter.size());
    std::memcpy(Terminal.Enter.data(), enter, Terminal.EnterLength);
    Held = 1;
}

void InstallTerminalSignals() {
    if (Terminal.Installed) return;
    Terminal.Installed = true;
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        Terminal.WakeRead = wake[0];
        Terminal.WakeWrite = wake[1];
    }
    // Nothing else runs while the terminal is handed back.
    for (int signal : EndingSignals) Install(signal, EndBySignal, SA_RESETHAND | SA_NODEFER, true);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < NSIG; ++signal)
        Install(signal, EndBySignal, SA_RESETHAND | SA_NODEFER, true);
    // A signal that ends the process must still do so while it is stopped in the handler.
    Install(SIGTSTP, StopBySignal, SA_RESTART, false);
    Install(SIGCONT, ContinueBySignal, SA_RESTART, false);

    struct sigaction resize {};
    if (::sigaction(SIGWINCH, nullptr, &Terminal.ResizeChain) == 0) {
        resize = Terminal.ResizeChain;
        resize.sa_handler = ResizeBySignal;
        resize.sa_flags &= ~SA_SIGINFO;
        ::sigaction(SIGWINCH, &resize, nullptr);
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void ReleaseTerminal() { Held = 0; }

bool ShellModes(termios* modes) {
    if (!Terminal.ShellModesValid) return false;
    *modes = Terminal.ShellModes;
    return true;
}

bool TakeContinued() {
    if (!Continued) return false;
    Continued = 0;
    return true;
}

int WakeDescriptor() { return Terminal.WakeRead; }

void DrainWakes() {
    if (Terminal.WakeRead < 0) return;
    char bytes[64];
    while (::read(Terminal.WakeRead, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace platform::posix

namespace platform {

namespace {
// The mask before the hold; a fault's own signal is never held, as a fault cannot wait.
sigset_t MaskBeforeHold;
bool Holding = false;

bool RaisedByAFault(int signal) {
    return signal == SIGILL || signal == SIGTRAP || signal == SIGABRT || signal == SIGBUS || signal == SIGFPE ||
           signal == SIGSEGV || signal == SIGSYS;
}
}  // namespace

void HoldEndingSignals() {
    if (Holding) return;
    sigset_t held;
    sigemptyset(&held);
    for (int signal : posix::EndingSignals)
        if (!RaisedByAFault(signal)) sigaddset(&held, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < NSIG; ++signal) sigaddset(&held, signal);
    Holding = ::sigprocmask(SIG_BLOCK, &held, &MaskBeforeHold) == 0;
}

void ReleaseEndingSignals() {
    if (!Holding) return;
    Holding = false;
    // A signal that came meanwhile is delivered here, and its handler ends the process.
    ::sigprocmask(SIG_SETMASK, &MaskBeforeHold, nullptr);
}

}  // namespace platform
