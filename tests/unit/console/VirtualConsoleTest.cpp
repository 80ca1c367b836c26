/*
 * Checks an in-memory console, the grouping of digits and the CP437 conversion against fixed
 * expectations, with no terminal involved. The console tests size a VirtualConsole, send it
 * rectangles, fills or text, and then read single cells and the cursor back. Where cells are
 * compared the buffer is 90 by 40, so column 89 and row 39 are the last ones and the expected
 * wraps and scrolls follow from that. Each test builds its own console or buffers, so the tests
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/virtual/Cp437.h"
#include "platform/virtual/NumberText.h"
#include "platform/virtual/VirtualConsole.h"

namespace {

using platform::CHAR_INFO;
using platform::COORD;
using platform::SMALL_RECT;
using platform::VirtualConsole;

// The constructor takes the display size; the buffer is sized by a call of its own. EXPECT_TRUE is
// used because the ASSERT macros return without a value and so cannot stand in a function that
// returns one.
VirtualConsole Sized90x40() {
    VirtualConsole console({90, 40});
    EXPECT_TRUE(console.SetScreenBufferSize({90, 40}));
    return console;
}

TEST(VirtualConsole, BufferCannotShrinkBelowItsWindow) {
    VirtualConsole console({200, 60});
    ASSERT_TRUE(console.SetScreenBufferSize({120, 50}));
    // The edges of a SMALL_RECT are inclusive: 0 to 119 is 120 columns, which is the whole buffer.
    ASSERT_TRUE(console.SetWindowInfo(true, SMALL_RECT{0, 0, 119, 49}));
    EXPECT_FALSE(console.SetScreenBufferSize({90, 40}));
    EXPECT_EQ(console.BufferSize().X, 120);
    // The window has to shrink first: at 80 by 25 it fits into 90 by 40, and the size refused
    // above is now taken.
    ASSERT_TRUE(console.SetWindowInfo(true, SMALL_RECT{0, 0, 79, 24}));
    EXPECT_TRUE(console.SetScreenBufferSize({90, 40}));
}

TEST(VirtualConsole, WindowIsLimitedByBufferAndDisplay) {
    VirtualConsole console({60, 20});
    ASSERT_TRUE(console.SetScreenBufferSize({90, 40}));
    platform::CONSOLE_SCREEN_BUFFER_INFO info{};
    console.GetScreenBufferInfo(&info);
    // The maximum is the smaller of buffer and display on each axis: 60 of 90 columns and 20 of 40
    // rows.
    EXPECT_EQ(info.dwMaximumWindowSize.X, 60);
    EXPECT_EQ(info.dwMaximumWindowSize.Y, 20);
    EXPECT_FALSE(console.SetWindowInfo(true, SMALL_RECT{0, 0, 89, 39}));
    EXPECT_TRUE(console.SetWindowInfo(true, SMALL_RECT{0, 0, 59, 19}));
}

TEST(VirtualConsole, RectangleTransfersHonourImageSizeAndOrigin) {
    VirtualConsole console = Sized90x40();
    // A 4 x 3 image whose origin (1,1) goes to the rectangle's top-left cell.
    CHAR_INFO image[12];
    // The cells hold 'a' to 'l' row by row, with the index as attribute, so each one tells where
    // it came from. The origin (1,1) is index 1 * 4 + 1 = 5, the 'f' expected below.
    for (int i = 0; i < 12; ++i) image[i] = {static_cast<std::uint16_t>('a' + i), static_cast<std::uint16_t>(i)};
    SMALL_RECT region{10, 5, 20, 20};
    ASSERT_TRUE(console.WriteOutput(image, {4, 3}, {1, 1}, &region));
    EXPECT_EQ(region.Left, 10);
    EXPECT_EQ(region.Right, 12);   // only three image columns remain right of the origin
    EXPECT_EQ(region.Bottom, 6);   // and two rows below it
    EXPECT_EQ(console.Cell(10, 5).Char, 'f');
    EXPECT_EQ(console.Cell(12, 6).Char, 'l');
    EXPECT_EQ(console.Cell(13, 5).Char, ' ');

    CHAR_INFO back[4] = {};
    // Cell (11,5) got image column 2 of row 1, index 6, a 'g'; cell (12,6) got the last one, index
    // 11.
    SMALL_RECT readRegion{11, 5, 12, 6};
    ASSERT_TRUE(console.ReadOutput(back, {2, 2}, {0, 0}, &readRegion));
    EXPECT_EQ(back[0].Char, 'g');
    EXPECT_EQ(back[3].Char, 'l');
    EXPECT_EQ(back[3].Attributes, 11);
}

TEST(VirtualConsole, FillRunsRowAfterRowAndStopsAtTheEnd) {
    VirtualConsole console = Sized90x40();
    std::uint32_t written = 0;
    ASSERT_TRUE(console.FillCharacter('x', 100, {85, 38}, &written));
    EXPECT_EQ(written, 95u);  // 5 cells of row 38 and all of row 39
    EXPECT_EQ(console.Cell(89, 39).Char, 'x');
    EXPECT_EQ(console.Cell(84, 38).Char, ' ');
    // Three cells from column 88 are 88 and 89 of row 0 and column 0 of row 1; the next cell keeps
    // its initial 0x07.
    ASSERT_TRUE(console.FillAttribute(0x4F, 3, {88, 0}, &written));
    EXPECT_EQ(console.Cell(0, 1).Attributes, 0x4F);
    EXPECT_EQ(console.Cell(1, 1).Attributes, 0x07);
}

TEST(VirtualConsole, OutputProcessingMovesTheCursor) {
    struct Case {
        const char* text;
        COORD start;
        COORD end;
    };
    // A line feed alone also returns to column 0, a tab goes on to the next multiple of 8, and a
    // backspace steps back so that the "b" lands on the "a".
    const Case cases[] = {
        {"ab\r\n", {7, 1}, {0, 2}},
        {"ab\r", {7, 1}, {0, 1}},
        {"ab\n", {7, 1}, {0, 2}},
        {"xyz", {88, 3}, {1, 4}},   // past column 89 goes on at the next row
        {"\t", {3, 0}, {8, 0}},
        {"a\bb", {0, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        VirtualConsole console = Sized90x40();
        ASSERT_TRUE(console.SetCursorPosition(c.start));
        console.WriteText(c.text, static_cast<std::uint32_t>(std::strlen(c.text)));
        EXPECT_EQ(console.CursorPosition().X, c.end.X) << c.text;
        EXPECT_EQ(console.CursorPosition().Y, c.end.Y) << c.text;
    }
}

TEST(VirtualConsole, WritingPastTheBottomScrolls) {
    VirtualConsole console = Sized90x40();
    console.SetTextAttribute(0x1E);
    ASSERT_TRUE(console.SetCursorPosition({0, 0}));
    console.WriteText("top", 3);
    ASSERT_TRUE(console.SetCursorPosition({0, 39}));
    // "last" fills the bottom row, the line feed there moves every row up by one, and "new" takes
    // the freed row 39.
    console.WriteText("last\r\nnew", 9);
    EXPECT_EQ(console.Cell(0, 38).Char, 'l');
    EXPECT_EQ(console.Cell(0, 39).Char, 'n');
    EXPECT_EQ(console.Cell(0, 0).Char, ' ');  // "top" scrolled out
    EXPECT_EQ(console.CursorPosition().Y, 39);
}

TEST(VirtualConsole, CursorSizeMustBeAPercentage) {
    VirtualConsole console;
    EXPECT_FALSE(console.SetCursorInfo({0, 1}));
    EXPECT_FALSE(console.SetCursorInfo({101, 1}));
    EXPECT_TRUE(console.SetCursorInfo({50, 0}));
    EXPECT_FALSE(console.CursorVisible());
    EXPECT_EQ(console.CursorSize(), 50u);
}

TEST(NumberText, GroupsDigitsAsTheRecordSays) {
    char comma[] = ",";
    char dot[] = ".";
    // The separator is a CP437 byte, not UTF-8, so the no-break space is the single byte 0xFF.
    char nbsp[] = "\xFF";
    struct Case {
        const char* value;
        char* separator;
        const char* expected;
    };
    const Case cases[] = {
        {"0", comma, "0"},          {"999", comma, "999"},          {"1000", comma, "1,000"},
        {"1000", dot, "1.000"},     {"1234567", comma, "1,234,567"}, {"4294967295", dot, "4.294.967.295"},
        {"123456", nbsp, "123\xFF" "456"},
    };
    for (const Case& c : cases) {
        char decimal[] = ",";
        const platform::NUMBERFMTA format{0, 0, 3, decimal, c.separator, 0};
        char out[64];
        const int n = platform::FormatNumberText(c.value, format, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.value;
        // The result counts the terminating zero: "1,000" gives 6. Zero is left to mean failure.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected) + 1)) << c.value;
    }
}

TEST(NumberText, RefusesWhatIsNoNumberOrDoesNotFit) {
    char decimal[] = ",", separator[] = ",";
    const platform::NUMBERFMTA format{0, 0, 3, decimal, separator, 0};
    char out[5];
    EXPECT_EQ(platform::FormatNumberText("12a", format, out, sizeof out), 0);
    EXPECT_EQ(platform::FormatNumberText("", format, out, sizeof out), 0);
    EXPECT_EQ(platform::FormatNumberText("12345", format, out, sizeof out), 0);  // "12,345" needs 7
}

TEST(Cp437, RoundTripsThroughUtf8) {
    // Code 0 is left out because it would end the string.
    for (int code = 1; code < 256; ++code) {
        char utf8[8] = {};
        platform::Cp437ToUtf8(static_cast<std::uint8_t>(code), utf8);
        char back[4];
        ASSERT_EQ(platform::Utf8ToCp437(utf8, back, sizeof back), 1u) << code;
        EXPECT_EQ(static_cast<unsigned char>(back[0]), code);
    }
}

TEST(Cp437, CharactersWithoutAFormBecomeTheNoBreakSpace) {
    char out[8];
    platform::Utf8ToCp437("\xE2\x80\xAF", out, sizeof out);  // narrow no-break space
    EXPECT_STREQ(out, "\xFF");
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape before it.
    platform::Utf8ToCp437("\xE2\x82\xAC" "a", out, sizeof out);  // the euro sign has no CP437 code
    EXPECT_STREQ(out, "\xFF" "a");
    platform::Utf8ToCp437("\xC3", out, sizeof out);  // cut off in the middle
    EXPECT_STREQ(out, "\xFF");
}

}  // namespace
