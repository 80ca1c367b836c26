// UTF-8 and UTF-16 through the layer's own conversions, as the wide calls get names.
#include "platform/win32/Win32Support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/Platform.h"
#include "platform/virtual/Cp437.h"
#include "platform/win32/Win32Probe.h"

namespace {

struct RoundTrip {
    const char* utf8;
    const wchar_t* wide;
};

TEST(WideText, NamesGoBothWaysUnchanged) {
    constexpr RoundTrip cases[] = {
        {"", L""},
        {"C:\\Temp\\SCREEN.POP", L"C:\\Temp\\SCREEN.POP"},
        {"\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", L"\x041F\x0430\x043F\x043A\x0430"},  // Cyrillic
        {"\xE6\xB5\x8B\xE8\xAF\x95", L"\x6D4B\x8BD5"},                                    // CJK
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},                                           // beyond the BMP
    };
    for (const RoundTrip& c : cases) {
        wchar_t wide[64];
        char back[64];
        ASSERT_TRUE(platform::win32::Utf8ToWide(c.utf8, wide, 64)) << c.utf8;
        EXPECT_EQ(std::wcscmp(wide, c.wide), 0) << c.utf8;
        ASSERT_TRUE(platform::win32::WideToUtf8(wide, back, 64)) << c.utf8;
        EXPECT_STREQ(back, c.utf8);
    }
}

TEST(WideText, TooSmallOrMalformedFailsWithAnEmptyResult) {
    wchar_t wide[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_FALSE(platform::win32::Utf8ToWide("abcd", wide, 4));  // no room for the zero
    EXPECT_EQ(wide[0], L'\0');
    wide[0] = L'x';
    EXPECT_FALSE(platform::win32::Utf8ToWide("\xC3(", wide, 4));  // a cut sequence
    EXPECT_EQ(wide[0], L'\0');
    char narrow[3] = {'x', 'x', 'x'};
    EXPECT_FALSE(platform::win32::WideToUtf8(L"\x041F\x0430", narrow, 3));  // 4 bytes and a zero
    EXPECT_EQ(narrow[0], '\0');
}

// The console gets every CP437 code as its glyph and gives the same code back for it.
TEST(Cp437Console, EveryCodeGoesOutAsItsGlyphAndComesBack) {
    for (int code = 0; code < 256; ++code) {
        const wchar_t wide = platform::win32::Cp437Wide(static_cast<unsigned char>(code));
        if (code == 0)
            EXPECT_EQ(wide, L'\0');
        else
            EXPECT_EQ(static_cast<char32_t>(wide), platform::Cp437Glyphs[static_cast<std::size_t>(code)]) << code;
        EXPECT_EQ(static_cast<unsigned char>(platform::win32::Cp437OfWide(wide)), code) << code;
    }
    EXPECT_EQ(platform::win32::Cp437Wide(0xC4), L'\x2500');
    EXPECT_EQ(platform::win32::Cp437Wide(0xB3), L'\x2502');
}

TEST(Cp437Console, ACharacterWithoutACodeReadsAsAQuestionMark) {
    EXPECT_EQ(platform::win32::Cp437OfWide(L'\x4E2D'), '?');  // CJK
    EXPECT_EQ(platform::win32::Cp437OfWide(L'\xFFFD'), '?');
    EXPECT_EQ(platform::win32::Cp437OfWide(L'\xD83D'), '?');  // half of a pair
    EXPECT_EQ(platform::win32::Cp437OfWide(L'\x0001'), '\x01');  // the control code itself
    EXPECT_EQ(platform::win32::Cp437OfWide(L'A'), 'A');
}

// The logic's console text is CP437 whatever the system's OEM code page is.
TEST(ConsoleText, Utf8OfTheConsoleTextIsCp437InEveryCodePage) {
    char out[64];
    const char text[] = "\xDA\xC4\xBF\xB3" "01\x82";
    const std::uint32_t n = platform::OemTextToUtf8(text, sizeof text - 1, out, sizeof out);
    EXPECT_EQ(std::string(out, n), "\u250C\u2500\u2510\u2502" "01\u00E9") << "OEM code page " << win32probe::OemCodePage();
    EXPECT_EQ(platform::OemTextToUtf8(text, sizeof text - 1, out, 4), 0u);  // no room
}

TEST(ConsoleText, AnsiTextBecomesCp437InPlace) {
    if (win32probe::AnsiCodePage() != 1252) GTEST_SKIP() << "the cases are of code page 1252";
    char text[] = "caf\xE9 \xA0\x80";  // é, no-break space, euro sign
    ASSERT_TRUE(platform::CharToOemA(text, text));
    EXPECT_STREQ(text, "caf\x82 \xFF?");
}

struct Decoded {
    const char* bytes;
    const wchar_t* wide;
};

std::wstring DecodeInPieces(const char* bytes, std::size_t length, std::size_t cut) {
    platform::win32::Utf8Decoder decoder;
    wchar_t out[64];
    std::size_t units = platform::win32::DecodeUtf8(decoder, bytes, cut, out);
    units += platform::win32::DecodeUtf8(decoder, bytes + cut, length - cut, out + units);
    return std::wstring(out, units);
}

// Whole or cut anywhere between two writes, the text decodes the same; each malformed part
// is one U+FFFD and what follows it is read anew.
TEST(Utf8Pieces, CutAnywhereDecodesAsWhole) {
    constexpr Decoded cases[] = {
        {"ab", L"ab"},
        {"\xE2\x94\x8C\xE2\x94\x80", L"\x250C\x2500"},
        {"\xC3\xA9x", L"\x00E9x"},
        {"\xF0\x9F\x98\x80!", L"\xD83D\xDE00!"},
        {"\xFF" "a", L"\xFFFD" L"a"},
        {"\xE2\x94" "a", L"\xFFFD" L"a"},        // cut short by a new character
        {"\xC0\xAF", L"\xFFFD\xFFFD"},             // overlong
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},  // a surrogate
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
        {"\x80\xC3\xA9", L"\xFFFD\x00E9"},
    };
    for (const Decoded& c : cases) {
        const std::size_t length = std::strlen(c.bytes);
        for (std::size_t cut = 0; cut <= length; ++cut)
            EXPECT_EQ(DecodeInPieces(c.bytes, length, cut), std::wstring(c.wide)) << c.bytes << " cut at " << cut;
    }
}

TEST(Utf8Pieces, AnUnfinishedSequenceWaitsForTheNextPiece) {
    platform::win32::Utf8Decoder decoder;
    wchar_t out[8];
    EXPECT_EQ(platform::win32::DecodeUtf8(decoder, "\xE2\x94", 2, out), 0u);
    ASSERT_EQ(platform::win32::DecodeUtf8(decoder, "\x8C", 1, out), 1u);
    EXPECT_EQ(out[0], L'\x250C');
}

}  // namespace
