// File dialogs and message boxes on Windows (comdlg32, user32), through the wide calls:
// names and texts are UTF-8 inside the program.
#include "platform/FileFilter.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>

namespace platform {

namespace {

// The filter's pairs of zero-terminated texts, with the zero after the last, in UTF-16.
bool WideFilter(const char* filter, wchar_t* out, std::size_t size) {
    std::size_t used = 0;
    if (filter != nullptr) {
        for (const char* part = filter; *part != '\0'; part += std::strlen(part) + 1) {
            if (used >= size || !win32::Utf8ToWide(part, out + used, size - used)) return false;
            used += std::wcslen(out + used) + 1;
        }
    }
    if (used >= size) return false;
    out[used] = L'\0';
    return true;
}

// The number of characters a UTF-8 text has.
std::size_t Characters(const char* text) {
    std::size_t count = 0;
    for (; *text != '\0'; ++text)
        if ((static_cast<unsigned char>(*text) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

// File dialogs. The chosen name lands in the caller's buffer, which both records share.

// The dialog gets room for a longer name than the caller's buffer holds: a system that
// cuts the name to fit (with the extension it adds) would save under another name. A name
// that does not fit the caller's buffer is refused with a message instead.
bool RunFileDialog(OPENFILENAMEA* dialog, bool save) {
    static wchar_t chosen[win32::WidePathSize];
    static char chosenText[3 * win32::WidePathSize];
    static wchar_t filter[1024];
    wchar_t title[256];
    wchar_t extension[16];
    // The name offered first: the caller's, where it is one.
    char start[win32::WidePathSize];
    const std::size_t startLength = dialog->nMaxFile > 0 ? strnlen(dialog->lpstrFile, dialog->nMaxFile - 1) : 0;
    std::memcpy(start, dialog->lpstrFile, startLength);
    start[startLength] = '\0';
    if (!win32::Utf8ToWide(start, chosen, win32::WidePathSize)) chosen[0] = L'\0';
    if (!WideFilter(dialog->lpstrFilter, filter, sizeof filter / sizeof filter[0]) ||
        !win32::Utf8ToWide(dialog->lpstrTitle != nullptr ? dialog->lpstrTitle : "", title, sizeof title / sizeof title[0]))
        return false;
    ::OPENFILENAMEW real{};
    real.lStructSize = dialog->lStructSize;  // the NT 4.0 size, which every later system takes
    real.hwndOwner = static_cast<::HWND>(dialog->hwndOwner);
    real.hInstance = static_cast<::HINSTANCE>(dialog->hInstance);
    real.lpstrFilter = filter;
    real.lpstrFile = chosen;
    real.nMaxFile = win32::WidePathSize;
    real.lpstrTitle = dialog->lpstrTitle != nullptr ? title : nullptr;
    real.Flags = dialog->Flags;
    // The save dialog adds it to a name typed without one, as the Linux dialog does. The
    // extension lies inside the filter, so it ends where its pattern does.
    const std::string_view defaultExtension = save ? FilterDefaultExtension(dialog->lpstrFilter) : std::string_view{};
    if (!defaultExtension.empty() &&
        win32::Utf8ToWide(defaultExtension.data(), extension, sizeof extension / sizeof extension[0]))
        real.lpstrDefExt = extension;
    if ((save ? ::GetSaveFileNameW(&real) : ::GetOpenFileNameW(&real)) == 0) return false;
    if (!win32::WideToUtf8(chosen, chosenText, sizeof chosenText)) return false;
    const std::size_t length = std::strlen(chosenText);
    if (dialog->nMaxFile == 0 || length + 1 > dialog->nMaxFile) {
        char text[200];
        const std::size_t characters = Characters(chosenText);
        if (characters == length)
            std::snprintf(text, sizeof text, "The file name is too long: %u characters, at most %u fit.",
                          static_cast<unsigned>(length), dialog->nMaxFile > 0 ? dialog->nMaxFile - 1 : 0u);
        else
            std::snprintf(text, sizeof text,
                          "The file name is too long: %u characters, %u bytes as UTF-8, at most %u bytes fit.",
                          static_cast<unsigned>(characters), static_cast<unsigned>(length),
                          dialog->nMaxFile > 0 ? dialog->nMaxFile - 1 : 0u);
        MessageBoxA(dialog->hwndOwner, text, "Program Message", MB_SYSTEMMODAL | MB_ICONINFORMATION);
        if (dialog->nMaxFile > 0) dialog->lpstrFile[0] = '\0';
        return false;
    }
    std::memcpy(dialog->lpstrFile, chosenText, length + 1);
    return true;
}

bool GetOpenFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, false); }

bool GetSaveFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, true); }

// Message boxes. Their texts are ASCII or UTF-8; one that is neither goes as it is.

std::int32_t MessageBoxA(HWND owner, const char* text, const char* caption, std::uint32_t style) {
    static wchar_t wideText[4096];
    static wchar_t wideCaption[256];
    if (win32::Utf8ToWide(text != nullptr ? text : "", wideText, sizeof wideText / sizeof wideText[0]) &&
        win32::Utf8ToWide(caption != nullptr ? caption : "", wideCaption, sizeof wideCaption / sizeof wideCaption[0]))
        return ::MessageBoxW(static_cast<::HWND>(owner), wideText, caption != nullptr ? wideCaption : nullptr, style);
    return ::MessageBoxA(static_cast<::HWND>(owner), text, caption, style);
}

}  // namespace platform
