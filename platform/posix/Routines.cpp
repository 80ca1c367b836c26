// Routines from shared objects, and the probe that calls one in a fork first.
#include <dlfcn.h>
#include <fcntl.h>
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

// The write end of the report pipe, in the child; -1 elsewhere.
int ReportDescriptor = -1;
std::array<char, 512> LoadError{};
bool LoadedNoElf = false;

// An ELF file starts so; anything else is no shared object at all.
bool StartsAsElf(const char* fileName) {
    const int file = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (file < 0) return true;
    std::array<char, 4> magic{};
    const ssize_t n = ::read(file, magic.data(), magic.size());
    ::close(file);
    return n == 4 && std::memcmp(magic.data(), "\x7f" "ELF", 4) == 0;
}

// Standard output onto /dev/null; the descriptor it had, or -1.
int SilenceStandardOutput() {
    std::fflush(stdout);
    const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    return kept;
}

void RestoreStandardOutput(int kept) {
    // Whatever start-up code left in stdio's buffer goes where it wrote, not to the bench's output.
    std::fflush(stdout);
    if (kept < 0) return;
    ::dup2(kept, STDOUT_FILENO);
    ::close(kept);
}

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
    LoadError[0] = '\0';
    // A name without a slash would be looked up in the library path; the user means a file.
    std::array<char, 4096> path{};
    if (std::strchr(fileName, '/') == nullptr) {
        if (std::snprintf(path.data(), path.size(), "./%s", fileName) >= static_cast<int>(path.size())) return nullptr;
        fileName = path.data();
    }
    const int kept = SilenceStandardOutput();
    void* module = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    RestoreStandardOutput(kept);
    if (module == nullptr) {
        const char* error = ::dlerror();
        std::snprintf(LoadError.data(), LoadError.size(), "%s", error != nullptr ? error : "");
        LoadedNoElf = !StartsAsElf(fileName);
    }
    return module;
}

LoadFailure LastLoadFailure() { return {LoadedNoElf, LoadError.data()}; }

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

std::uint32_t ImageBytesFrom(HMODULE, const void* address) {
    struct Search {
        std::uintptr_t Address;
        std::uint64_t Bytes;
    } search{reinterpret_cast<std::uintptr_t>(address), 0};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD) continue;
                const std::uintptr_t start = info->dlpi_addr + header.p_vaddr, end = start + header.p_memsz;
                if (s.Address >= start && s.Address < end) {
                    s.Bytes = end - s.Address;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.Bytes <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(search.Bytes) : 0xFFFFFFFFu;
}

ProbeOutcome ProbeInChild(const char*, const char*, void (*call)(const void* context), const void* context,
                          std::uint32_t timeoutMs, ProbeReport* report) {
    if (report != nullptr) report->Length = 0;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {ProbeEnd::NotStarted, 0};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return {ProbeEnd::NotStarted, 0};
    }
    if (child == 0) {
        ::close(pipe[0]);
        ReportDescriptor = pipe[1];
        PrepareProbeChild();
        call(context);
        ::_exit(0);
    }
    ::close(pipe[1]);
    int status = 0;
    bool killed = false;
    const timespec step{0, PollNanoseconds};
    for (std::uint64_t waited = 0;; waited += PollNanoseconds / 1'000'000) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) {
            ::close(pipe[0]);
            return {ProbeEnd::NotStarted, 0};
        }
        if (waited >= timeoutMs) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            killed = true;
            break;
        }
        ::nanosleep(&step, nullptr);
    }
    // The child has ended: what it sent is in the pipe, and nothing more can come but from
    // a process it started, which is not waited for.
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    if (report != nullptr && !killed) {
        const ssize_t n = ::read(pipe[0], report->Bytes.data(), report->Bytes.size());
        report->Length = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    }
    ::close(pipe[0]);
    return OutcomeOf(status, killed);
}

void PrepareProbeChild() {
    DefaultSignals();
    // Whatever the library or the routine writes, and stdio's buffer of the parent's
    // output that the fork copied, must not reach the bench's output.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    // A crash of the routine is expected here: no core file for it.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

bool SendProbeReport(const void* bytes, std::uint32_t length) {
    if (ReportDescriptor < 0 || length > ProbeReportBytes) return false;
    const bool sent = ::write(ReportDescriptor, bytes, length) == static_cast<ssize_t>(length);
    ::close(ReportDescriptor);
    ReportDescriptor = -1;
    return sent;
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
