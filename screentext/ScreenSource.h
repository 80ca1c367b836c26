// The help and info screens are kept as marked-up text and built into POP screen files.
//
// Source format, one line per line of text (UTF-8; every character must exist in CP437):
//   ; comment            ignored
//   @title <text>        centred in the top border
//   @footer <text>       centred in the bottom border
//   # <text>             a heading bar: the row in black on light grey, the text centred
//   -                    a divider across the frame
//   <text>               a row of text from column 2; rows follow each other from row 1 down
// Within a text, {x:words} gives the words one colour of the palette below; all else is
// white on blue, the colour of the frame.
#pragma once

#include <string>

#include "screen/ScreenImage.h"

namespace screentext {

struct PaletteEntry {
    char Letter;
    std::uint8_t Attribute;
};

inline constexpr PaletteEntry Palette[] = {
    {'w', 0x1F},  // white on blue: the frame and plain text
    {'y', 0x1E},  // yellow on blue
    {'c', 0x1B},  // light cyan on blue
    {'k', 0xB1},  // blue on light cyan: a key, as in the main screen's legend
    {'g', 0x70},  // black on light grey
    {'u', 0x71},  // blue on light grey
};

// Builds the screen; on a fault returns false with "line N: what" in error.
bool BuildScreen(const std::string& source, quendle::PopScreen& screen, std::string& error);

}  // namespace screentext
