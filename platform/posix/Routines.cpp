// Routines from shared objects, and the probe that calls one in a fork first.
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

namespace platform {

namespace {

constexpr long PollNanoseconds = 5'000'000;

// Every signal back to its default action: the terminal's handlers of the parent must not
// run in the child (they would hand the parent's terminal back), and a fault is to end the
// child with its signal, which the parent reads.
void DefaultSignals() {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

ProbeOutcome OutcomeOf(int status, bool killed) {
    if (killed) return {ProbeEnd::Hung, 0};
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? ProbeOutcome{ProbeEnd::Returned, 0}
                                        : ProbeOutcome{ProbeEnd::Exited, static_cast<std::uint32_t>(WEXITSTATUS(status))};
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return {signal == SIGILL ? ProbeEnd::IllegalInstruction : ProbeEnd::Crashed, static_cast<std::uint32_t>(signal)};
}

}  // namespace

HMODULE LoadLibraryA(const char* fileName) {
    // A name without a slash would be looked up in the library path; the user means a file.
    std::array<char, 4096> path{};
    if (std::strchr(fileName, '/') == nullptr) {
        if (std::snprintf(path.data(), path.size(), "./%s", fileName) >= static_cast<int>(path.size())) return nullptr;
        fileName = path.data();
    }
    return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return ::dlsym(module, name);
}

bool FreeLibrary(HMODULE module) { return module != nullptr && ::dlclose(module) == 0; }

std::uint32_t SymbolSize(const void* address) {
    Dl_info info{};
    void* entry = nullptr;
    if (::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) return 0;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    if (info.dli_saddr != address) return 0;
    return symbol->st_size <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(symbol->st_size) : 0;
}

ProbeOutcome ProbeInChild(const char*, void (*call)(const void* context), const void* context,
                          std::uint32_t timeoutMs) {
    const pid_t child = ::fork();
    if (child < 0) return {ProbeEnd::NotStarted, 0};
    if (child == 0) {
        PrepareProbeChild();
        call(context);
        ::_exit(0);
    }
    int status = 0;
    const timespec step{0, PollNanoseconds};
    for (std::uint64_t waited = 0;; waited += PollNanoseconds / 1'000'000) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return OutcomeOf(status, false);
        if (done < 0) return {ProbeEnd::NotStarted, 0};
        if (waited >= timeoutMs) break;
        ::nanosleep(&step, nullptr);
    }
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return OutcomeOf(status, true);
}

void PrepareProbeChild() {
    DefaultSignals();
    // A crash of the routine is expected here: no core file for it.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

const char* ProbeDetailName(const ProbeOutcome& outcome) {
    static std::array<char, 48> text{};
    if (outcome.End == ProbeEnd::Exited) {
        std::snprintf(text.data(), text.size(), "exit status %u", outcome.Detail);
        return text.data();
    }
    const char* name = sigabbrev_np(static_cast<int>(outcome.Detail));
    if (name == nullptr) std::snprintf(text.data(), text.size(), "signal %u", outcome.Detail);
    else std::snprintf(text.data(), text.size(), "SIG%s", name);
    return text.data();
}

}  // namespace platform
