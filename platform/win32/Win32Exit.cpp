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

[[noreturn]] void EndNow(std::uint32_t code) {
    for (;;) ::TerminateProcess(::GetCurrentProcess(), code);
}

DWORD WINAPI EndAfterBound(void* code) {
    ::Sleep(WayOutBoundMs);
    EndNow(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(code)));
}

}  // namespace

void EndProcess(std::uint32_t code, bool removeNewFile) {
    // Started before anything that may wait; without it the way out is only unbounded.
    const ::HANDLE watchdog = ::CreateThread(nullptr, 0, EndAfterBound,
                                             reinterpret_cast<void*>(static_cast<UINT_PTR>(code)), 0, nullptr);
    if (watchdog != nullptr) ::CloseHandle(watchdog);
    HandBackConsole();
    if (removeNewFile) RemoveNewFile();
    EndNow(code);
}

}  // namespace platform::win32
