// Text between the program's encodings on Windows: console text, UTF-8 and UTF-16.
#include "platform/Platform.h"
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

// The ranges of the first continuation byte keep out overlong forms, surrogates and codes
// beyond U+10FFFF; a malformed part gives one U+FFFD and the byte that ended it starts anew.
std::size_t DecodeUtf8(Utf8Decoder& d, const char* bytes, std::size_t length, wchar_t* out) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < length;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (d.Missing > 0) {
            if (b < d.Low || b > d.High) {
                out[units++] = 0xFFFD;
                d.Missing = 0;
                continue;
            }
            ++i;
            d.Code = (d.Code << 6) | (b & 0x3Fu);
            d.Low = 0x80;
            d.High = 0xBF;
            if (--d.Missing == 0) units += PutCharacter(d.Code, out + units);
            continue;
        }
        ++i;
        d.Low = 0x80;
        d.High = 0xBF;
        if (b < 0x80) {
            out[units++] = static_cast<wchar_t>(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
            d.Code = b & 0x1Fu;
            d.Missing = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            d.Code = b & 0x0Fu;
            d.Missing = 2;
            if (b == 0xE0) d.Low = 0xA0;
            if (b == 0xED) d.High = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            d.Code = b & 0x07u;
            d.Missing = 3;
            if (b == 0xF0) d.Low = 0x90;
            if (b == 0xF4) d.High = 0x8F;
        } else {
            out[units++] = 0xFFFD;
        }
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
