// Ctrl+C, Ctrl+Break and the console window closed: the ways out that Windows takes on the
// program's behalf, here with the console handed back, no file of a save left behind, and
// a file being written in place written whole first.
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform::win32 {

namespace {

// Taken by the program's thread while a file is written in place, and by the control
// handler before it ends the process, which then never gives it back.
volatile LONG EndingHeld = 0;
// How long the handler waits for a held write: within the time the system gives the
// handler of a closed console window before it ends the process itself.
constexpr DWORD HeldWaitMs = 4000;

void WaitForHeldWrite() {
    const DWORD start = ::GetTickCount();
    while (::InterlockedExchange(&EndingHeld, 1) != 0 && ::GetTickCount() - start < HeldWaitMs) ::Sleep(1);
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        WaitForHeldWrite();
        // The status the system's own handler ends a console program with.
        EndProcess(STATUS_CONTROL_C_EXIT, true);
    default: return FALSE;
    }
}

volatile LONG Installed = 0;

}  // namespace

void HandleConsoleControl() {
    if (::InterlockedExchange(&Installed, 1) != 0) return;
    // A process started with Ctrl+C ignored keeps ignoring it: only the other events come.
    ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

}  // namespace platform::win32

namespace platform {

// Once the handler has it, the program's thread waits here until the process ends.
void HoldEndingSignals() {
    while (::InterlockedExchange(&win32::EndingHeld, 1) != 0) ::Sleep(1);
}

void ReleaseEndingSignals() { ::InterlockedExchange(&win32::EndingHeld, 0); }

}  // namespace platform
