/*
 * Tables and arithmetic that translate between ncurses and the console: keys come in as key codes
 * or characters and leave as a TerminalKey, while attributes, cell codes and titles become colour
 * pairs, glyphs and filtered bytes. The free functions keep no state; they take the number of
 * colours as an argument, and ColorPairIndex and ColorsOfPair match only when given the same one.
 * TypedAhead alone remembers: Look records byte counts before reading starts, the Took calls add
 * up what was read, and EndsHere compares the two.
 */
#include "platform/posix/TerminalMapping.h"

#include <curses.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Utf8.h"
#include "platform/virtual/Cp437.h"

namespace platform::posix {

namespace {
constexpr std::uint16_t VK_CLEAR = 0x0C;
constexpr std::uint16_t VK_0 = 0x30;
constexpr std::uint16_t VK_A = 0x41;
constexpr std::uint16_t VK_F24 = 0x87;
// Both ends count, hence the + 1. KeyForKeyCode relies on the codes from VK_F1 to VK_F24 being
// consecutive.
constexpr int FunctionKeyCount = VK_F24 - VK_F1 + 1;

struct KeyCodeEntry {
    int KeyCode;
    std::uint16_t VirtualKey;
};

// Shifted and keypad forms give the key they are on; the console tells the modifier apart.
constexpr std::array<KeyCodeEntry, 30> KeyCodeTable{{
    {KEY_UP, VK_UP},          {KEY_DOWN, VK_DOWN},        {KEY_LEFT, VK_LEFT},
    {KEY_RIGHT, VK_RIGHT},    {KEY_SR, VK_UP},            {KEY_SF, VK_DOWN},
    {KEY_SLEFT, VK_LEFT},     {KEY_SRIGHT, VK_RIGHT},     {KEY_HOME, VK_HOME},
    {KEY_SHOME, VK_HOME},     {KEY_A1, VK_HOME},          {KEY_END, VK_END},
    {KEY_SEND, VK_END},       {KEY_C1, VK_END},           {KEY_PPAGE, VK_PRIOR},
    {KEY_SPREVIOUS, VK_PRIOR}, {KEY_A3, VK_PRIOR},        {KEY_NPAGE, VK_NEXT},
    {KEY_SNEXT, VK_NEXT},     {KEY_C3, VK_NEXT},          {KEY_B2, VK_CLEAR},
    {KEY_ENTER, VK_RETURN},   {KEY_BACKSPACE, VK_BACK},   {KEY_BTAB, VK_TAB},
    {KEY_DC, VK_DELETE},      {KEY_SDC, VK_DELETE},       {KEY_IC, VK_INSERT},
    {KEY_SIC, VK_INSERT},     {KEY_EIC, VK_INSERT},       {KEY_BEG, VK_HOME},
}};

struct CharacterEntry {
    char Character;
    std::uint16_t VirtualKey;
};

// The keys of the punctuation characters on a US keyboard, and the digit keys of their
// shifted forms, as the console reports them.
constexpr std::array<CharacterEntry, 32> PunctuationTable{{
    {';', 0xBA}, {':', 0xBA}, {'=', 0xBB}, {'+', 0xBB}, {',', 0xBC}, {'<', 0xBC},
    {'-', 0xBD}, {'_', 0xBD}, {'.', 0xBE}, {'>', 0xBE}, {'/', 0xBF}, {'?', 0xBF},
    {'`', 0xC0}, {'~', 0xC0}, {'[', 0xDB}, {'{', 0xDB}, {'\\', 0xDC}, {'|', 0xDC},
    {']', 0xDD}, {'}', 0xDD}, {'\'', 0xDE}, {'"', 0xDE}, {')', 0x30}, {'!', 0x31},
    {'@', 0x32}, {'#', 0x33}, {'$', 0x34}, {'%', 0x35}, {'^', 0x36}, {'&', 0x37},
    {'*', 0x38}, {'(', 0x39},
}};

// Ctrl with \ ] ^ _ gives the codes 0x1C..0x1F.
constexpr std::array<std::uint16_t, 4> ControlPunctuationKeys{0xDC, 0xDD, 0x36, 0xBD};

// Line-drawing letters for CP437 0xB0..0xDF; double lines become single ones.
constexpr char BoxLetters[] = "aaaxuuukkuxkjjjk"   // B0..BF
                              "mvwtqnttmlvwtqnv"   // C0..CF
                              "vwwmmllnnjl00000";  // D0..DF

// A CP437 code outside 0xB0..0xDF, the range BoxLetters covers by position.
struct LetterEntry {
    std::uint8_t Code;
    char Letter;
};
constexpr std::array<LetterEntry, 14> SymbolLetters{{
    {0x04, '`'}, {0x10, '+'}, {0x11, ','}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},
    {0x1E, '-'}, {0x1F, '.'}, {0x9C, '}'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF8, 'f'}, {0xFE, 'h'},
}};
}  // namespace

TerminalKey KeyForKeyCode(int keyCode) {
    if (keyCode == KEY_RESIZE) return {0, 0, true};
    // F13 to F24 keep codes of their own here; a caller that wants Shift+F1 for kf13 has to pass
    // the code through UnmodifiedFunctionKey first.
    if (keyCode >= KEY_F(1) && keyCode < KEY_F(1) + FunctionKeyCount)
        return {static_cast<std::uint16_t>(VK_F1 + (keyCode - KEY_F(1))), 0, false};
    for (const KeyCodeEntry& entry : KeyCodeTable)
        if (entry.KeyCode == keyCode) return {entry.VirtualKey, 0, false};
    return {0, 0, false};
}

int UnmodifiedFunctionKey(int keyCode) {
    constexpr int KeysPerModifier = 12;
    constexpr int LastModified = 63;
    const int n = keyCode - KEY_F(0);
    // F1..F12 carry no modifier. Codes below the function keys make n negative and leave here too.
    if (n <= KeysPerModifier || n > LastModified) return keyCode;
    // Counting from zero keeps the twelfth key of a dozen at 12: F13 gives 12 % 12 + 1 = 1, F24
    // gives 23 % 12 + 1 = 12, F63 gives 62 % 12 + 1 = 3.
    return KEY_F((n - 1) % KeysPerModifier + 1);
}

TerminalKey KeyForCharacter(char32_t c) {
    TerminalKey key{0, c, false};
    switch (c) {
    case 0x1B: key.VirtualKey = VK_ESCAPE; return key;
    case '\r':
    case '\n': key.VirtualKey = VK_RETURN; return key;
    case '\t': key.VirtualKey = VK_TAB; return key;
    case 0x08:
    case 0x7F: key.VirtualKey = VK_BACK; return key;
    case 0x00:
    case ' ': key.VirtualKey = VK_SPACE; return key;
    default: break;
    }
    // Ctrl+letter arrives as the letter's place in the alphabet: 0x03 gives VK_A + 2, the C key.
    // Character keeps the control code. A character that no branch matches, such as an accented
    // letter, keeps VirtualKey 0.
    if (c >= 0x01 && c <= 0x1A) key.VirtualKey = static_cast<std::uint16_t>(VK_A + (c - 0x01));
    else if (c >= 0x1C && c <= 0x1F) key.VirtualKey = ControlPunctuationKeys[c - 0x1C];
    else if (c >= 'a' && c <= 'z') key.VirtualKey = static_cast<std::uint16_t>(VK_A + (c - 'a'));
    else if (c >= 'A' && c <= 'Z') key.VirtualKey = static_cast<std::uint16_t>(VK_A + (c - 'A'));
    else if (c >= '0' && c <= '9') key.VirtualKey = static_cast<std::uint16_t>(VK_0 + (c - '0'));
    else
        for (const CharacterEntry& entry : PunctuationTable)
            if (static_cast<char32_t>(entry.Character) == c) key.VirtualKey = entry.VirtualKey;
    return key;
}

int TerminalColorOf(int consoleColor, int terminalColors) {
    const int c = consoleColor & 0xF;
    // The console's bit order is blue, green, red; the terminal's is red, green, blue.
    const int base = ((c & 1) ? COLOR_BLUE : 0) | ((c & 2) ? COLOR_GREEN : 0) | ((c & 4) ? COLOR_RED : 0);
    // Bright red, 12, is 8 + 4: terminal colour 1 + 8 = 9 here, and plain 1 on eight colours.
    if (terminalColors >= 16) return base + ((c & 8) ? 8 : 0);
    // Eight colours: the bright ones take their base colour, and bold brings the
    // intensity back to a foreground (DrawsBold).
    return base;
}

// Looks only at the foreground's intensity bit; a bright background (0x80) on eight colours is
// drawn as its base colour.
bool DrawsBold(std::uint16_t attribute, int terminalColors) {
    return terminalColors >= 8 && terminalColors < 16 && (attribute & 0x8) != 0;
}

namespace {
// The factor between backgrounds in a pair number. Terminals of fewer than 16 colours count as 8,
// matching the 0..7 that TerminalColorOf gives for them.
int PaletteSize(int terminalColors) { return terminalColors >= 16 ? 16 : 8; }

// White on black takes pair 0 and black on black the number white on black would have.
int SwapDefaultPair(int index) {
    // The swap is its own inverse, so ColorPairIndex and ColorsOfPair can both use it.
    constexpr int WhiteOnBlack = COLOR_WHITE;
    if (index == WhiteOnBlack) return 0;
    if (index == 0) return WhiteOnBlack;
    return index;
}
}  // namespace

// Attribute 0x1F, bright white on blue, has terminal colours 15 and 4: pair 4 * 16 + 15 = 79. On
// eight colours it is 4 * 8 + 7 = 39, with DrawsBold true.
int ColorPairIndex(std::uint16_t attribute, int terminalColors) {
    const int foreground = TerminalColorOf(attribute & 0xF, terminalColors);
    const int background = TerminalColorOf((attribute >> 4) & 0xF, terminalColors);
    return SwapDefaultPair(background * PaletteSize(terminalColors) + foreground);
}

PairColors ColorsOfPair(int pair, int terminalColors) {
    const int index = SwapDefaultPair(pair);
    const int n = PaletteSize(terminalColors);
    return {index % n, index / n};
}

// Only the low byte picks the glyph, so the index stays within 0..255.
char32_t CellGlyph(std::uint16_t character) { return Cp437Glyphs[character & 0xFF]; }

char LineDrawingLetter(std::uint8_t code) {
    // 0xC4 and 0xCD, the single and double horizontal lines, are at positions 20 and 29, both 'q'.
    if (code >= 0xB0 && code <= 0xDF) return BoxLetters[code - 0xB0];
    for (const LetterEntry& entry : SymbolLetters)
        if (entry.Code == code) return entry.Letter;
    return 0;
}

// Writes no terminating zero; the caller has to use the returned length.
std::size_t SafeTitleText(const char* title, bool unicode, char* out, std::size_t size) {
    if (size <= TitleReserve) return 0;
    const std::size_t room = size - TitleReserve;
    const auto* s = reinterpret_cast<const unsigned char*>(title);
    const auto* const end = s + std::strlen(title);
    std::size_t n = 0;
    while (*s) {
        char32_t c = 0;
        const int length = static_cast<int>(DecodeUtf8(s, static_cast<std::size_t>(end - s), &c));
        // Judged as decoded, so that no other form of a control gets through.
        const bool control = length > 0 && (c < 0x20 || (c >= 0x7F && c < 0xA0));
        const bool asIs = length == 1 || (length > 1 && unicode);
        // A control takes no room, a character kept as it is takes its full length, and a '?'
        // takes one byte.
        const std::size_t bytes = control ? 0 : asIs ? static_cast<std::size_t>(length) : 1;
        // Stops before a character that does not fit whole, rather than skipping it for a shorter
        // one behind it.
        if (n + bytes > room) break;
        if (asIs && !control) std::memcpy(out + n, s, bytes);
        else if (!control) out[n] = '?';
        n += bytes;
        // Where nothing was decoded, moves on one byte, so the loop still ends and each such byte
        // gives its own '?'.
        s += length > 0 ? length : 1;
    }
    return n;
}

TerminalLayout LayoutFor(int terminalColumns, int terminalRows) {
    if (terminalColumns <= 0 || terminalRows <= 0) return {0, 0, -1};
    const int columns = std::min(terminalColumns, ScreenColumns);
    if (terminalColumns >= ScreenColumns && terminalRows >= ScreenRows) return {columns, ScreenRows, -1};
    // Too small: the note takes the row below the screen, or the terminal's last row.
    const int noteRow = std::min(terminalRows - 1, ScreenRows);
    // The note's row is taken from the screen's: 80 x 24 shows rows 0..22 with the note on row 23.
    // At 80 x 50 all 40 rows fit and the note goes on row 40. With a single row only the note is
    // left.
    return {columns, std::min(noteRow, ScreenRows), noteRow};
}

void TypedAhead::Look(int waiting) {
    // Once bytes were read, the waiting count no longer starts where ends_ counts from, so later
    // looks could not be compared.
    if (taken_ != 0 || !known_ || waiting < seen_) return;
    // Looks of 1 and then 3 record an end at 1: the first byte came alone. A first look of 2
    // records nothing, as Alt+key would arrive. Once ends_ is full, further ends are dropped.
    if (waiting > seen_ && seen_ > 0 && endCount_ < static_cast<int>(ends_.size()))
        ends_[static_cast<std::size_t>(endCount_++)] = seen_;
    seen_ = waiting;
}

// Adds the UTF-8 length because Look counts bytes, not characters. No method sets taken_ back to
// 0, so a new count needs a fresh object.
void TypedAhead::TookCharacter(char32_t c) { taken_ += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

bool TypedAhead::EndsHere() const {
    // After a sequence of unknown length taken_ is too small to compare, so the answer is no.
    if (!known_) return false;
    for (int i = 0; i < endCount_; ++i)
        if (ends_[static_cast<std::size_t>(i)] == taken_) return true;
    return false;
}

}  // namespace platform::posix
