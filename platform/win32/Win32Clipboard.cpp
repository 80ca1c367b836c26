// The clipboard and global memory on Windows (user32, kernel32).
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

// Clipboard and global memory.

bool OpenClipboard(HWND owner) { return ::OpenClipboard(static_cast<::HWND>(owner)) != 0; }

bool EmptyClipboard() { return ::EmptyClipboard() != 0; }

HANDLE SetClipboardData(std::uint32_t format, HGLOBAL block) { return ::SetClipboardData(format, block); }

bool CloseClipboard() { return ::CloseClipboard() != 0; }

// The system's own clipboard holds what SetClipboardData took.
bool ClipboardTookText() { return true; }

HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) { return ::GlobalAlloc(flags, bytes); }

void* GlobalLock(HGLOBAL block) { return ::GlobalLock(block); }

bool GlobalUnlock(HGLOBAL block) {
    // Zero is also the answer for "now unlocked"; only the error code tells a failure.
    ::SetLastError(NO_ERROR);
    return ::GlobalUnlock(block) != 0 || ::GetLastError() == NO_ERROR;
}

HGLOBAL GlobalFree(HGLOBAL block) { return ::GlobalFree(block); }

}  // namespace platform
