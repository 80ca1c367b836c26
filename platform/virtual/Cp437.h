// Code page 437, the console's character set, and its Unicode forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// The glyph each CP437 code stands for on screen; 0x00 shows as a blank and the
// control codes as their graphic characters.
extern const std::array<char32_t, 256> Cp437Glyphs;

// The CP437 code of a Unicode character, or -1 when it has none.
int Cp437FromUnicode(char32_t character);

// Writes the UTF-8 form of one code into out (at least 4 bytes); returns its length.
std::size_t Cp437ToUtf8(std::uint8_t code, char* out);

// Converts length CP437 codes to UTF-8 into out (size bytes, no terminating zero): the
// bytes written, or 0 when they do not fit.
std::uint32_t Cp437TextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size);

// Converts zero-terminated UTF-8 to CP437 (at most size - 1 bytes and a zero). A character
// without a CP437 form, or a malformed byte, becomes `missing`. Returns the bytes written.
std::size_t Utf8ToCp437(const char* source, char* destination, std::size_t size,
                        char missing = '\xFF');

}  // namespace platform
