// Text between the program's encodings on Windows: console text, UTF-8 and UTF-16.
#include "platform/Platform.h"
#include "platform/Utf8.h"
#include "platform/virtual/Cp437.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

// The same table as the screen's: the console's code page does not matter.
std::uint32_t OemTextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size) {
    return Cp437TextToUtf8(text, length, out, size);
}

}  // namespace platform

namespace platform::win32 {

wchar_t Cp437Wide(unsigned char code) { return code == 0 ? L'\0' : static_cast<wchar_t>(Cp437Glyphs[code]); }

char Cp437OfWide(wchar_t character) {
    // A surrogate is half of a character no CP437 code stands for.
    if (character >= 0xD800 && character <= 0xDFFF) return '?';
    const int code = Cp437FromUnicode(static_cast<char32_t>(character));
    return code < 0 ? '?' : static_cast<char>(code);
}

bool AnsiToCp437(const char* source, char* destination) {
    if (source == nullptr || destination == nullptr) return false;
    // The texts converted are a line at most.
    wchar_t wide[1024];
    const int units = ::MultiByteToWideChar(CP_ACP, 0, source, -1, wide, static_cast<int>(sizeof wide / sizeof wide[0]));
    if (units <= 0) return false;
    // Never longer than the source: every byte gave at least one unit, every unit one byte.
    for (int i = 0; i < units; ++i) destination[i] = wide[i] == L'\0' ? '\0' : Cp437OfWide(wide[i]);
    return true;
}

namespace {
std::size_t PutCharacter(char32_t code, wchar_t* out) {
    if (code < 0x10000) {
        out[0] = static_cast<wchar_t>(code);
        return 1;
    }
    code -= 0x10000;
    out[0] = static_cast<wchar_t>(0xD800 + (code >> 10));
    out[1] = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    return 2;
}
}  // namespace

// Each well-formed character as it is; a malformed part (the longest start of a sequence
// there, or one byte) as one U+FFFD, and what ended it is read anew.
std::size_t DecodeUtf8(Utf8Decoder& d, const char* bytes, std::size_t length, wchar_t* out) {
    std::size_t units = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    // The held start first, completed from this piece a byte at a time.
    while (d.Count > 0 && i < length) {
        d.Held[d.Count++] = in[i++];
        char32_t c = 0;
        if (platform::DecodeUtf8(d.Held, d.Count, &c) == d.Count) {
            units += PutCharacter(c, out + units);
            d.Count = 0;
        } else if (Utf8StartLength(d.Held, d.Count) != d.Count) {
            out[units++] = 0xFFFD;
            --i;  // the byte that did not fit starts anew
            d.Count = 0;
        }
    }
    while (i < length) {
        char32_t c = 0;
        const std::size_t whole = platform::DecodeUtf8(in + i, length - i, &c);
        if (whole > 0) {
            units += PutCharacter(c, out + units);
            i += whole;
            continue;
        }
        const std::size_t start = Utf8StartLength(in + i, length - i);
        if (start > 0 && start <= sizeof d.Held && i + start == length) {  // cut by the end of the piece
            for (std::size_t k = 0; k < start; ++k) d.Held[k] = in[i + k];
            d.Count = start;
            break;
        }
        out[units++] = 0xFFFD;
        i += start > 0 ? start : 1;
    }
    return units;
}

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
