/*
 * Draws framed boxes in an ncurses window of their own, measuring text in cells rather than
 * characters. A caller sizes the window with Place, draws into it, then calls Stage to queue it
 * and FlushOverlays to send it. Fill, Frame and Rule all draw through Text, which clips, replaces
 * characters that cannot be shown and applies the colours. Without a window the drawing calls have
 * no effect.
 */
#include "platform/posix/Overlay.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/posix/Terminal.h"

namespace platform::posix {

namespace {

// A control character would act on the terminal or take more than one cell, so it shows as '?', as
// does anything beyond ASCII on a terminal that is not UTF-8.
char32_t Drawable(char32_t c, bool utf8) {
    if (c < 0x20 || c == 0x7F) return U'?';
    if (!utf8 && c >= 0x80) return U'?';
    return c;
}

struct FrameGlyphs {
    char32_t Horizontal, Vertical, TopLeft, TopRight, BottomLeft, BottomRight, Left, Right;
};

FrameGlyphs Glyphs() {
    if (Utf8Terminal())
        return {U'\x2500', U'\x2502', U'\x250C', U'\x2510',
                U'\x2514', U'\x2518', U'\x251C', U'\x2524'};
    return {U'-', U'|', U'+', U'+', U'+', U'+', U'+', U'+'};
}

}  // namespace

// Reads the codeset of the current LC_CTYPE, so the program must have called setlocale before this
// can be true.
bool Utf8Terminal() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

int CellWidth(char32_t character) {
    const int width = wcwidth(static_cast<wchar_t>(character));
    // wcwidth gives -1 for what it cannot print; that counts as one cell, the room a '?' takes.
    return width < 0 ? 1 : width;
}

int TextWidth(const std::u32string& text) {
    int width = 0;
    for (char32_t c : text) width += CellWidth(c);
    return width;
}

// Keeps the end of the text behind an ellipsis. The width starts at 1 for the ellipsis, so
// "abcdef" in 4 columns keeps "def". A double-width character that does not fit is left out whole,
// which can leave the result a column short.
std::u32string FitTail(const std::u32string& text, int columns) {
    if (TextWidth(text) <= columns) return text;
    if (columns <= 0) return {};
    const char32_t ellipsis = Utf8Terminal() ? U'\x2026' : U'<';
    std::u32string kept;
    int width = 1;
    for (std::size_t i = text.size(); i > 0; --i) {
        const int w = CellWidth(text[i - 1]);
        if (width + w > columns) break;
        kept.insert(kept.begin(), text[i - 1]);
        width += w;
    }
    return ellipsis + kept;
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the + chain at -O3.
std::u32string Padded(const std::u32string& text) {
    std::u32string padded;
    padded.reserve(text.size() + 2);
    padded += U' ';
    padded += text;
    padded += U' ';
    return padded;
}

// The counterpart of FitTail that keeps the beginning: "abcdef" in 4 columns keeps "abc" before
// the ellipsis.
std::u32string FitHead(const std::u32string& text, int columns) {
    if (TextWidth(text) <= columns) return text;
    if (columns <= 0) return {};
    const char32_t ellipsis = Utf8Terminal() ? U'\x2026' : U'>';
    std::u32string kept;
    int width = 1;
    for (char32_t c : text) {
        const int w = CellWidth(c);
        if (width + w > columns) break;
        kept.push_back(c);
        width += w;
    }
    return kept + ellipsis;
}

bool Overlay::Place(int height, int width) {
    const int rows = TerminalRows(), columns = TerminalColumns();
    height = std::min(height, rows);
    width = std::min(width, columns);
    // Too small for a usable frame: an earlier window is closed too, so that no box of the old
    // size stays in use.
    if (height < 3 || width < 8) {
        Close();
        return false;
    }
    const int top = (rows - height) / 2, left = (columns - width) / 2;
    if (window_ != nullptr) {
        int y, x;
        getbegyx(window_, y, x);
        // A window already of this size and place is kept, along with its contents and cursor.
        if (height == height_ && width == width_ && y == top && x == left) return true;
        Close();
    }
    window_ = newwin(height, width, top, left);
    if (window_ == nullptr) return false;
    height_ = height;
    width_ = width;
    return true;
}

// May be called repeatedly. Zero sizes make later drawing clip to nothing, and a cursor row of -1
// means no cursor is wanted. The screen still shows the box until the caller repaints it.
void Overlay::Close() {
    if (window_ != nullptr) delwin(window_);
    window_ = nullptr;
    height_ = width_ = 0;
    cursorRow_ = cursorColumn_ = -1;
}

void Overlay::Text(int row, int column, const std::u32string& text, int columns,
                   std::uint16_t attribute, bool pad) {
    if (window_ == nullptr || row < 0 || row >= height_ || column < 0) return;
    // Clipped to the window's right edge, since curses would otherwise carry the text on to the
    // next row.
    columns = std::min(columns, width_ - column);
    if (columns <= 0) return;
    const bool utf8 = Utf8Terminal();
    const short pair = static_cast<short>(ColorPairFor(attribute));
    const attr_t bright = BoldFor(attribute) ? A_BOLD : A_NORMAL;
    int used = 0;
    for (char32_t c : text) {
        c = Drawable(c, utf8);
        const int w = CellWidth(c);
        if (w == 0) continue;  // a combining mark has no cell of its own here
        if (used + w > columns) break;
        const wchar_t wide[2] = {static_cast<wchar_t>(c), L'\0'};
        cchar_t cell;
        setcchar(&cell, wide, bright, pair, nullptr);
        // In the bottom right corner this reports an error because the cursor cannot move on,
        // though the cell is written; the result is therefore not used.
        mvwadd_wch(window_, row, column + used, &cell);
        used += w;
    }
    if (pad) {
        const wchar_t blank[2] = {L' ', L'\0'};
        cchar_t cell;
        setcchar(&cell, blank, bright, pair, nullptr);
        for (; used < columns; ++used) mvwadd_wch(window_, row, column + used, &cell);
    }
}

void Overlay::Fill(std::uint16_t attribute) {
    for (int row = 0; row < height_; ++row) Text(row, 0, U"", width_, attribute, true);
}

void Overlay::Frame(std::uint16_t attribute, const std::u32string& title) {
    if (window_ == nullptr) return;
    const FrameGlyphs g = Glyphs();
    // The lower bound matters for a narrow width: a negative count cast to size_t would become
    // huge.
    const std::u32string line(static_cast<std::size_t>(std::max(width_ - 2, 0)), g.Horizontal);
    Text(0, 0, g.TopLeft + line + g.TopRight, width_, attribute);
    Text(height_ - 1, 0, g.BottomLeft + line + g.BottomRight, width_, attribute);
    for (int row = 1; row < height_ - 1; ++row) {
        Text(row, 0, std::u32string(1, g.Vertical), 1, attribute);
        Text(row, width_ - 1, std::u32string(1, g.Vertical), 1, attribute);
    }
    if (!title.empty()) {
        // Of the 6 columns held back, two are corners, two the blanks around the title and two
        // leave a piece of line on each side. At width 20 a title of 14 becomes 16 cells starting
        // at column 2. It is drawn last because it overwrites the top line.
        const std::u32string shown = Padded(FitHead(title, width_ - 6));
        Text(0, std::max((width_ - TextWidth(shown)) / 2, 1), shown, width_ - 2, attribute);
    }
}

void Overlay::Rule(int row, std::uint16_t attribute) {
    const FrameGlyphs g = Glyphs();
    const std::u32string line(static_cast<std::size_t>(std::max(width_ - 2, 0)), g.Horizontal);
    Text(row, 0, g.Left + line + g.Right, width_, attribute);
}

void Overlay::PlaceCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Overlay::Stage() {
    if (window_ == nullptr) return;
    // Whatever was drawn under it since, the whole box goes out again.
    touchwin(window_);
    if (cursorRow_ >= 0) {
        leaveok(window_, FALSE);
        // Held to the last column, as wmove refuses a position outside the window and would leave
        // the cursor where it was.
        wmove(window_, cursorRow_, std::min(cursorColumn_, width_ - 1));
    } else {
        leaveok(window_, TRUE);
    }
    // Copies the window to curses' virtual screen only, so several boxes can go out in one update
    // by FlushOverlays. Boxes staged later lie on top.
    wnoutrefresh(window_);
}

void FlushOverlays() { doupdate(); }

}  // namespace platform::posix
