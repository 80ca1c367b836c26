// Text between the program's encodings on Windows: console text, UTF-8 and UTF-16.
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

namespace platform::win32 {

bool Utf8ToWide(const char* text, wchar_t* out, std::size_t size) {
    if (text == nullptr || out == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
    const int room = static_cast<int>(size);
    int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, room);
    // Systems before Windows 2000 SP4 take no flag with UTF-8.
    if (length == 0 && ::GetLastError() == ERROR_INVALID_FLAGS)
        length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out, room);
    if (length == 0) out[0] = L'\0';
    return length > 0;
}

bool WideToUtf8(const wchar_t* text, char* out, std::size_t size) {
    if (text == nullptr || out == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out, static_cast<int>(size), nullptr, nullptr);
    if (length == 0) out[0] = '\0';
    return length > 0;
}

}  // namespace platform::win32
