// Boxes drawn by ncurses on top of the terminal's picture of the console: message boxes and
// file dialogs. They live in ncurses windows of their own, so the console buffer never
// holds a trace of them; closing one repaints the console (RepaintAll).
#pragma once

#include <cstdint>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "platform/posix/DialogText.h"
#include "platform/posix/FileDialogModel.h"
#include "platform/posix/MessageBoxModel.h"

namespace platform::posix {

// Colours of the boxes, as console TextAttributes.
constexpr std::uint16_t BoxAttribute = 0x70;          // black on grey
constexpr std::uint16_t FocusAttribute = 0x1F;        // white on blue
constexpr std::uint16_t ButtonAttribute = 0x30;       // black on cyan
constexpr std::uint16_t FieldAttribute = 0x0F;        // white on black
constexpr std::uint16_t WarningAttribute = 0x74;      // red on grey
constexpr std::uint16_t IconAttribute = 0x1F;

// True when the terminal's locale takes UTF-8; else only ASCII is drawn.
bool Utf8Terminal();

// The columns a character takes on the terminal (a control or unknown one as 1).
int CellWidth(char32_t character);
int TextWidth(const std::u32string& text);
// The text cut to `columns`: its end kept (FitTail) or its start kept (FitHead), with "…"
// where it was cut.
std::u32string FitTail(const std::u32string& text, int columns);
std::u32string FitHead(const std::u32string& text, int columns);
// The text with one blank on either side, as list entries and titles stand in a box.
std::u32string Padded(const std::u32string& text);

class Overlay {
public:
    Overlay() = default;
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    ~Overlay() { Close(); }

    // Makes the window height × width, centred on the terminal (cut to its size); false
    // when there is no room at all.
    bool Place(int height, int width);
    void Close();
    bool Open() const { return window_ != nullptr; }
    int Height() const { return height_; }
    int Width() const { return width_; }

    void Fill(std::uint16_t attribute);
    // A line frame with the title centred in its top edge.
    void Frame(std::uint16_t attribute, const std::u32string& title);
    // A line across the box at `row`, joined to the frame.
    void Rule(int row, std::uint16_t attribute);
    // Text from (row, column), at most `columns` wide; the rest of the span is filled with
    // blanks when pad is set.
    void Text(int row, int column, const std::u32string& text, int columns,
              std::uint16_t attribute, bool pad = false);
    // Leaves the terminal cursor at (row, column) of this window once drawn.
    void PlaceCursor(int row, int column);
    // Queues the window for the next Flush; the last one staged owns the cursor.
    void Stage();

private:
    WINDOW* window_ = nullptr;
    int height_ = 0;
    int width_ = 0;
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
};

// Sends everything staged to the terminal.
void FlushOverlays();

// Draws a message box of the model with its text and caption.
void DrawMessageBox(Overlay* overlay, const MessageBoxModel& model, const std::string& text,
                    const std::string& caption);

// Shows a message box until it is answered; no terminal: the answer of Esc.
std::int32_t RunMessageBox(const std::string& text, const std::string& caption,
                           std::uint32_t style);

}  // namespace platform::posix
