// Console text as UTF-8 on Windows.
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

std::uint32_t OemTextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size) {
    if (length == 0) return 0;
    // Console text is a row at a time: 90 characters, never more than a screen.
    wchar_t wide[4096];
    if (length > sizeof wide / sizeof wide[0]) return 0;
    const int characters = ::MultiByteToWideChar(CP_OEMCP, 0, text, static_cast<int>(length), wide,
                                                 static_cast<int>(sizeof wide / sizeof wide[0]));
    if (characters <= 0) return 0;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, characters, out, static_cast<int>(size), nullptr, nullptr);
    return bytes > 0 ? static_cast<std::uint32_t>(bytes) : 0;
}

}  // namespace platform
