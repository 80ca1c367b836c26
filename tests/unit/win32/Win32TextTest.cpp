// UTF-8 and UTF-16 through the layer's own conversions, as the wide calls get names.
#include "platform/win32/Win32Support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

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

}  // namespace
