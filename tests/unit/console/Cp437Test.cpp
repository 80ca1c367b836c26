// Code page 437 against the published chart, all 256 codes: the row of 0x00 and 0x10 as the
// console shows control codes (0x00 as a blank), 0xFF the no-break space.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/virtual/Cp437.h"

namespace {

// Sixteen characters a row, 0x00 to 0xF0, in UTF-8.
constexpr std::array<const char*, 16> PublishedChart{
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    " !\"#$%&'()*+,-./",
    "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO",
    "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno",
    "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ",
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»",
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩",
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// The UTF-8 characters of one chart row.
std::array<std::string, 16> Characters(const char* row) {
    std::array<std::string, 16> characters;
    std::size_t n = 0;
    for (const char* p = row; *p != '\0' && n < characters.size(); ++n) {
        std::size_t length = 1;
        while ((p[length] & 0xC0) == 0x80) ++length;
        characters[n].assign(p, length);
        p += length;
    }
    EXPECT_EQ(n, 16u) << row;
    return characters;
}

TEST(Cp437, EveryCodeIsThePublishedGlyph) {
    for (int high = 0; high < 16; ++high) {
        const std::array<std::string, 16> row = Characters(PublishedChart[static_cast<std::size_t>(high)]);
        for (int low = 0; low < 16; ++low) {
            const auto code = static_cast<std::uint8_t>(high * 16 + low);
            char utf8[4];
            const std::size_t length = platform::Cp437ToUtf8(code, utf8);
            EXPECT_EQ(std::string(utf8, length), row[static_cast<std::size_t>(low)]) << "code 0x" << std::hex << +code;
        }
    }
}

TEST(Cp437, EveryGlyphButTheBlankConvertsBack) {
    for (int code = 1; code < 256; ++code) {
        if (code == 0x20) continue;  // 0x00 and 0x20 share the blank; the blank is 0x20
        EXPECT_EQ(platform::Cp437FromUnicode(platform::Cp437Glyphs[static_cast<std::size_t>(code)]), code)
            << "code 0x" << std::hex << code;
    }
    EXPECT_EQ(platform::Cp437FromUnicode(U' '), 0x20);
    EXPECT_EQ(platform::Cp437FromUnicode(U'\x20AC'), -1);  // the euro sign has no code here
}

}  // namespace
