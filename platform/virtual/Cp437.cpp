/*
 * One table of 256 glyphs, indexed by code, serves both directions. Going out, a code picks its
 * glyph and the glyph is encoded as UTF-8; coming in, each decoded character is searched for in
 * the same table. The two ways are not exact mirrors for the control codes: code 0x01 goes out as
 * U+263A, while both U+0001 and U+263A come back as 0x01.
 */
#include "platform/virtual/Cp437.h"

#include <cstring>

#include "platform/Utf8.h"

namespace platform {

// The position of an entry is its code, so nothing may be inserted or reordered. With eight
// entries to a line, the seventeenth line starts at 0x80 with U+00C7.
const std::array<char32_t, 256> Cp437Glyphs = {
    U' ', U'\x263A', U'\x263B', U'\x2665', U'\x2666', U'\x2663', U'\x2660', U'\x2022',
    U'\x25D8', U'\x25CB', U'\x25D9', U'\x2642', U'\x2640', U'\x266A', U'\x266B', U'\x263C',
    U'\x25BA', U'\x25C4', U'\x2195', U'\x203C', U'\x00B6', U'\x00A7', U'\x25AC', U'\x21A8',
    U'\x2191', U'\x2193', U'\x2192', U'\x2190', U'\x221F', U'\x2194', U'\x25B2', U'\x25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\x0027',
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',
    U'X', U'Y', U'Z', U'[', U'\x005C', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\x2302',
    U'\x00C7', U'\x00FC', U'\x00E9', U'\x00E2', U'\x00E4', U'\x00E0', U'\x00E5', U'\x00E7',
    U'\x00EA', U'\x00EB', U'\x00E8', U'\x00EF', U'\x00EE', U'\x00EC', U'\x00C4', U'\x00C5',
    U'\x00C9', U'\x00E6', U'\x00C6', U'\x00F4', U'\x00F6', U'\x00F2', U'\x00FB', U'\x00F9',
    U'\x00FF', U'\x00D6', U'\x00DC', U'\x00A2', U'\x00A3', U'\x00A5', U'\x20A7', U'\x0192',
    U'\x00E1', U'\x00ED', U'\x00F3', U'\x00FA', U'\x00F1', U'\x00D1', U'\x00AA', U'\x00BA',
    U'\x00BF', U'\x2310', U'\x00AC', U'\x00BD', U'\x00BC', U'\x00A1', U'\x00AB', U'\x00BB',
    U'\x2591', U'\x2592', U'\x2593', U'\x2502', U'\x2524', U'\x2561', U'\x2562', U'\x2556',
    U'\x2555', U'\x2563', U'\x2551', U'\x2557', U'\x255D', U'\x255C', U'\x255B', U'\x2510',
    U'\x2514', U'\x2534', U'\x252C', U'\x251C', U'\x2500', U'\x253C', U'\x255E', U'\x255F',
    U'\x255A', U'\x2554', U'\x2569', U'\x2566', U'\x2560', U'\x2550', U'\x256C', U'\x2567',
    U'\x2568', U'\x2564', U'\x2565', U'\x2559', U'\x2558', U'\x2552', U'\x2553', U'\x256B',
    U'\x256A', U'\x2518', U'\x250C', U'\x2588', U'\x2584', U'\x258C', U'\x2590', U'\x2580',
    U'\x03B1', U'\x00DF', U'\x0393', U'\x03C0', U'\x03A3', U'\x03C3', U'\x00B5', U'\x03C4',
    U'\x03A6', U'\x0398', U'\x03A9', U'\x03B4', U'\x221E', U'\x03C6', U'\x03B5', U'\x2229',
    U'\x2261', U'\x00B1', U'\x2265', U'\x2264', U'\x2320', U'\x2321', U'\x00F7', U'\x2248',
    U'\x00B0', U'\x2219', U'\x00B7', U'\x221A', U'\x207F', U'\x00B2', U'\x25A0', U'\x00A0',
};

int Cp437FromUnicode(char32_t character) {
    // ASCII, control codes included, is the same in CP437.
    if (character < 0x80) return static_cast<int>(character);
    // Only characters from U+0080 up get here, so a match is a control code's graphic, the U+2302
    // of 0x7F or an entry of the upper half; U+2591, for example, is found at 0xB0.
    for (int code = 1; code < 256; ++code)
        if (Cp437Glyphs[static_cast<std::size_t>(code)] == character) return code;
    // The narrow and other no-break spaces look like the one CP437 has.
    if (character == 0x202F || character == 0x2007) return 0xFF;
    // Zero could not serve as the answer for "none", since it is the code of U+0000.
    return -1;
}

// Codes are taken by length, so a zero among them becomes a blank and does not end the text. A
// line feed comes out as its graphic U+25D9, not as a line end.
std::uint32_t Cp437TextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        char bytes[4];
        const std::size_t count = Cp437ToUtf8(static_cast<std::uint8_t>(text[i]), bytes);
        // Tested before the copy, so nothing is written past size. The characters before it are
        // already in out by then, and the 0 tells the caller not to use them. An empty text gives
        // 0 as well.
        if (n + count > size) return 0;
        for (std::size_t b = 0; b < count; ++b) out[n++] = bytes[b];
    }
    return n;
}

// A std::uint8_t cannot exceed 255, so the index needs no check.
std::size_t Cp437ToUtf8(std::uint8_t code, char* out) { return EncodeUtf8(Cp437Glyphs[code], out); }

// A size of 0 leaves no room even for the terminating zero, so destination is then not touched.
std::size_t Utf8ToCp437(const char* source, char* destination, std::size_t size, char missing) {
    if (size == 0) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    const auto* const end = s + std::strlen(source);
    std::size_t n = 0;
    // One byte is kept back for the zero: a size of 4 takes three characters. Each character
    // becomes a single byte, so a cut never splits one.
    while (s < end && n + 1 < size) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(s, static_cast<std::size_t>(end - s), &c);
        // A malformed byte stands for itself alone: the next one may start a character.
        const int code = length == 0 ? -1 : Cp437FromUnicode(c);
        destination[n++] = code < 0 ? missing : static_cast<char>(code);
        // A decoded length of 0 must still move on by one byte, or the loop would never end.
        s += length == 0 ? 1 : length;
    }
    destination[n] = '\0';
    return n;
}

}  // namespace platform
