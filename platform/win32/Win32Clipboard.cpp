// The clipboard and global memory on Windows (user32, kernel32).
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

// Clipboard and global memory.

bool OpenClipboard(HWND owner) { return ::OpenClipboard(static_cast<::HWND>(owner)) != 0; }

bool EmptyClipboard() { return ::EmptyClipboard() != 0; }

namespace {

// The CP437 text of a CF_OEMTEXT block as UTF-16 in a block of its own, for the clipboard;
// null where there is none. The block is only read, so the caller's stays as it was.
::HGLOBAL WideCopy(::HGLOBAL block) {
    const auto* text = static_cast<const unsigned char*>(::GlobalLock(block));
    if (text == nullptr) return nullptr;
    const SIZE_T room = ::GlobalSize(block);
    SIZE_T length = 0;
    while (length < room && text[length] != 0) ++length;
    ::HGLOBAL wide = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (length + 1) * sizeof(wchar_t));
    auto* units = wide != nullptr ? static_cast<wchar_t*>(::GlobalLock(wide)) : nullptr;
    if (units != nullptr) {
        // Line ends and tabs are text here, not the glyphs the screen shows for their codes.
        for (SIZE_T i = 0; i < length; ++i)
            units[i] = text[i] < 0x20 ? static_cast<wchar_t>(text[i]) : win32::Cp437Wide(text[i]);
        units[length] = L'\0';
        ::GlobalUnlock(wide);
    } else if (wide != nullptr) {
        ::GlobalFree(wide);
        wide = nullptr;
    }
    ::GlobalUnlock(block);
    return wide;
}

}  // namespace

// The logic hands over its console text as CF_OEMTEXT, which a reader would take in the
// system's OEM code page; CF_UNICODETEXT beside it, put first so that the system makes
// CF_TEXT from it, gives every reader the characters the screen shows. The logic's block
// is the one SetClipboardData answers for.
HANDLE SetClipboardData(std::uint32_t format, HGLOBAL block) {
    if (format != CF_OEMTEXT || block == nullptr) return ::SetClipboardData(format, block);
    if (::HGLOBAL wide = WideCopy(static_cast<::HGLOBAL>(block))) {
        // Taken, it is the clipboard's; refused, it is still ours.
        if (::SetClipboardData(CF_UNICODETEXT, wide) == nullptr) ::GlobalFree(wide);
    }
    return ::SetClipboardData(format, block);
}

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
