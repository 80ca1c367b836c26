// Routines from DLLs, and the probe that calls one in a second process of the program.
#include "platform/win32/Win32Routines.h"

#include <array>
#include <cstdio>
#include <cwchar>

#include "platform/win32/Win32Support.h"

namespace platform {

namespace win32 {

namespace {

constexpr std::uint32_t StatusAccessViolation = 0xC0000005;
constexpr std::uint32_t StatusIllegalInstruction = 0xC000001D;
constexpr std::uint32_t StatusPrivilegedInstruction = 0xC0000096;
constexpr std::uint32_t StatusIntegerDivideByZero = 0xC0000094;
constexpr std::uint32_t StatusStackOverflow = 0xC00000FD;
// Error codes (NTSTATUS severity "error") start here.
constexpr std::uint32_t FirstErrorStatus = 0xC0000000;

constexpr wchar_t ProbeOption[] = L"--probe-routine";
constexpr DWORD ProbeEndMs = 5000;

// Ends the process with the exception's code, before any error box or debugger.
LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS* exception) {
    ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

struct ExceptionName {
    std::uint32_t Code;
    const char* Name;
};

constexpr std::array<ExceptionName, 5> ExceptionNames{{
    {StatusAccessViolation, "STATUS_ACCESS_VIOLATION"},
    {StatusIllegalInstruction, "STATUS_ILLEGAL_INSTRUCTION"},
    {StatusPrivilegedInstruction, "STATUS_PRIVILEGED_INSTRUCTION"},
    {StatusIntegerDivideByZero, "STATUS_INTEGER_DIVIDE_BY_ZERO"},
    {StatusStackOverflow, "STATUS_STACK_OVERFLOW"},
}};

}  // namespace

ProbeOutcome ProbeOutcomeOfExitCode(std::uint32_t code) {
    if (code == 0) return {ProbeEnd::Returned, 0};
    if (code == StatusIllegalInstruction || code == StatusPrivilegedInstruction)
        return {ProbeEnd::IllegalInstruction, code};
    if (code >= FirstErrorStatus) return {ProbeEnd::Crashed, code};
    return {ProbeEnd::Exited, code};
}

bool AppendArgument(wchar_t* line, std::size_t size, const wchar_t* argument) {
    std::size_t at = std::wcslen(line);
    const auto put = [&](wchar_t c) {
        if (at + 1 >= size) return false;
        line[at++] = c;
        line[at] = L'\0';
        return true;
    };
    if (at != 0 && !put(L' ')) return false;
    if (!put(L'"')) return false;
    for (const wchar_t* c = argument;; ++c) {
        std::size_t backslashes = 0;
        while (*c == L'\\') {
            ++backslashes;
            ++c;
        }
        // Backslashes count double before a quote, the closing one included.
        const std::size_t times = *c == L'"' || *c == L'\0' ? 2 * backslashes : backslashes;
        for (std::size_t k = 0; k < times; ++k)
            if (!put(L'\\')) return false;
        if (*c == L'\0') break;
        if (*c == L'"' && !put(L'\\')) return false;
        if (!put(*c)) return false;
    }
    return put(L'"');
}

}  // namespace win32

HMODULE LoadLibraryA(const char* fileName) {
    static std::array<wchar_t, 1024> wide{};
    if (!win32::Utf8ToWide(fileName, wide.data(), wide.size())) return nullptr;
    // No box for a file that is no DLL, or one that names a missing DLL: the caller says so.
    const UINT before = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const ::HMODULE module = ::LoadLibraryW(wide.data());
    ::SetErrorMode(before);
    return module;
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<::HMODULE>(module), name));
}

bool FreeLibrary(HMODULE module) { return module != nullptr && ::FreeLibrary(static_cast<::HMODULE>(module)) != 0; }

// A DLL's export table names addresses only.
std::uint32_t SymbolSize(const void*) { return 0; }

ProbeOutcome ProbeInChild(const char* argument, void (*)(const void*), const void*, std::uint32_t timeoutMs) {
    static std::array<wchar_t, 1024> program{};
    static std::array<wchar_t, 1024> wideArgument{};
    static std::array<wchar_t, 3200> line{};
    const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) return {ProbeEnd::NotStarted, 0};
    if (!win32::Utf8ToWide(argument, wideArgument.data(), wideArgument.size())) return {ProbeEnd::NotStarted, 0};
    line[0] = L'\0';
    if (!win32::AppendArgument(line.data(), line.size(), program.data()) ||
        !win32::AppendArgument(line.data(), line.size(), win32::ProbeOption) ||
        !win32::AppendArgument(line.data(), line.size(), wideArgument.data()))
        return {ProbeEnd::NotStarted, 0};

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Detached: the child needs no console, and a bench without one must not get a window.
    if (!::CreateProcessW(program.data(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                          &startup, &process))
        return {ProbeEnd::NotStarted, 0};
    ::CloseHandle(process.hThread);
    ProbeOutcome outcome{ProbeEnd::NotStarted, 0};
    const DWORD waited = ::WaitForSingleObject(process.hProcess, timeoutMs);
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) outcome = win32::ProbeOutcomeOfExitCode(code);
    } else {
        // Gone before the bench goes on, as a rule; a child that even this cannot end in
        // time is left to the system rather than waited for without end.
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, win32::ProbeEndMs);
        outcome = {ProbeEnd::Hung, 0};
    }
    ::CloseHandle(process.hProcess);
    return outcome;
}

void PrepareProbeChild() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(win32::EndWithExceptionCode);
}

const char* ProbeDetailName(const ProbeOutcome& outcome) {
    static std::array<char, 64> text{};
    if (outcome.End == ProbeEnd::Exited) {
        std::snprintf(text.data(), text.size(), "exit status %lu", static_cast<unsigned long>(outcome.Detail));
        return text.data();
    }
    for (const win32::ExceptionName& entry : win32::ExceptionNames)
        if (entry.Code == outcome.Detail) return entry.Name;
    std::snprintf(text.data(), text.size(), "exception %08lX", static_cast<unsigned long>(outcome.Detail));
    return text.data();
}

}  // namespace platform
