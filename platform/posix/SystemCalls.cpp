// Version, system information, time and process calls for Linux. There is no Windows
// version to tell, so the version calls answer "none" and the host tells about itself
// through GetHostOsInfo.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

bool RenewWholePages(void* begin, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) / page * page, end = (start + bytes) / page * page;
    if (end <= first) return true;
    const std::size_t length = end - first;
    // The new pages are touched while the old ones are still held, so none of them can be
    // an old one handed back; moving them over the old ones frees those.
    void* fresh = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return false;
    for (std::size_t at = 0; at < length; at += page) static_cast<volatile std::uint8_t*>(fresh)[at] = 0;
    if (::mremap(fresh, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(first)) == MAP_FAILED) {
        ::munmap(fresh, length);
        return false;
    }
    return true;
}

std::uint32_t AllowedProcessors(std::uint32_t* numbers, std::uint32_t most) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    std::uint32_t count = 0;
    for (std::uint32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        if (count < most) numbers[count] = cpu;
        ++count;
    }
    return count;
}

bool RunOnProcessors(const std::uint32_t* numbers, std::uint32_t count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (numbers[i] >= CPU_SETSIZE) return false;
        CPU_SET(numbers[i], &set);
    }
    // Of the calling thread only (0), which moves there at once.
    return count > 0 && ::sched_setaffinity(0, sizeof set, &set) == 0;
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
