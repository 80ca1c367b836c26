// File dialogs and message boxes on Windows (comdlg32, user32).
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#include <cstdio>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>

namespace platform {

namespace {

::OPENFILENAMEA RealDialog(const OPENFILENAMEA& ours) {
    ::OPENFILENAMEA dialog{};
    dialog.lStructSize = ours.lStructSize;
    dialog.hwndOwner = static_cast<::HWND>(ours.hwndOwner);
    dialog.hInstance = static_cast<::HINSTANCE>(ours.hInstance);
    dialog.lpstrFilter = ours.lpstrFilter;
    dialog.lpstrFile = ours.lpstrFile;
    dialog.nMaxFile = ours.nMaxFile;
    dialog.lpstrTitle = ours.lpstrTitle;
    dialog.Flags = ours.Flags;
    return dialog;
}

// The extension of the filter's first pattern where that is one "*.ext": the save dialog
// adds it to a name typed without one, as the Linux dialog does. Null otherwise.
const char* FilterExtension(const char* filter) {
    if (filter == nullptr || *filter == '\0') return nullptr;
    const char* pattern = filter + std::strlen(filter) + 1;
    if (pattern[0] != '*' || pattern[1] != '.' || pattern[2] == '\0') return nullptr;
    return std::strpbrk(pattern + 2, "*?[;/ .") == nullptr ? pattern + 2 : nullptr;
}

}  // namespace

// File dialogs. The chosen name lands in the caller's buffer, which both records share.

// The dialog gets room for a longer name than the caller's buffer holds: a system that
// cuts the name to fit (with the extension it adds) would save under another name. A name
// that does not fit the caller's buffer is refused with a message instead.
bool RunFileDialog(OPENFILENAMEA* dialog, bool save) {
    static char chosen[32768];
    ::OPENFILENAMEA real = RealDialog(*dialog);
    const std::size_t start = dialog->nMaxFile > 0 ? strnlen(dialog->lpstrFile, dialog->nMaxFile - 1) : 0;
    std::memcpy(chosen, dialog->lpstrFile, start);
    chosen[start] = '\0';
    real.lpstrFile = chosen;
    real.nMaxFile = sizeof chosen;
    if (save) real.lpstrDefExt = FilterExtension(dialog->lpstrFilter);
    if ((save ? ::GetSaveFileNameA(&real) : ::GetOpenFileNameA(&real)) == 0) return false;
    const std::size_t length = std::strlen(chosen);
    if (dialog->nMaxFile == 0 || length + 1 > dialog->nMaxFile) {
        char text[160];
        std::snprintf(text, sizeof text, "The file name is too long: %u characters, at most %u fit.",
                      static_cast<unsigned>(length), dialog->nMaxFile > 0 ? dialog->nMaxFile - 1 : 0u);
        ::MessageBoxA(static_cast<::HWND>(dialog->hwndOwner), text, "Program Message",
                      MB_SYSTEMMODAL | MB_ICONINFORMATION);
        if (dialog->nMaxFile > 0) dialog->lpstrFile[0] = '\0';
        return false;
    }
    std::memcpy(dialog->lpstrFile, chosen, length + 1);
    return true;
}

bool GetOpenFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, false); }

bool GetSaveFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, true); }

// Message boxes.

std::int32_t MessageBoxA(HWND owner, const char* text, const char* caption, std::uint32_t style) {
    return ::MessageBoxA(static_cast<::HWND>(owner), text, caption, style);
}

}  // namespace platform
