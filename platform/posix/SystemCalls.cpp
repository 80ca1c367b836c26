// Version, system information, time and process calls for Linux. There is no Windows
// version to tell, so the version calls answer "none" and the host tells about itself
// through GetHostOsInfo.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/Platform.h"
#include "platform/posix/Handles.h"

namespace platform {

namespace {
constexpr int HighPriorityNice = -10;

// Reads the whole file, or as much as fits with a zero. False when it cannot be opened.
bool ReadTextFile(const char* name, char* out, std::size_t size, std::uint32_t* length) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done + 1 < size) {
        const ssize_t n = ::read(fd, out + done, size - 1 - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out[done] = '\0';
    *length = static_cast<std::uint32_t>(done);
    return true;
}
}  // namespace

bool GetVersionExA(OSVERSIONINFOEXA* info) {
    if (info == nullptr) return false;
    const std::uint32_t size = info->dwOSVersionInfoSize;
    std::memset(info, 0, sizeof *info);
    info->dwOSVersionInfoSize = size;
    return false;
}

bool GetNativeSystemInfo(SYSTEM_INFO*) { return false; }

void GetSystemInfo(SYSTEM_INFO* info) {
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#endif
}

bool GetProductInfo(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) { return false; }

int GetSystemMetrics(int) { return 0; }

bool GetHostOsInfo(HostOsInfo* info) {
    if (info == nullptr) return false;
    std::memset(info, 0, sizeof *info);
    if (!ReadTextFile("/etc/os-release", info->OsRelease, sizeof info->OsRelease, &info->OsReleaseLength))
        ReadTextFile("/usr/lib/os-release", info->OsRelease, sizeof info->OsRelease, &info->OsReleaseLength);
    struct utsname names {};
    if (::uname(&names) == 0) {
        static_assert(sizeof names.sysname == sizeof info->KernelName &&
                      sizeof names.release == sizeof info->KernelRelease);
        std::memcpy(info->KernelName, names.sysname, sizeof info->KernelName);
        std::memcpy(info->KernelRelease, names.release, sizeof info->KernelRelease);
    }
    info->PointerBits = static_cast<std::uint32_t>(sizeof(void*) * 8);
    return true;
}

void GetSystemTime(SYSTEMTIME* time) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    time->wYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
    time->wMonth = static_cast<std::uint16_t>(utc.tm_mon + 1);
    time->wDayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
    time->wDay = static_cast<std::uint16_t>(utc.tm_mday);
    time->wHour = static_cast<std::uint16_t>(utc.tm_hour);
    time->wMinute = static_cast<std::uint16_t>(utc.tm_min);
    time->wSecond = static_cast<std::uint16_t>(utc.tm_sec);
    time->wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

std::uint32_t GetModuleFileNameA(HMODULE module, char* fileName, std::uint32_t size) {
    if (module != nullptr || fileName == nullptr || size == 0) return 0;
    // readlink adds no zero and cuts silently: a path that fills the buffer may be cut.
    const ssize_t n = ::readlink("/proc/self/exe", fileName, size);
    if (n <= 0 || static_cast<std::size_t>(n) >= size) {
        fileName[0] = '\0';
        return 0;
    }
    fileName[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

HANDLE GetCurrentProcess() { return posix::ProcessPseudoHandle; }

// Names on Linux are bytes, taken as UTF-8 where they are shown.
char** ProgramArguments(int argc, char** argv, int* count) {
    *count = argc;
    return argv;
}

bool SetPriorityClass(HANDLE process, std::uint32_t priorityClass) {
    if (process != posix::ProcessPseudoHandle) return false;
    int nice = 0;
    if (priorityClass == HIGH_PRIORITY_CLASS) nice = HighPriorityNice;
    else if (priorityClass != NORMAL_PRIORITY_CLASS) return false;
    // Without the right to raise it the priority stays; the caller goes on either way.
    return ::setpriority(PRIO_PROCESS, 0, nice) == 0;
}

}  // namespace platform
