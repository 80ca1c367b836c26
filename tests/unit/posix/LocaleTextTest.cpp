/*
 * Checks the Linux layer's text conversions and its Windows-style locale calls against fixed byte
 * strings. Tables of cases drive the two converters and include characters the target cannot hold,
 * which make one fail and the other put a substitute byte. Several locale tests start from a
 * filled buffer, so a call that answers 0 can be seen to have left it alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "platform/posix/LocaleText.h"

namespace platform::posix {
namespace {

struct ConversionCase {
    const char* Text;
    const char* Codeset;
    const char* Utf8;  // null: the conversion fails
};

TEST(ConvertToUtf8, ConvertsFromTheLocalesCodeset) {
    const ConversionCase cases[] = {
        {"\xA0", "ISO-8859-1", "\xC2\xA0"},       // no-break space
        {"'", "ISO-8859-1", "'"},
        {"\xA0", "CP1251", "\xC2\xA0"},
        {"\xE2\x80\xAF", "UTF-8", "\xE2\x80\xAF"},  // narrow no-break space, as it is
        {".", "ANSI_X3.4-1968", "."},
        {"\xA0", "ANSI_X3.4-1968", nullptr},      // not ASCII
        {"x", "NO-SUCH-CODESET", nullptr},
    };
    for (const ConversionCase& c : cases) {
        char out[16] = {};
        const bool converted = ConvertToUtf8(c.Text, c.Codeset, out, sizeof out);
        EXPECT_EQ(converted, c.Utf8 != nullptr) << c.Codeset;
        // A success where a failure was expected is already reported above, and there is no text
        // to compare it with.
        if (converted && c.Utf8) {
            EXPECT_STREQ(out, c.Utf8) << c.Codeset;
        }
    }
}

TEST(ConvertToUtf8, FailsWhenTheResultDoesNotFit) {
    // Room for one byte and the terminator: A0 becomes C2 A0 and needs three bytes, as "ab" does,
    // while "a" fills the two exactly.
    char out[2];
    EXPECT_FALSE(ConvertToUtf8("\xA0", "ISO-8859-1", out, sizeof out));
    EXPECT_FALSE(ConvertToUtf8("ab", "UTF-8", out, sizeof out));
    EXPECT_TRUE(ConvertToUtf8("a", "UTF-8", out, sizeof out));
}

TEST(ThousandsSeparatorOf, IsEmptyInTheLocalesWithoutOne) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "no_SUCH.locale"}) {
        char out[8] = "keep";
        EXPECT_EQ(ThousandsSeparatorOf(name, out, sizeof out), 0) << name;
        EXPECT_STREQ(out, "keep") << name;
    }
}

// LC_ALL outranks LANG and the single categories, so setting it fixes the locale whatever
// environment the tests start in.
TEST(GetLocaleInfoA, WritesNothingWhereTheUsersLocaleHasNoSeparator) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    char separator[4] = ".";
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator), 0);
    EXPECT_STREQ(separator, ".");
    ::unsetenv("LC_ALL");
}

TEST(GetLocaleInfoA, AnswersOnlyTheThousandsSeparator) {
    char data[8] = "keep";
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x2, data, sizeof data), 0);
    EXPECT_STREQ(data, "keep");
}

struct OemCase {
    const char* Utf8;
    const char* Oem;
};

TEST(CharToOemA, ConvertsUtf8ToCp437) {
    const OemCase cases[] = {
        {"Debian GNU/Linux 12", "Debian GNU/Linux 12"},
        {"caf\xC3\xA9", "caf\x82"},
        {"\xE2\x94\x80\xE2\x95\x90", "\xC4\xCD"},  // box drawing
        {"5 \xE2\x82\xAC", "5 \xFF"},               // the euro sign has no CP437 form
        {"\xC3", "\xFF"},                           // cut short
        {"", ""},
    };
    for (const OemCase& c : cases) {
        char out[64];
        EXPECT_TRUE(CharToOemA(c.Utf8, out));
        EXPECT_STREQ(out, c.Oem) << c.Utf8;
    }
}

TEST(CharToOemA, ConvertsInPlace) {
    // The literal is split because a hex escape swallows the hex digits after it, and "be" are
    // two. Both accented letters shrink from two bytes to one.
    char text[] = "Ren\xC3\xA9 \xC3\xBC" "ber";
    EXPECT_TRUE(CharToOemA(text, text));
    EXPECT_STREQ(text, "Ren\x82 \x81" "ber");
}

TEST(GetNumberFormatA, GroupsWithTheSeparatorItIsGiven) {
    char decimal[] = ".";
    char thousands[] = "'";
    const NUMBERFMTA format{0, 0, 3, decimal, thousands, 1};
    char out[32];
    // Seven digits and two separators make 9; the terminator counts too, hence 10.
    EXPECT_EQ(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "1234567", &format, out, sizeof out), 10);
    EXPECT_STREQ(out, "1'234'567");
    EXPECT_EQ(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "12x", &format, out, sizeof out), 0);
    EXPECT_EQ(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "1234", nullptr, out, sizeof out), 0);
}

}  // namespace
}  // namespace platform::posix
