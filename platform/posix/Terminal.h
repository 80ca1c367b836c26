// The Linux terminal front end: one virtual console per process, drawn on the terminal
// with ncursesw. The other parts of the Linux layer (dialogs, message boxes, clipboard)
// draw through these calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/virtual/VirtualConsole.h"

namespace platform::posix {

// The one console buffer of the process.
VirtualConsole& Console();

// Draws the cells that changed since the last call, and the title and cursor.
void Present();

// Draws every cell again, e.g. after an overlay closed.
void RepaintAll();

struct TerminalKey {
    std::uint16_t VirtualKey;  // 0 when the key has no virtual-key code
    char32_t Character;        // the typed character, 0 for keys without one
    bool Resize;               // the terminal changed size or was handed back after a stop; no key
};

// Blocks for the next key. An ESC that comes with a key behind it (Alt+key) gives that
// key. False when input ended or failed.
bool ReadTerminalKey(TerminalKey* key);

// Raw bytes to the terminal (OSC 52, say), bypassing the cell drawing.
void WriteTerminalBytes(const char* bytes, std::size_t count);

// The ncurses colour pair for a TextAttribute (foreground low 4 bits, background high 4).
int ColorPairFor(std::uint16_t attribute);
// True when the attribute's bright foreground is drawn bold (a terminal of 8 colours).
bool BoldFor(std::uint16_t attribute);

int TerminalColumns();
int TerminalRows();

// True while ncurses runs the terminal (false in unit tests).
bool TerminalActive();

}  // namespace platform::posix
