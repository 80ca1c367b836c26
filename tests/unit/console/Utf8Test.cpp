// The one UTF-8 decoder and encoder that the logic and every layer share.
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Sequence {
    const char* bytes;
    std::size_t length;  // what the decoder takes; 0: no character starts there
    char32_t character;
};

TEST(Utf8, DecodesWellFormedSequencesAndRefusesEveryOtherForm) {
    constexpr Sequence cases[] = {
        {"A", 1, U'A'},
        {"\xC3\xA9", 2, U'\u00E9'},
        {"\xE2\x94\x8C", 3, U'\u250C'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"\xC0\x81", 0, 0},           // overlong
        {"\xE0\x80\xAF", 0, 0},       // overlong
        {"\xED\xA0\x80", 0, 0},       // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},   // past U+10FFFF
        {"\x80", 0, 0},               // a stray continuation
        {"\xC3", 0, 0},               // cut at the end
        {"\xE2\x94(", 0, 0},          // cut inside
        {"\xFF", 0, 0},
    };
    for (const Sequence& c : cases) {
        char32_t decoded = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes);
        EXPECT_EQ(platform::DecodeUtf8(bytes, std::strlen(c.bytes), &decoded), c.length) << c.bytes;
        if (c.length == 0) continue;
        EXPECT_EQ(decoded, c.character);
        char encoded[4];
        ASSERT_EQ(platform::EncodeUtf8(decoded, encoded), c.length);
        EXPECT_EQ(std::string(encoded, c.length), std::string(c.bytes, c.length));
    }
}

TEST(Utf8, NeverReadsPastTheCountItIsGiven) {
    // The whole sequence is there, but the count ends inside it.
    const auto* bytes = reinterpret_cast<const unsigned char*>("\xE2\x94\x8C");
    char32_t decoded = 0;
    EXPECT_EQ(platform::DecodeUtf8(bytes, 2, &decoded), 0u);
    EXPECT_EQ(platform::DecodeUtf8(bytes, 0, &decoded), 0u);
}

TEST(Utf8, TellsHowMuchOfASequenceHasBegun) {
    struct Start {
        const char* bytes;
        std::size_t length;
    };
    constexpr Start cases[] = {
        {"\xE2", 1},         {"\xE2\x94", 2}, {"\xF0\x9F\x98", 3}, {"\xE2\x94" "a", 2},  // cut short
        {"\xE0\x80", 1},     // overlong from its second byte on
        {"\xED\xA0", 1},     // a surrogate
        {"\xF4\x90", 1},     // past U+10FFFF
        {"\xC0", 0},         {"\x80", 0}, {"a", 0}, {"\xE2\x94\x8C", 0},  // no start, or a whole one
    };
    for (const Start& c : cases)
        EXPECT_EQ(platform::Utf8StartLength(reinterpret_cast<const unsigned char*>(c.bytes), std::strlen(c.bytes)),
                  c.length)
            << c.bytes;
}

}  // namespace
