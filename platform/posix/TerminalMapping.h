// What the terminal front end decides, as plain code: keys to virtual-key codes, an Esc
// typed ahead told from Alt and a key, TextAttributes to terminal colours, console cells
// to the glyphs drawn, and the part of the screen a terminal of a given size shows. None
// of it needs a running terminal.
#pragma once

#include <array>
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

// Keys typed while nothing reads them (a pass runs) wait in the terminal together, where an
// Esc and the key after it look like Alt and that key. Whenever the screen is drawn the
// bytes waiting are counted, without reading them: where the count grew between two
// looks, the bytes before came apart from those after, typed as keys of their own. Alt
// sends its Esc and key in one write, so they never come apart.
class TypedAhead {
public:
    // A look at the bytes waiting, at a drawing; ignored once a key was read from them.
    void Look(int waiting);
    // A key read: a character (of its UTF-8 length), or a sequence of unknown length.
    void TookCharacter(char32_t character);
    void TookSequence() { known_ = false; }
    // Whether the bytes read so far end where others came apart from them: an Esc read
    // just there is the Esc key, whatever follows it.
    bool EndsHere() const;

private:
    std::array<int, 64> ends_{};  // counts of waiting bytes after which others came apart
    int endCount_ = 0;
    int seen_ = 0;       // bytes waiting at the last look
    int taken_ = 0;      // bytes the keys read since the input was last empty amount to
    bool known_ = true;  // false once a key of unknown length was read
};

constexpr int ScreenColumns = 90;
constexpr int ScreenRows = 40;

}  // namespace platform::posix
