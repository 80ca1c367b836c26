/*
 * Checks the two steps that prepare text for a dialog: DisplayText turns raw bytes into characters
 * that are harmless to print, and WrapText breaks them into lines of a given column width. The
 * width of a character comes from a function the caller supplies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/DialogText.h"
#include "platform/posix/FileDialogModel.h"
#include "platform/posix/MessageBoxModel.h"

namespace {

using platform::posix::DisplayText;
using platform::posix::WrapText;

std::u32string Shown(const std::string& bytes) { return DisplayText(bytes.data(), bytes.size(), U'?'); }

TEST(DisplayText, NothingThatCouldSteerTheTerminalGetsThrough) {
    struct Case {
        std::string Bytes;
        std::u32string Shown;
    };
    // A well-formed but forbidden character gives one "?", so C2 9B becomes a single mark, while
    // malformed input gives one per byte, three for ED A0 80. The split literal keeps "31" out of
    // the hex escape.
    const std::vector<Case> cases{
        {"plain name.pop", U"plain name.pop"},
        {"\xC3\xBCn\xC3\xAF", U"\u00FCn\u00EF"},
        {"\xE2\x94\x80\xF0\x9F\x98\x80", U"\u2500\U0001F600"},
        {"a\x1B[2Jb", U"a?[2Jb"},            // escape
        {"tab\there\r\n", U"tab?here??"},    // C0 controls
        {"del\x7F", U"del?"},
        {"csi\xC2\x9B" "31m", U"csi?31m"},   // C1 control in UTF-8
        {"raw\x9B", U"raw?"},                // C1 control as a raw byte
        {"cut\xC3", U"cut?"},                // sequence cut short
        {"\xC0\xAF", U"??"},                 // overlong '/'
        {"\xED\xA0\x80", U"???"},            // surrogate
        {"\xFF\xFE", U"??"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shown(c.Bytes), c.Shown) << c.Bytes;
}

int OneColumn(char32_t) { return 1; }

std::vector<std::u32string> Wrap(const char32_t* text, int width) {
    return WrapText(text, width, OneColumn);
}

TEST(WrapText, BreaksAtSpacesAndInsideOverlongWords) {
    EXPECT_EQ(Wrap(U"Confirm exit the program ?", 60),
              (std::vector<std::u32string>{U"Confirm exit the program ?"}));
    // "Confirm exit" fills all 12 columns; the space at the break is dropped.
    EXPECT_EQ(Wrap(U"Confirm exit the program ?", 12),
              (std::vector<std::u32string>{U"Confirm exit", U"the program", U"?"}));
    EXPECT_EQ(Wrap(U"abcdefghij kl", 4),
              (std::vector<std::u32string>{U"abcd", U"efgh", U"ij", U"kl"}));
    EXPECT_EQ(Wrap(U"", 10), (std::vector<std::u32string>{U""}));
}

TEST(WrapText, CountsWideCharactersByTheirColumns) {
    const auto columns = [](char32_t c) { return c >= 0x1100 ? 2 : 1; };
    // Two wide characters fill the four columns, and the third plus " ab" would need five.
    EXPECT_EQ(WrapText(U"\u6F22\u5B57\u6F22 ab", 4, columns),
              (std::vector<std::u32string>{U"\u6F22\u5B57", U"\u6F22", U"ab"}));
}

}  // namespace
