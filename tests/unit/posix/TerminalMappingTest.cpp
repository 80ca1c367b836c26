/*
 * Checks the mappings between a curses terminal and a Windows-style console: keys and characters
 * to virtual keys, attributes to colours, pairs and bold, cell codes to glyphs, titles to
 * printable text, and terminal sizes to a layout. Most tests run a table of inputs and expected
 * results through one loop and name the failing input in the message. No terminal is opened, as
 * curses serves here only for its constants. TypedAhead differs in that it keeps state between
 * calls, so its tests also depend on the order in which looks and keys are fed to it.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <cstring>
#include <cwchar>
#include <set>
#include <string>

#include "platform/Types.h"
#include "platform/posix/TerminalMapping.h"

// Last: its macros would rewrite the headers above.
#include <curses.h>

namespace platform::posix {
namespace {

struct KeyCodeCase {
    int KeyCode;
    // 0 means that the key has no virtual key.
    std::uint16_t VirtualKey;
};

TEST(KeyForKeyCode, MapsTheTerminalsKeysToVirtualKeys) {
    // Virtual keys for function keys run on from F1 at 0x70: F12 is 0x70 + 11 = 0x7B and F24 is
    // 0x87. F25 lies past the end and gives 0. Keypad corners and shifted keys come down to the
    // plain key, as A1 to Home and SLEFT to Left.
    const KeyCodeCase cases[] = {
        {KEY_F(1), VK_F1},       {KEY_F(2), 0x71},        {KEY_F(10), 0x79},     {KEY_F(12), 0x7B},
        {KEY_F(24), 0x87},       {KEY_UP, VK_UP},         {KEY_DOWN, VK_DOWN},   {KEY_LEFT, VK_LEFT},
        {KEY_RIGHT, VK_RIGHT},   {KEY_PPAGE, VK_PRIOR},   {KEY_NPAGE, VK_NEXT},  {KEY_HOME, VK_HOME},
        {KEY_END, VK_END},       {KEY_ENTER, VK_RETURN},  {KEY_BACKSPACE, VK_BACK}, {KEY_BTAB, VK_TAB},
        {KEY_DC, VK_DELETE},     {KEY_IC, VK_INSERT},     {KEY_A1, VK_HOME},     {KEY_C3, VK_NEXT},
        {KEY_SLEFT, VK_LEFT},    {KEY_SEND, VK_END},
        // Unknown to the console: no code.
        {KEY_F(25), 0},          {KEY_MOUSE, 0},          {KEY_F(0), 0},
    };
    for (const KeyCodeCase& c : cases) {
        const TerminalKey key = KeyForKeyCode(c.KeyCode);
        EXPECT_EQ(key.VirtualKey, c.VirtualKey) << "key code " << c.KeyCode;
        EXPECT_FALSE(key.Resize);
        // The character stays 0 even for Enter or Backspace, which KeyForCharacter reports
        // together with their character.
        EXPECT_EQ(key.Character, 0u);
    }
}

TEST(KeyForKeyCode, ATerminalResizeIsNoKey) {
    // Curses announces a new window size through the same queue as the keys. Only the flag may be
    // set, or a resize would be taken for typing.
    const TerminalKey key = KeyForKeyCode(KEY_RESIZE);
    EXPECT_TRUE(key.Resize);
    EXPECT_EQ(key.VirtualKey, 0);
}

TEST(UnmodifiedFunctionKey, TakesShiftCtrlAndAltOffTheFunctionKeys) {
    // Each modifier shifts the function keys by a block of 12: Shift starts at F13, Ctrl at F25,
    // Ctrl+Shift at F37, Alt at F49 and Alt+Shift at F61. Taking off whole blocks leaves the key,
    // so F60 is 60 - 48 = F12 and F63 is 63 - 60 = F3. F64, F0 and codes that are no function keys
    // come back unchanged.
    const std::pair<int, int> cases[] = {
        {KEY_F(1), KEY_F(1)},   {KEY_F(12), KEY_F(12)}, {KEY_F(13), KEY_F(1)},  // Shift
        {KEY_F(24), KEY_F(12)}, {KEY_F(25), KEY_F(1)},  {KEY_F(37), KEY_F(1)},  // Ctrl, Ctrl+Shift
        {KEY_F(49), KEY_F(1)},  {KEY_F(60), KEY_F(12)}, {KEY_F(61), KEY_F(1)},  // Alt, Alt+Shift
        {KEY_F(63), KEY_F(3)},  {KEY_F(64), KEY_F(64)}, {KEY_F(0), KEY_F(0)},   // past the scheme
        {KEY_UP, KEY_UP},       {KEY_RESIZE, KEY_RESIZE},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(UnmodifiedFunctionKey(given), expected) << given;
}

struct CharacterCase {
    char32_t Character;
    std::uint16_t VirtualKey;
};

TEST(KeyForCharacter, MapsTypedCharactersToTheirKeys) {
    // Letters and digits use the ASCII code of the capital or digit, so 'r' and 'R' share 0x52. A
    // control code is its letter less 0x40: 0x05 + 0x40 = 0x45, 'E'. Tab, Backspace, Enter and Esc
    // fall in that range too and must be told apart first, or Tab would become Ctrl+I. '!' and '('
    // give the digit keys 1 and 9 that type them with Shift on a US keyboard.
    const CharacterCase cases[] = {
        {U'r', 0x52},    {U'R', 0x52},      {U'a', 0x41},      {U'z', 0x5A},     {U'Z', 0x5A},
        {U'h', 0x48},    {U'0', 0x30},      {U'9', 0x39},      {0x1B, VK_ESCAPE}, {U'\r', VK_RETURN},
        {U'\n', VK_RETURN}, {U'\t', VK_TAB}, {0x7F, VK_BACK},   {0x08, VK_BACK},  {U' ', VK_SPACE},
        {0x01, 0x41},    {0x05, 0x45},      {0x1A, 0x5A},      // Ctrl+A, Ctrl+E, Ctrl+Z
        {U',', 0xBC},    {U'.', 0xBE},      {U'-', 0xBD},      {U'!', 0x31},     {U'(', 0x39},
        {U'é', 0},       {U'€', 0},
    };
    for (const CharacterCase& c : cases) {
        const TerminalKey key = KeyForCharacter(c.Character);
        EXPECT_EQ(key.VirtualKey, c.VirtualKey) << "character " << static_cast<std::uint32_t>(c.Character);
        // The character passes through unchanged, so 'é' and '€' still carry their text although
        // they have no virtual key.
        EXPECT_EQ(key.Character, c.Character);
        EXPECT_FALSE(key.Resize);
    }
}

struct ColorCase {
    int ConsoleColor;
    int Sixteen;  // ncurses numbering: red 1, green 2, blue 4, bright + 8
    int Eight;
};

TEST(TerminalColorOf, SwapsRedAndBlueAndKeepsTheIntensityWhereItCan) {
    // In the console's numbering blue is bit 0 and red bit 2, the reverse of curses, while green
    // is bit 1 in both. Bright red, 0xC = 8 + 4, becomes 8 + 1 = 9 where 16 colours exist and
    // plain 1 on eight, where the intensity is lost.
    const ColorCase cases[] = {
        {0x0, COLOR_BLACK, COLOR_BLACK},          {0x1, COLOR_BLUE, COLOR_BLUE},
        {0x2, COLOR_GREEN, COLOR_GREEN},          {0x3, COLOR_CYAN, COLOR_CYAN},
        {0x4, COLOR_RED, COLOR_RED},              {0x5, COLOR_MAGENTA, COLOR_MAGENTA},
        {0x6, COLOR_YELLOW, COLOR_YELLOW},        {0x7, COLOR_WHITE, COLOR_WHITE},
        {0x8, COLOR_BLACK + 8, COLOR_BLACK},      {0x9, COLOR_BLUE + 8, COLOR_BLUE},
        {0xA, COLOR_GREEN + 8, COLOR_GREEN},      {0xB, COLOR_CYAN + 8, COLOR_CYAN},
        {0xC, COLOR_RED + 8, COLOR_RED},          {0xD, COLOR_MAGENTA + 8, COLOR_MAGENTA},
        {0xE, COLOR_YELLOW + 8, COLOR_YELLOW},    {0xF, COLOR_WHITE + 8, COLOR_WHITE},
    };
    for (const ColorCase& c : cases) {
        EXPECT_EQ(TerminalColorOf(c.ConsoleColor, 16), c.Sixteen) << c.ConsoleColor;
        // A larger palette changes nothing: the results stay within its first 16 entries.
        EXPECT_EQ(TerminalColorOf(c.ConsoleColor, 256), c.Sixteen) << c.ConsoleColor;
        EXPECT_EQ(TerminalColorOf(c.ConsoleColor, 8), c.Eight) << c.ConsoleColor;
    }
}

struct BoldCase {
    std::uint16_t Attribute;
    int TerminalColors;
    bool Bold;
};

TEST(DrawsBold, OnlyABrightForegroundOnEightColours) {
    // Eight colours cannot show the intensity bit, and bold takes its place. The answer rests on
    // bit 3, the foreground's: 0x1E has foreground 0xE with the bit set, 0x17 has 7 without it.
    // The background's bit 7 must not count, since bold acts on the letter.
    const BoldCase cases[] = {
        {0x1F, 8, true},   {0x1E, 8, true},   {0x1B, 8, true},  {0x08, 8, true},   // bright foregrounds
        {0x17, 8, false},  {0x70, 8, false},  {0x01, 8, false},                     // dark ones
        {0x80, 8, false},  {0xF0, 8, false},                                        // a bright background
        {0x1F, 16, false}, {0x1F, 256, false}, {0x1F, 0, false},                    // 16 colours, none
        {0xFF17, 8, false}, {0x0F, 8, true},                                        // the low byte counts
    };
    for (const BoldCase& c : cases)
        EXPECT_EQ(DrawsBold(c.Attribute, c.TerminalColors), c.Bold) << std::hex << c.Attribute << " " << std::dec
                                                                    << c.TerminalColors;
}

TEST(ColorPairIndex, GivesEachColourCombinationItsOwnPairInRange) {
    for (int colors : {16, 8}) {
        SCOPED_TRACE(colors);
        const int palette = colors;
        std::set<int> used;
        // With 16 colours the 256 attributes are 256 different combinations. With 8 the two
        // intensity bits drop out, so four attributes share each of the 64 pairs. Together with
        // the range check, the size of the set at the end proves that no pair number is left
        // unused.
        for (int attribute = 0; attribute < 256; ++attribute) {
            const int pair = ColorPairIndex(static_cast<std::uint16_t>(attribute), colors);
            ASSERT_GE(pair, 0);
            ASSERT_LT(pair, palette * palette);
            // The way back from pair to colours catches what range and count cannot, such as
            // foreground and background being swapped.
            const PairColors drawn = ColorsOfPair(pair, colors);
            EXPECT_EQ(drawn.Foreground, TerminalColorOf(attribute & 0xF, colors)) << attribute;
            EXPECT_EQ(drawn.Background, TerminalColorOf(attribute >> 4, colors)) << attribute;
            used.insert(pair);
        }
        EXPECT_EQ(static_cast<int>(used.size()), palette * palette);
    }
}

TEST(ColorPairIndex, TakesPairZeroForWhiteOnBlackAndReadsOnlyTheLowByte) {
    // Curses reserves pair 0 for the default colours, white on black, and init_pair cannot
    // redefine it. Attribute 0x07 therefore has to land there, and black on black, 0x00, must not.
    EXPECT_EQ(ColorPairIndex(0x07, 16), 0);
    EXPECT_EQ(ColorPairIndex(0x07, 8), 0);
    EXPECT_NE(ColorPairIndex(0x00, 16), 0);
    EXPECT_EQ(ColorPairIndex(0x1E, 16), ColorPairIndex(0xFF1E, 16));
    // Blue background, yellow foreground in the terminal's numbering.
    const PairColors slotRow = ColorsOfPair(ColorPairIndex(0x1E, 16), 16);
    EXPECT_EQ(slotRow.Foreground, COLOR_YELLOW + 8);
    EXPECT_EQ(slotRow.Background, COLOR_BLUE);
}

// Covers the codes below 0x20, DEL, and the range 0x80 to 0x9F, which terminals may also obey as
// commands. 0xA0 is the first printable value after them.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

TEST(CellGlyph, NeverHandsAControlCharacterToTheTerminal) {
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = CellGlyph(static_cast<std::uint16_t>(code));
        EXPECT_FALSE(IsControl(glyph)) << "code " << code;
        // The high byte of the character field is not part of the character.
        EXPECT_EQ(CellGlyph(static_cast<std::uint16_t>(0x4100 | code)), glyph);
    }
}

struct GlyphCase {
    std::uint8_t Code;
    char32_t Glyph;
};

TEST(CellGlyph, ShowsTheCp437Graphics) {
    // CP437 has pictures for the low codes and 0x7F too, so 0x1B comes out as a left arrow and not
    // as Esc. Code 0 has no picture and shows as a blank.
    const GlyphCase cases[] = {
        {0x00, U' '},      {0x01, U'\x263A'}, {0x07, U'\x2022'}, {0x0A, U'\x25D9'}, {0x0D, U'\x266A'},
        {0x1B, U'\x2190'}, {0x1F, U'\x25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7F, U'\x2302'},
        {0xB3, U'\x2502'}, {0xB4, U'\x2524'}, {0xBA, U'\x2551'}, {0xC4, U'\x2500'}, {0xC5, U'\x253C'},
        {0xCD, U'\x2550'}, {0xD9, U'\x2518'}, {0xDA, U'\x250C'}, {0xDB, U'\x2588'}, {0xFF, U'\x00A0'},
    };
    for (const GlyphCase& c : cases) EXPECT_EQ(CellGlyph(c.Code), c.Glyph) << int{c.Code};
}

TEST(CellGlyph, EveryGlyphTakesOneColumn) {
    // wcwidth answers by the current locale, and the plain C locale may not know the box and
    // symbol characters, so a UTF-8 one is needed. The test stops here if the system cannot supply
    // it.
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(utf8);
    // A glyph of two columns, or of none, would push the rest of its row out of line with the
    // console's cells.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(::wcwidth(static_cast<wchar_t>(CellGlyph(static_cast<std::uint16_t>(code)))), 1) << code;
    // uselocale affects this thread only. The previous locale has to be back in place before
    // freelocale, because a locale still in use must not be freed.
    uselocale(previous);
    freelocale(utf8);
}

TEST(LineDrawingLetter, CoversTheBoxDrawingSet) {
    // 0xB3 to 0xDA is the unbroken run of CP437 lines, joints and corners. The letters are those
    // of the terminal's alternate character set, where 'x' is a vertical line, 'q' a horizontal
    // one, and 'l' and 'j' the upper left and lower right corners. Double lines share the single
    // ones' letters, so 0xC9 gives 'l'. A result of 0 means that the code is no line drawing.
    for (int code = 0xB3; code <= 0xDA; ++code)
        EXPECT_NE(LineDrawingLetter(static_cast<std::uint8_t>(code)), 0) << code;
    EXPECT_EQ(LineDrawingLetter(0xB3), 'x');
    EXPECT_EQ(LineDrawingLetter(0xC4), 'q');
    EXPECT_EQ(LineDrawingLetter(0xC9), 'l');
    EXPECT_EQ(LineDrawingLetter(0xD9), 'j');
    EXPECT_EQ(LineDrawingLetter('A'), 0);
    EXPECT_EQ(LineDrawingLetter(0x82), 0);
}

struct TitleCase {
    const char* Title;
    // Whether the terminal shows Unicode; if not, a valid character outside ASCII turns into one
    // '?'.
    bool Unicode;
    const char* Shown;
};

TEST(SafeTitleText, LetsNoControlSequenceThrough) {
    // Control characters vanish and the rest of a sequence stays as plain text: without its ESC,
    // "]0;evil" is no command. On a terminal without Unicode the two bytes of é become one '?',
    // since they are one character. Some literals are split because a hex escape would otherwise
    // swallow the digit after it.
    const TitleCase cases[] = {
        {"New Quendle Ver. 1.30", true, "New Quendle Ver. 1.30"},
        {"a\033]0;evil\007b", true, "a]0;evilb"},
        {"a\033[2Jb", true, "a[2Jb"},
        {"tab\there\r\n", true, "tabhere"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"caf\xC3\xA9", false, "caf?"},
        {"csi\xC2\x9B" "1m", true, "csi1m"},  // U+009B, the one-byte CSI
        {"raw\x9B" "1m", true, "raw?1m"},      // a lone byte is no character
        {"over\xC0\x9B", true, "over??"},     // ESC in an overlong form: two stray bytes
        {"cut\xE2\x94", true, "cut??"},
        {"del\x7F", true, "del"},
    };
    for (const TitleCase& c : cases) {
        char out[64];
        // The text is not zero-terminated, so it has to be read by the returned length.
        const std::size_t n = SafeTitleText(c.Title, c.Unicode, out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.Shown) << c.Title;
    }
}

// Only valid UTF-8 passes: overlong forms, surrogates and values past U+10FFFF are stray
// bytes, one '?' each.
TEST(SafeTitleText, PassesOnlyValidUtf8) {
    // The rows sit on both sides of each limit: the last value a form may hold and the first it
    // may not. The second byte often decides, as after 0xED, where 0x9F still gives U+D7FF but
    // 0xA0 begins the surrogates. After a stray byte reading goes on at the very next one, hence
    // three marks for three bytes, with or without Unicode.
    const TitleCase cases[] = {
        {"\xC0\xAF", true, "??"},                  // '/' in two bytes
        {"\xE0\x80\xAF", true, "???"},             // '/' in three
        {"\xF0\x80\x80\xAF", true, "????"},        // '/' in four
        {"\xED\xA0\x80", true, "???"},             // U+D800, a surrogate
        {"\xED\xBF\xBF", true, "???"},             // U+DFFF
        {"\xF4\x90\x80\x80", true, "????"},        // U+110000
        {"\xF7\xBF\xBF\xBF", true, "????"},        // U+1FFFFF
        {"\xF8\x88\x80\x80\x80", true, "?????"},   // a five-byte form
        {"\xC1\xBF", true, "??"},                  // U+007F overlong
        {"\xC2\x80", true, ""},                    // U+0080, a C1 control
        {"\xC2\xA0\xDF\xBF", true, "\xC2\xA0\xDF\xBF"},               // U+00A0, U+07FF
        {"\xE0\xA0\x80\xED\x9F\xBF", true, "\xE0\xA0\x80\xED\x9F\xBF"},  // U+0800, U+D7FF
        {"\xEE\x80\x80\xEF\xBF\xBF", true, "\xEE\x80\x80\xEF\xBF\xBF"},  // U+E000, U+FFFF
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},  // U+10000, U+10FFFF
        {"\xF0\x9F\x98\x80", false, "?"},          // valid, but the terminal is not Unicode
        {"\xED\xA0\x80", false, "???"},
    };
    for (const TitleCase& c : cases) {
        char out[64];
        const std::size_t n = SafeTitleText(c.Title, c.Unicode, out, sizeof out);
        // These titles are often not valid UTF-8, so the message shows them in escaped form.
        EXPECT_EQ(std::string(out, n), c.Shown) << ::testing::PrintToString(std::string(c.Title));
    }
}

struct TitleSizeCase {
    const char* Title;
    std::size_t Size;
    const char* Shown;
};

// At most size - 4 bytes, and a character that does not fit whole ends the text.
TEST(SafeTitleText, KeepsWithinSizeLessFour) {
    const char* const emoji = "\xF0\x9F\x98\x80";
    // Size 7 leaves 3 bytes, one too few for the emoji, and size 8 leaves exactly 4. Sizes below 4
    // must give nothing; an unsigned size - 4 would wrap to a huge limit. With "aéb" and size 6
    // there are 2 bytes: after 'a' the é no longer fits, and the 'b' behind it must not be pulled
    // forward into the gap.
    const TitleSizeCase cases[] = {
        {emoji, 0, ""},  {emoji, 4, ""},  {emoji, 5, ""},     {emoji, 7, ""},
        {emoji, 8, "\xF0\x9F\x98\x80"},  {"abcdef", 5, "a"},   {"abcdef", 9, "abcde"},
        {"a\xC3\xA9" "b", 6, "a"},         {"a\xC3\xA9" "b", 7, "a\xC3\xA9"},
        {"a\x1B" "bc", 6, "ab"},           // a control takes no room
        {"\xC0\xAF" "x", 6, "??"},         // each stray byte takes one
    };
    for (const TitleSizeCase& c : cases) {
        char out[16];
        // The buffer is larger than any size in the table, so a write just past the returned text
        // hits a '#' that the check below can see.
        std::memset(out, '#', sizeof out);
        const std::size_t n = SafeTitleText(c.Title, true, out, c.Size);
        EXPECT_EQ(std::string(out, n), c.Shown) << c.Size;
        EXPECT_EQ(out[n], '#') << "wrote past what it returned, size " << c.Size;
    }
    // Every size, every kind of character: never more than size - 4.
    const std::string mixed = std::string("x\xC3\xA9\xE2\x94\x80") + emoji + "\xC0\xAF\x07y";
    // The reference for the loop below, made with ample room. It is 13 bytes long: 1 + 2 + 3 + 4
    // for the valid characters, two '?', and 'y'; the BEL drops out.
    const std::string whole = [&] {
        char out[64];
        return std::string(out, SafeTitleText(mixed.c_str(), true, out, sizeof out));
    }();
    // Each shorter result must be a prefix of the whole text, which means cutting may not alter or
    // skip anything before the cut. From size 17 on, 13 + 4, all of it has room.
    for (std::size_t size = 0; size < 24; ++size) {
        char out[32];
        const std::size_t n = SafeTitleText(mixed.c_str(), true, out, size);
        EXPECT_LE(n, size > 4 ? size - 4 : 0) << size;
        EXPECT_EQ(whole.compare(0, n, out, n), 0) << size;
    }
}

TEST(SafeTitleText, StopsBeforeTheBufferEnds) {
    const std::string longTitle(100, 'x');
    char out[16];
    // A buffer of 16 bytes allows 12 letters at most, so the title of 100 has to be cut.
    const std::size_t n = SafeTitleText(longTitle.c_str(), true, out, sizeof out);
    EXPECT_LE(n, sizeof out - 4);
    EXPECT_EQ(std::string(out, n), std::string(n, 'x'));
}

struct LayoutCase {
    int Columns;
    int Rows;
    TerminalLayout Expected;
};

TEST(LayoutFor, ShowsWhatFitsAndWhereTheNoteGoes) {
    // The full picture is 90 by 40, and where it fits there is no note, row -1. If either side
    // falls short, one row goes to the note, directly below the picture: 80 by 24 shows 23 rows
    // with the note on row 23, counted from 0. At 89 by 50 only the width is short, so all 40 rows
    // stay and the note takes row 40. A single row goes to the note alone.
    const LayoutCase cases[] = {
        {90, 40, {90, 40, -1}},  {200, 60, {90, 40, -1}}, {80, 24, {80, 23, 23}}, {80, 40, {80, 39, 39}},
        {89, 50, {89, 40, 40}},  {90, 39, {90, 38, 38}},  {120, 30, {90, 29, 29}}, {10, 1, {10, 0, 0}},
        {0, 0, {0, 0, -1}},
    };
    for (const LayoutCase& c : cases) {
        const TerminalLayout layout = LayoutFor(c.Columns, c.Rows);
        EXPECT_EQ(layout.Columns, c.Expected.Columns) << c.Columns << " x " << c.Rows;
        EXPECT_EQ(layout.Rows, c.Expected.Rows) << c.Columns << " x " << c.Rows;
        EXPECT_EQ(layout.NoteRow, c.Expected.NoteRow) << c.Columns << " x " << c.Rows;
    }
}

}  // namespace
}  // namespace platform::posix

namespace platform::posix {
namespace {

// The keys typed while a pass ran, as the looks at each drawing counted their bytes: an
// Esc typed on its own stays the Esc key; Alt's Esc and key, one write, stay Alt+key.
TEST(TypedAhead, TellsAnEscTypedOnItsOwnFromAltAndAKey) {
    struct Case {
        const char* what;
        std::array<int, 3> looks;  // bytes waiting at each drawing; 0: no look
        char32_t before;           // a key read before the Esc, 0: none
        bool sequenceFirst;        // that key was a sequence of unknown length
        bool escEndsHere;
    };
    // The looks are totals of unread bytes, so a boundary shows where a total stood before more
    // arrived. In the first row the Esc ends at byte 1, just where the first look stopped. In the
    // fifth, é takes 2 bytes and the Esc ends at 3, the total of the second look. With {4, 4} the
    // Esc ends at 2, where no look stopped, so it belongs with what follows.
    constexpr Case cases[] = {
        {"Esc, then E at a later drawing", {1, 2, 0}, 0, false, true},
        {"Esc and E in one write (Alt+E)", {2, 0, 0}, 0, false, false},
        {"Esc and E, one look after both", {0, 2, 0}, 0, false, false},
        {"R, then Esc, then E", {1, 2, 3}, U'r', false, true},
        {"a two-byte letter, then Esc, then E", {2, 3, 4}, U'\u00E9', false, true},
        {"R and Esc together, then E", {2, 3, 0}, U'r', false, true},
        {"a function key first, whose length is unknown", {3, 4, 5}, 0, true, false},
        {"nothing came apart", {4, 4, 0}, U'r', false, false},
    };
    for (const Case& c : cases) {
        TypedAhead ahead;
        for (int waiting : c.looks)
            if (waiting != 0) ahead.Look(waiting);
        // After a sequence of unknown length the position among the counted bytes is lost, so the
        // Esc that follows may not be reported as standing alone.
        if (c.sequenceFirst) ahead.TookSequence();
        else if (c.before != 0) ahead.TookCharacter(c.before);
        if (!c.sequenceFirst && c.before == 0) {
            // The Esc is the first byte: nothing read yet ends anywhere.
            EXPECT_FALSE(ahead.EndsHere()) << c.what;
        }
        // EndsHere speaks of the position after the keys taken so far, so the Esc has to be taken
        // before asking.
        ahead.TookCharacter(U'\x1B');
        EXPECT_EQ(ahead.EndsHere(), c.escEndsHere) << c.what;
    }
}

TEST(TypedAhead, LooksAfterAKeyWasReadChangeNothing) {
    TypedAhead ahead;
    ahead.Look(1);
    ahead.TookCharacter(U'\x1B');
    // The totals 1 and 2 are those of the first table row, yet the answer is the opposite: there
    // both looks came before the Esc was read, here the second comes after it.
    ahead.Look(2);  // the drawing after the Esc was read: the count no longer splits anything
    EXPECT_FALSE(ahead.EndsHere());
}

}  // namespace
}  // namespace platform::posix
