// The way out of the process on Windows, for the program's own exit and for the control
// events alike, and nothing on it waits without a bound. The console host may stop
// answering (under Wine it can wait on the desktop process with the console held), and
// ExitProcess runs every DLL's detach code after killing the other threads, which then
// waits for whatever lock a killed thread held. So a watchdog ends the process once the
// bound has passed, and the end itself is TerminateProcess: the program leaves nothing for
// a DLL's detach code to write out (no stream of the C runtime is buffered, and every file
// is closed by the call that opened it).
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform::win32 {

namespace {

constexpr DWORD WayOutBoundMs = 5000;

// The watchdog is started with the console, long before the way out: under Wine a process
// ended while one of its threads is still starting can die of SIGSEGV instead.
::HANDLE WayOutBegun = nullptr;
volatile LONG WayOutTaken = 0;
volatile LONG WayOutCode = 0;

[[noreturn]] void EndNow(std::uint32_t code) {
    for (;;) ::TerminateProcess(::GetCurrentProcess(), code);
}

DWORD WINAPI EndAfterBound(void*) {
    ::WaitForSingleObject(WayOutBegun, INFINITE);
    ::Sleep(WayOutBoundMs);
    EndNow(static_cast<std::uint32_t>(WayOutCode));
}

}  // namespace

void StartWayOutWatchdog() {
    if (WayOutBegun != nullptr) return;
    const ::HANDLE begun = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (begun == nullptr) return;
    WayOutBegun = begun;
    const ::HANDLE watchdog = ::CreateThread(nullptr, 0, EndAfterBound, nullptr, 0, nullptr);
    if (watchdog != nullptr) {
        ::CloseHandle(watchdog);
        return;
    }
    WayOutBegun = nullptr;
    ::CloseHandle(begun);
}

void EndProcess(std::uint32_t code, bool removeNewFile) {
    // The first way out sets the watchdog's code; a second one (Ctrl+C during Esc) ends
    // the process all the same, by whichever gets there first.
    if (::InterlockedExchange(&WayOutTaken, 1) == 0) {
        ::InterlockedExchange(&WayOutCode, static_cast<LONG>(code));
        if (WayOutBegun != nullptr) ::SetEvent(WayOutBegun);
    }
    HandBackConsole();
    if (removeNewFile) RemoveNewFile();
    EndNow(code);
}

}  // namespace platform::win32
