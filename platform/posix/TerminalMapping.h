// What the terminal front end translates, as plain functions: keys to virtual-key codes,
// TextAttributes to terminal colours, console cells to the glyphs drawn, and the part of
// the screen a terminal of a given size shows. None of it needs a running terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/posix/Terminal.h"

namespace platform::posix {

// A key that ncurses reported as a key code (get_wch answered KEY_CODE_YES). Keys the
// console has no virtual-key code for come back with VirtualKey 0.
TerminalKey KeyForKeyCode(int keyCode);

// A typed character (get_wch answered OK), control characters included.
TerminalKey KeyForCharacter(char32_t character);

// The function key without its modifiers, where the terminal numbers them as xterm does
// (kf13 is Shift+F1): F13..F24 are F1..F12 with Shift, and each further dozen another
// combination of Shift, Ctrl and Alt, up to F63. Other key codes stay as they are.
int UnmodifiedFunctionKey(int keyCode);

// The escape sequence of kf13 on a terminal that numbers modified function keys so.
constexpr char XtermShiftF1[] = "\033[1;2P";

// The terminal colour (ncurses numbering) of a console colour 0..15 (blue 1, green 2,
// red 4, intensity 8) on a terminal of 16 colours; on one of 8, its base colour.
int TerminalColorOf(int consoleColor, int terminalColors);

// True where a TextAttribute's foreground is drawn bold: a bright one on a terminal of 8
// colours, as terminal programs show the intensity there.
bool DrawsBold(std::uint16_t attribute, int terminalColors);

// The colour pair a TextAttribute is drawn with: one pair per combination of terminal
// colours. Pair 0, which ncurses keeps for the default colours, is white on black.
int ColorPairIndex(std::uint16_t attribute, int terminalColors);

// The terminal colours of a pair, the inverse of ColorPairIndex.
struct PairColors {
    int Foreground;
    int Background;
};
PairColors ColorsOfPair(int pair, int terminalColors);

// The character a console cell shows on a Unicode terminal: the CP437 glyph of its code,
// never a control character.
char32_t CellGlyph(std::uint16_t character);

// Where the terminal cannot show Unicode: the letter of the line-drawing character
// (ncurses' alternate character set) that stands for a CP437 code, 0 when none does.
char LineDrawingLetter(std::uint8_t code);

// The console title as the terminal may see it, without its zero: valid UTF-8 with every
// control character left out and every malformed byte a '?', which is also what any
// character beyond ASCII becomes where the terminal is not Unicode. At most size - 4 bytes
// (none when size is 4 or less), and never part of a character.
constexpr std::size_t TitleReserve = 4;
std::size_t SafeTitleText(const char* title, bool unicode, char* out, std::size_t size);

// The part of the 90 x 40 screen that a terminal shows, from its top left cell, and the
// row of the note that asks for a larger terminal (-1: it is large enough).
struct TerminalLayout {
    int Columns;
    int Rows;
    int NoteRow;
};
TerminalLayout LayoutFor(int terminalColumns, int terminalRows);

constexpr int ScreenColumns = 90;
constexpr int ScreenRows = 40;

}  // namespace platform::posix
