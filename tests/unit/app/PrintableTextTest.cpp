// Text from a run's file as the table shows it: nothing a terminal would act on, and its
// width as a terminal counts columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PrintableText.h"

namespace {

using namespace quendle;

TEST(PrintableText, ControlsAndBrokenUtf8BecomeMarks) {
    struct Case {
        const char* Name;
        std::string Text, Shown;
    };
    // A control byte becomes a caret and the byte with bit 0x40 flipped: 0x0A gives ^J, 0x7F gives
    // ^?. In broken UTF-8 each byte gets its own U+FFFD, so the three bytes of the surrogate give
    // three marks. A well-formed character that is refused, such as U+009B or U+202E, gets one
    // mark for the whole of it.
    const Case cases[] = {
        {"plain text", "AMD EPYC 7B13", "AMD EPYC 7B13"},
        {"a line break", "Morvik\nMMX", "Morvik^JMMX"},
        {"an OSC 52 and a clear", "os\x1b]52;c;aGk=\x07\x1b[2J", "os^[]52;c;aGk=^G^[[2J"},
        {"DEL and NUL", std::string("a\x7f" "b\0c", 5), "a^?b^@c"},
        {"a C1 control (CSI)", "x\xc2\x9b" "2J", "x\xef\xbf\xbd" "2J"},
        {"a byte of Latin-1", "r\xe9sum\xe9", "r\xef\xbf\xbdsum\xef\xbf\xbd"},
        {"an overlong slash", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"a surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut short", "ab\xe2\x94", "ab\xef\xbf\xbd\xef\xbf\xbd"},
        {"a direction override", "a\xe2\x80\xae" "b", "a\xef\xbf\xbd" "b"},
        {"box drawing and CJK stay", "\xe2\x94\x8c\xe4\xb8\xad", "\xe2\x94\x8c\xe4\xb8\xad"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printable(c.Text), c.Shown) << c.Name;
        // The marks are plain text themselves, so text that passes through Printable twice is not
        // marked twice.
        EXPECT_EQ(Printable(Printable(c.Text)), Printable(c.Text)) << c.Name << ": shown again, the same";
    }
}

TEST(PrintableText, EscapedBytesKeepEveryByte) {
    EXPECT_EQ(EscapedBytes("run.json"), "run.json");
    // Only bytes that are not valid UTF-8 are written as a backslash, x and two hex digits, so the
    // file's name can still be told from the message.
    EXPECT_EQ(EscapedBytes("r\xe9sum\xe9.json"), "r\\xE9sum\\xE9.json");
    EXPECT_EQ(EscapedBytes("caf\xc3\xa9"), "caf\xc3\xa9");  // valid UTF-8 as it is
    // NUL is valid UTF-8 and stays, where Printable would show ^@. The length is given because a
    // plain literal would end at the NUL.
    EXPECT_EQ(EscapedBytes(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(PrintableText, WidthCountsColumnsAndClipsByThem) {
    const std::string han = "\xe4\xb8\xad";         // U+4E2D, two columns
    const std::string acute = "e\xcc\x81";           // e and a combining accent, one
    const std::string fullwidthA = "\xef\xbc\xa1";   // U+FF21, two
    EXPECT_EQ(DisplayWidth("Morvik / MMX"), 12u);
    EXPECT_EQ(DisplayWidth(han + han + "ab"), 6u);
    EXPECT_EQ(DisplayWidth(acute), 1u);
    EXPECT_EQ(DisplayWidth(fullwidthA), 2u);
    EXPECT_EQ(DisplayWidth("\xe2\x94\x8c\xe2\x94\x80"), 2u);  // box drawing is narrow

    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += han;
    // Thirty characters take 60 columns, so the text is cut. Thirteen and the dots take 29; a
    // fourteenth would make 31. The 3 is the bytes of one character.
    EXPECT_EQ(ClipToWidth(thirty, 30), std::string(thirty, 0, 13 * 3) + "...");  // 26 + 3 columns
    EXPECT_LE(DisplayWidth(ClipToWidth(thirty, 30)), 30u);
    EXPECT_EQ(ClipToWidth(han + "x" + han, 5), han + "x" + han);  // fits: as it is
    EXPECT_EQ(ClipToWidth(han + han + han, 5), han + "...");      // the second would leave no room for the dots
    EXPECT_EQ(ClipToWidth("abcdefgh", 6), "abc...");
    // Under three columns there is room for dots only, as many as fit.
    EXPECT_EQ(ClipToWidth("abcdefgh", 2), "..");
}

TEST(PrintableText, WrapsAtBlanksInsideWordsWhereItMustAndCutsTheLastLine) {
    const std::string han = "\xe4\xb8\xad";
    struct Case {
        std::string Text;
        // Width is in columns, not bytes; Lines is the most lines the result may have.
        std::size_t Width, Lines;
        std::vector<std::string> Wrapped;
    };
    // Text left over after the last line costs that line its end: in 9 columns "three four" would
    // take 10, so the second line is "three" with dots, 8 wide. Forty x in 12 columns leave 16 for
    // the third line, which keeps 9 and the dots.
    const Case cases[] = {
        {"Quendle / SSE2 unpack", 11, 3, {"Quendle /", "SSE2 unpack"}},
        {"Morvik / MMX", 12, 3, {"Morvik / MMX"}},
        {"Morvik / MMX", 6, 3, {"Morvik", "/ MMX"}},
        {"  blanks   around  ", 8, 3, {"blanks", "around"}},
        {"", 8, 3, {}},
        {"   ", 8, 3, {}},
        {std::string(30, 'x'), 12, 3, {std::string(12, 'x'), std::string(12, 'x'), std::string(6, 'x')}},
        {std::string(40, 'x'), 12, 3, {std::string(12, 'x'), std::string(12, 'x'), std::string(9, 'x') + "..."}},
        {"one two three four five six seven", 9, 2, {"one two", "three..."}},
        {han + han + han + han, 5, 3, {han + han, han + han}},  // a wide character is never split
        {"a" + han + han, 2, 3, {"a", han, han}},
        {han, 1, 3, {"."}},  // no room even for the character: the mark alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapToWidth(c.Text, c.Width, c.Lines), c.Wrapped) << "[" << c.Text << "] in " << c.Width;
        // Checks the width apart from the expected strings, so an expected line written too wide
        // fails as well.
        for (const std::string& line : WrapToWidth(c.Text, c.Width, c.Lines)) EXPECT_LE(DisplayWidth(line), c.Width);
    }
}

}  // namespace
