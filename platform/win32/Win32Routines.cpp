// Routines from DLLs, and the probe that calls one in a second process of the program.
#include "platform/win32/Win32Routines.h"

#include <fcntl.h>
#include <io.h>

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

// In the started process, the pipe to its parent; null elsewhere.
HANDLE ReportPipe = nullptr;
std::array<char, 512> LoadError{};
bool LoadedNoDll = false;
constexpr DWORD ErrorBadFormat = 11, ErrorBadExeFormat = 193;

// The run time's standard output onto NUL while a DLL starts: what its start-up code
// writes, through the run time or the handle, goes nowhere. The run time closes the
// handle it had, so the one put back is a duplicate of it, and the handle Windows gives
// for standard output is made that one again.
struct KeptOutput {
    int Descriptor = -1;  // a duplicate of the run time's descriptor 1; -1 where it had none
    HANDLE Handle = nullptr;
};

KeptOutput SilenceStandardOutput() {
    std::fflush(stdout);
    KeptOutput kept{::_dup(1), ::GetStdHandle(STD_OUTPUT_HANDLE)};
    const int null = ::_open("NUL", _O_WRONLY | _O_BINARY);
    if (null >= 0) {
        ::_dup2(null, 1);
        ::_close(null);
    }
    ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(1)));
    return kept;
}

void RestoreStandardOutput(const KeptOutput& kept) {
    std::fflush(stdout);
    if (kept.Descriptor < 0) {
        ::_close(1);
        ::SetStdHandle(STD_OUTPUT_HANDLE, kept.Handle);
        return;
    }
    ::_dup2(kept.Descriptor, 1);
    ::_close(kept.Descriptor);
    ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(1)));
}

// The system's words for an error code, in UTF-8 and on one line.
void DescribeError(DWORD code, char* out, std::size_t size) {
    std::array<wchar_t, 256> wide{};
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                     wide.data(), static_cast<DWORD>(wide.size()), nullptr);
    std::size_t length = n < wide.size() ? n : 0;
    while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L' ' ||
                          wide[length - 1] == L'.'))
        --length;
    wide[length] = L'\0';
    for (std::size_t i = 0; i < length; ++i)
        if (wide[i] == L'\r' || wide[i] == L'\n') wide[i] = L' ';
    std::array<char, 512> text{};
    if (length == 0 || !win32::WideToUtf8(wide.data(), text.data(), text.size())) text[0] = '\0';
    if (text[0] != '\0') std::snprintf(out, size, "error %lu: %s", static_cast<unsigned long>(code), text.data());
    else std::snprintf(out, size, "error %lu", static_cast<unsigned long>(code));
}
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
    win32::LoadError[0] = '\0';
    win32::LoadedNoDll = false;
    static std::array<wchar_t, 1024> wide{};
    if (!win32::Utf8ToWide(fileName, wide.data(), wide.size())) {
        std::snprintf(win32::LoadError.data(), win32::LoadError.size(), "the name is not valid UTF-8 or too long");
        return nullptr;
    }
    // No box for a file that is no DLL, or one that names a missing DLL: the caller says so.
    const UINT before = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const win32::KeptOutput kept = win32::SilenceStandardOutput();
    const ::HMODULE module = ::LoadLibraryW(wide.data());
    const DWORD error = ::GetLastError();
    win32::RestoreStandardOutput(kept);
    ::SetErrorMode(before);
    if (module == nullptr) {
        win32::DescribeError(error, win32::LoadError.data(), win32::LoadError.size());
        win32::LoadedNoDll = error == win32::ErrorBadExeFormat || error == win32::ErrorBadFormat;
    }
    return module;
}

LoadFailure LastLoadFailure() { return {win32::LoadedNoDll, win32::LoadError.data()}; }

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<::HMODULE>(module), name));
}

bool FreeLibrary(HMODULE module) { return module != nullptr && ::FreeLibrary(static_cast<::HMODULE>(module)) != 0; }

// A DLL's export table names addresses only.
std::uint32_t SymbolSize(const void*) { return 0; }

// From the module's own PE headers, which the loader maps at its base.
std::uint32_t ImageBytesFrom(HMODULE module, const void* address) {
    if (module == nullptr) return 0;
    const auto* base = static_cast<const std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return 0;
    const auto at = reinterpret_cast<std::uintptr_t>(address), start = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t end = start + nt->OptionalHeader.SizeOfImage;
    return at >= start && at < end ? static_cast<std::uint32_t>(end - at) : 0;
}

ProbeOutcome ProbeInChild(const char* option, const char* argument, void (*)(const void*), const void*,
                          std::uint32_t timeoutMs, ProbeReport* report) {
    if (report != nullptr) report->Length = 0;
    static std::array<wchar_t, 1024> program{};
    static std::array<wchar_t, 64> wideOption{};
    static std::array<wchar_t, 1024> wideArgument{};
    static std::array<wchar_t, 3200> line{};
    const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) return {ProbeEnd::NotStarted, 0};
    if (!win32::Utf8ToWide(option, wideOption.data(), wideOption.size()) ||
        !win32::Utf8ToWide(argument, wideArgument.data(), wideArgument.size()))
        return {ProbeEnd::NotStarted, 0};
    line[0] = L'\0';
    if (!win32::AppendArgument(line.data(), line.size(), program.data()) ||
        !win32::AppendArgument(line.data(), line.size(), wideOption.data()) ||
        !win32::AppendArgument(line.data(), line.size(), wideArgument.data()))
        return {ProbeEnd::NotStarted, 0};

    // The report comes back through the child's standard output, a pipe of which the child
    // inherits only the write end.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return {ProbeEnd::NotStarted, 0};
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = nullptr;
    PROCESS_INFORMATION process{};
    // Detached: the child needs no console, and a bench without one must not get a window.
    const BOOL started = ::CreateProcessW(program.data(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        return {ProbeEnd::NotStarted, 0};
    }
    ::CloseHandle(process.hThread);
    ProbeOutcome outcome{ProbeEnd::NotStarted, 0};
    const DWORD waited = ::WaitForSingleObject(process.hProcess, timeoutMs);
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) outcome = win32::ProbeOutcomeOfExitCode(code);
        // The child has ended, and with it the only write end: the read ends at what it sent.
        DWORD got = 0;
        std::uint32_t total = 0;
        while (report != nullptr && total < report->Bytes.size() &&
               ::ReadFile(readEnd, report->Bytes.data() + total, static_cast<DWORD>(report->Bytes.size() - total), &got,
                          nullptr) &&
               got != 0)
            total += got;
        if (report != nullptr) report->Length = total;
    } else {
        // Gone before the bench goes on, as a rule; a child that even this cannot end in
        // time is left to the system rather than waited for without end.
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, win32::ProbeEndMs);
        outcome = {ProbeEnd::Hung, 0};
    }
    ::CloseHandle(readEnd);
    ::CloseHandle(process.hProcess);
    return outcome;
}

void PrepareProbeChild() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(win32::EndWithExceptionCode);
    // Standard output is the parent's pipe: a handle of it kept for the report, and
    // nothing else reaches it.
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    win32::ReportPipe = nullptr;
    if (output != nullptr && output != INVALID_HANDLE_VALUE)
        ::DuplicateHandle(::GetCurrentProcess(), output, ::GetCurrentProcess(), &win32::ReportPipe, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    win32::SilenceStandardOutput();
}

bool SendProbeReport(const void* bytes, std::uint32_t length) {
    if (win32::ReportPipe == nullptr || win32::ReportPipe == INVALID_HANDLE_VALUE || length > ProbeReportBytes)
        return false;
    DWORD written = 0;
    const bool sent = ::WriteFile(win32::ReportPipe, bytes, length, &written, nullptr) && written == length;
    ::CloseHandle(win32::ReportPipe);
    win32::ReportPipe = nullptr;
    return sent;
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
