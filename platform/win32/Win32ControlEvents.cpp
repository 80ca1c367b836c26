// Ctrl+C, Ctrl+Break and the console window closed: the ways out that Windows takes on the
// program's behalf, here with the console handed back and no file of a save left behind.
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform::win32 {

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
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
