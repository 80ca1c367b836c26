// Locale, version, time, process and counters on Windows.
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"
#include "platform/win32/Win32Support.h"

#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

namespace platform {

[[noreturn]] void RunConsoleProgram(int (*program)()) { ExitProcess(static_cast<std::uint32_t>(program())); }

// Locale and number text.

int GetLocaleInfoA(std::uint32_t locale, std::uint32_t type, char* data, int size) {
    return ::GetLocaleInfoA(locale, type, data, size);
}

bool CharToOemA(const char* source, char* destination) { return win32::AnsiToCp437(source, destination); }

int GetNumberFormatA(std::uint32_t locale, std::uint32_t flags, const char* value, const NUMBERFMTA* format,
                     char* out, int size) {
    return ::GetNumberFormatA(locale, flags, value, reinterpret_cast<const ::NUMBERFMTA*>(format), out, size);
}

// Version and system information.

bool GetVersionExA(OSVERSIONINFOEXA* info) {
    return ::GetVersionExA(reinterpret_cast<::OSVERSIONINFOA*>(info)) != 0;
}

bool GetNativeSystemInfo(SYSTEM_INFO* info) {
    using Function = void(WINAPI*)(::LPSYSTEM_INFO);
    const Function function = win32::Kernel32Function<Function>("GetNativeSystemInfo");
    if (!function) return false;
    ::SYSTEM_INFO real{};
    function(&real);
    info->wProcessorArchitecture = real.wProcessorArchitecture;
    return true;
}

bool GetProductInfo(std::uint32_t major, std::uint32_t minor, std::uint32_t spMajor, std::uint32_t spMinor,
                    std::uint32_t* productType) {
    using Function = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    const Function function = win32::Kernel32Function<Function>("GetProductInfo");
    if (!function) return false;
    DWORD type = 0;
    const bool ok = function(major, minor, spMajor, spMinor, &type) != 0;
    *productType = static_cast<std::uint32_t>(type);
    return ok;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    ::SYSTEM_INFO real{};
    ::GetSystemInfo(&real);
    info->wProcessorArchitecture = real.wProcessorArchitecture;
}

int GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

bool GetHostOsInfo(HostOsInfo*) { return false; }

// Time.

void GetSystemTime(SYSTEMTIME* time) { ::GetSystemTime(reinterpret_cast<::SYSTEMTIME*>(time)); }

// Process.

// UTF-8, as every name inside the program: the ANSI call turns what its code page lacks into
// '?' and cuts a path at MAX_PATH.
std::uint32_t GetModuleFileNameA(HMODULE module, char* fileName, std::uint32_t size) {
    if (fileName == nullptr || size == 0) return 0;
    static wchar_t wide[win32::WidePathSize];
    fileName[0] = '\0';
    // A path that does not fit comes back cut to size (without its zero on older systems).
    const DWORD length = ::GetModuleFileNameW(static_cast<::HMODULE>(module), wide, win32::WidePathSize);
    if (length == 0 || length >= win32::WidePathSize) return 0;
    wide[length] = L'\0';
    if (!win32::WideToUtf8(wide, fileName, size)) return 0;
    return static_cast<std::uint32_t>(std::strlen(fileName));
}

// The C runtime's argv come through the ANSI code page; the wide command line has them whole.
char** ProgramArguments(int argc, char** argv, int* count) {
    *count = argc;
    int wideCount = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &wideCount);
    if (wide == nullptr) return argv;
    // A command line has at most 32767 characters, each at most three bytes as UTF-8.
    static char text[3 * win32::WidePathSize + win32::WidePathSize / 2];
    static char* arguments[win32::WidePathSize / 2 + 1];
    std::size_t used = 0;
    bool whole = wideCount >= 1 && static_cast<std::size_t>(wideCount) < sizeof arguments / sizeof arguments[0];
    for (int i = 0; whole && i < wideCount; ++i) {
        arguments[i] = text + used;
        whole = win32::WideToUtf8(wide[i], text + used, sizeof text - used);
        used += std::strlen(text + used) + 1;
    }
    ::LocalFree(wide);
    if (!whole) return argv;
    arguments[wideCount] = nullptr;
    *count = wideCount;
    return arguments;
}

HANDLE GetCurrentProcess() { return ::GetCurrentProcess(); }

// The target of the timed routines lies in the program's image, whose pages no call
// replaces.
bool RenewWholePages(void*, std::size_t) { return false; }

// An affinity mask has a bit for each processor of the machine's group (at most 32 here).
std::uint32_t AllowedProcessors(std::uint32_t* numbers, std::uint32_t most) {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0) return 0;
    std::uint32_t count = 0;
    for (std::uint32_t cpu = 0; cpu < 8 * sizeof process; ++cpu) {
        if (((process >> cpu) & 1) == 0) continue;
        if (count < most) numbers[count] = cpu;
        ++count;
    }
    return count;
}

bool RunOnProcessors(const std::uint32_t* numbers, std::uint32_t count) {
    DWORD_PTR mask = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (numbers[i] >= 8 * sizeof mask) return false;
        mask |= static_cast<DWORD_PTR>(1) << numbers[i];
    }
    if (mask == 0 || ::SetThreadAffinityMask(::GetCurrentThread(), mask) == 0) return false;
    // The thread moves when it is next scheduled: give up the rest of this slice for it.
    ::Sleep(0);
    return true;
}

bool SetPriorityClass(HANDLE process, std::uint32_t priorityClass) {
    return ::SetPriorityClass(process, priorityClass) != 0;
}

// Windows lets no user program read the core cycle counters.
bool OpenCoreCycleCounter() { return false; }
std::uint64_t ReadCoreCycleCounter() { return 0; }

// A closed pipe is an error of WriteFile here already.
void StartMemoryConsole() { memory::Start(); }

bool QueryPerformanceCounter(std::int64_t* count) {
    LARGE_INTEGER value{};
    if (count == nullptr || !::QueryPerformanceCounter(&value)) return false;
    *count = value.QuadPart;
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    LARGE_INTEGER value{};
    if (frequency == nullptr || !::QueryPerformanceFrequency(&value)) return false;
    *frequency = value.QuadPart;
    return true;
}

[[noreturn]] void ExitProcess(std::uint32_t code) { win32::EndProcess(code, false); }

}  // namespace platform
