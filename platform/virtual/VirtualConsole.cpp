/*
 * Keeps a console screen as one flat array of cells, row after row, with a window, a cursor and a
 * current attribute beside it. Block transfers clip a rectangle against image and buffer and then
 * copy cell by cell; fills run along the array; text goes in at the cursor and may scroll the
 * buffer. Calls that can fail check their arguments before they change the console's state, so a
 * refusal leaves it as it was. The cursor is kept inside the buffer, which is what lets text
 * output index the cells without a check of its own.
 */
#include "platform/virtual/VirtualConsole.h"

#include <algorithm>

namespace platform {

namespace {
// The console refuses buffers beyond this many cells in either direction.
constexpr int MaxBufferExtent = 0x7FFF / 4;
constexpr CHAR_INFO BlankCell{0x20, VirtualConsole::InitialAttribute};
}  // namespace

VirtualConsole::VirtualConsole(COORD display) { Reset(display); }

// The change count goes on from where it was instead of starting again, so a front end that
// remembers an older count still sees a difference.
void VirtualConsole::Reset(COORD display) {
    display_ = display;
    size_ = InitialBufferSize;
    cells_.assign(static_cast<std::size_t>(size_.X) * static_cast<std::size_t>(size_.Y), BlankCell);
    // Right and Bottom are inclusive: an 80 by 25 buffer on a 90 by 40 display gives the window 0,
    // 0, 79, 24.
    window_ = {0, 0, static_cast<std::int16_t>(std::min(size_.X, display.X) - 1),
               static_cast<std::int16_t>(std::min(size_.Y, display.Y) - 1)};
    cursor_ = {0, 0};
    cursorInfo_ = {InitialCursorSize, 1};
    attribute_ = InitialAttribute;
    title_.clear();
    input_.clear();
    Touch();
}

// The window keeps its place and size here; the new display limits only later calls of
// SetWindowInfo.
void VirtualConsole::SetDisplay(COORD display) {
    display_ = display;
    Touch();
}

bool VirtualConsole::SetScreenBufferSize(COORD size) {
    const int windowWidth = window_.Right - window_.Left + 1;
    const int windowHeight = window_.Bottom - window_.Top + 1;
    // A buffer may not be smaller than the window that shows it.
    if (size.X < windowWidth || size.Y < windowHeight || size.X > MaxBufferExtent ||
        size.Y > MaxBufferExtent)
        return false;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(size.X) * static_cast<std::size_t>(size.Y),
                                 BlankCell);
    // Index still works with the old width here, while the new array is addressed with the new
    // one. That is why size_ may change only after this copy.
    for (int row = 0; row < std::min(size.Y, size_.Y); ++row)
        for (int column = 0; column < std::min(size.X, size_.X); ++column)
            cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(size.X) +
                  static_cast<std::size_t>(column)] = cells_[Index(column, row)];
    cells_ = std::move(cells);
    size_ = size;
    // A narrower or lower buffer could leave the cursor outside, where the next text would be
    // written past the cells.
    cursor_.X = std::min<std::int16_t>(cursor_.X, static_cast<std::int16_t>(size_.X - 1));
    cursor_.Y = std::min<std::int16_t>(cursor_.Y, static_cast<std::int16_t>(size_.Y - 1));
    Touch();
    return true;
}

void VirtualConsole::GetScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO* info) const {
    info->dwSize = size_;
    info->dwCursorPosition = cursor_;
    info->wAttributes = attribute_;
    info->srWindow = window_;
    info->dwMaximumWindowSize = {std::min(size_.X, display_.X), std::min(size_.Y, display_.Y)};
}

// A relative call adds to each edge separately: {0, 1, 0, 1} moves the window down one row, while
// {0, 0, 0, 1} makes it one row taller. The checks run on a copy, so a refused window changes
// nothing.
bool VirtualConsole::SetWindowInfo(bool absolute, const SMALL_RECT& window) {
    SMALL_RECT next = window;
    if (!absolute) {
        next.Left = static_cast<std::int16_t>(window_.Left + window.Left);
        next.Top = static_cast<std::int16_t>(window_.Top + window.Top);
        next.Right = static_cast<std::int16_t>(window_.Right + window.Right);
        next.Bottom = static_cast<std::int16_t>(window_.Bottom + window.Bottom);
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetScreenBufferInfo(&info);
    if (next.Left < 0 || next.Top < 0 || next.Right < next.Left || next.Bottom < next.Top ||
        next.Right >= size_.X || next.Bottom >= size_.Y ||
        next.Right - next.Left + 1 > info.dwMaximumWindowSize.X ||
        next.Bottom - next.Top + 1 > info.dwMaximumWindowSize.Y)
        return false;
    window_ = next;
    Touch();
    return true;
}

namespace {
// The part of a rectangle transfer that both the image and the buffer hold.
struct Transfer {
    int columns = 0;
    int rows = 0;
};

// Cuts the region to the buffer, then to what the image can supply, and writes the result back to
// region. With Left -2, Right 5 and an image 8 wide from origin 0, Left becomes 0, two image
// columns are skipped and six remain, so Right stays 5.
Transfer Clip(COORD imageSize, COORD imageOrigin, SMALL_RECT* region, COORD bufferSize) {
    SMALL_RECT r = *region;
    r.Left = std::max<std::int16_t>(r.Left, 0);
    r.Top = std::max<std::int16_t>(r.Top, 0);
    r.Right = std::min<std::int16_t>(r.Right, static_cast<std::int16_t>(bufferSize.X - 1));
    r.Bottom = std::min<std::int16_t>(r.Bottom, static_cast<std::int16_t>(bufferSize.Y - 1));
    // The image supplies at most what lies right of and below its origin cell.
    const int fromLeft = r.Left - region->Left;
    const int fromTop = r.Top - region->Top;
    const int imageColumns = imageSize.X - imageOrigin.X - fromLeft;
    const int imageRows = imageSize.Y - imageOrigin.Y - fromTop;
    Transfer t;
    t.columns = std::min(r.Right - r.Left + 1, imageColumns);
    t.rows = std::min(r.Bottom - r.Top + 1, imageRows);
    if (t.columns <= 0 || t.rows <= 0) {
        t = {};
        // Nothing to move is reported as an empty rectangle, with Right one less than Left and
        // Bottom one less than Top.
        region->Right = static_cast<std::int16_t>(region->Left - 1);
        region->Bottom = static_cast<std::int16_t>(region->Top - 1);
        return t;
    }
    r.Right = static_cast<std::int16_t>(r.Left + t.columns - 1);
    r.Bottom = static_cast<std::int16_t>(r.Top + t.rows - 1);
    *region = r;
    return t;
}
}  // namespace

namespace {
// Walks the cells a rectangle transfer moves; copy(buffer index, image index).
template <typename Copy>
bool TransferRectangle(COORD imageSize, COORD imageOrigin, SMALL_RECT* region, COORD bufferSize, Copy copy) {
    // The only failure; a region wholly outside the buffer still succeeds, with no cell moved.
    if (imageOrigin.X < 0 || imageOrigin.Y < 0 || imageSize.X <= 0 || imageSize.Y <= 0) return false;
    // Clip overwrites region, and the corner first asked for is needed below to find the matching
    // image cell.
    const SMALL_RECT asked = *region;
    const Transfer t = Clip(imageSize, imageOrigin, region, bufferSize);
    // Columns cut off at the left are skipped in the image too: a Left of -2 moved to 0 starts two
    // columns right of the origin.
    const int firstColumn = imageOrigin.X + region->Left - asked.Left;
    const int firstRow = imageOrigin.Y + region->Top - asked.Top;
    for (int row = 0; row < t.rows; ++row)
        for (int column = 0; column < t.columns; ++column)
            copy(static_cast<std::size_t>(region->Top + row) * static_cast<std::size_t>(bufferSize.X) +
                     static_cast<std::size_t>(region->Left + column),
                 static_cast<std::size_t>(firstRow + row) * static_cast<std::size_t>(imageSize.X) +
                     static_cast<std::size_t>(firstColumn + column));
    return true;
}
}  // namespace

bool VirtualConsole::WriteOutput(const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                                 SMALL_RECT* region) {
    const bool done = TransferRectangle(imageSize, imageOrigin, region, size_,
                                        [&](std::size_t cell, std::size_t pixel) { cells_[cell] = image[pixel]; });
    if (done) Touch();
    return done;
}

bool VirtualConsole::ReadOutput(CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                                SMALL_RECT* region) const {
    // Image cells outside the clipped part keep what the caller had in them.
    return TransferRectangle(imageSize, imageOrigin, region, size_,
                             [&](std::size_t cell, std::size_t pixel) { image[pixel] = cells_[cell]; });
}

// Changes characters only and leaves the attributes. The run goes on from the end of a row to the
// next and stops at the end of the buffer: from column 78 of row 24 in an 80 by 25 buffer, a
// length of 10 writes 2.
bool VirtualConsole::FillCharacter(char character, std::uint32_t length, COORD start,
                                   std::uint32_t* written) {
    if (!Inside(start)) return false;
    std::size_t index = Index(start.X, start.Y);
    std::uint32_t done = 0;
    for (; done < length && index < cells_.size(); ++done, ++index)
        cells_[index].Char = static_cast<unsigned char>(character);
    if (written) *written = done;
    Touch();
    return true;
}

// The counterpart of FillCharacter: the same run, with the characters left alone.
bool VirtualConsole::FillAttribute(std::uint16_t attribute, std::uint32_t length, COORD start,
                                   std::uint32_t* written) {
    if (!Inside(start)) return false;
    std::size_t index = Index(start.X, start.Y);
    std::uint32_t done = 0;
    for (; done < length && index < cells_.size(); ++done, ++index) cells_[index].Attributes = attribute;
    if (written) *written = done;
    Touch();
    return true;
}

bool VirtualConsole::SetCursorPosition(COORD position) {
    if (!Inside(position)) return false;
    cursor_ = position;
    Touch();
    return true;
}

// Also returns to column 0, so a line feed needs no carriage return before it. On the last row the
// cursor stays there and the contents move instead.
void VirtualConsole::NewLine() {
    cursor_.X = 0;
    if (cursor_.Y + 1 < size_.Y) {
        ++cursor_.Y;
        return;
    }
    // Past the bottom: the buffer scrolls up by one row.
    std::copy(cells_.begin() + size_.X, cells_.end(), cells_.begin());
    // The copy leaves the old last row standing, so it is blanked here, in the current attribute
    // and not the initial one.
    std::fill(cells_.end() - size_.X, cells_.end(), CHAR_INFO{0x20, attribute_});
}

// Between two characters the cursor is always on a real cell, because reaching the right edge
// starts a new line at once. A character in the last column of the last row therefore scrolls the
// buffer straight away.
void VirtualConsole::WriteText(const void* text, std::uint32_t count) {
    const auto* bytes = static_cast<const unsigned char*>(text);
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        switch (c) {
        case '\r': cursor_.X = 0; break;
        case '\n': NewLine(); break;
        case '\b':
            // Only moves; the cell is not erased, and column 0 does not lead back to the row
            // above.
            if (cursor_.X > 0) --cursor_.X;
            break;
        case '\a': break;
        case '\t': {
            // The next multiple of 8 beyond the cursor: column 5 goes to 8, and 8 goes to 16. The
            // cells passed over are overwritten with blanks.
            const int next = (cursor_.X / 8 + 1) * 8;
            while (cursor_.X < next && cursor_.X < size_.X) {
                cells_[Index(cursor_.X, cursor_.Y)] = {0x20, attribute_};
                ++cursor_.X;
            }
            if (cursor_.X >= size_.X) NewLine();
            break;
        }
        default:
            // Control codes without a case above land here too and are stored as cells.
            cells_[Index(cursor_.X, cursor_.Y)] = {c, attribute_};
            if (++cursor_.X >= size_.X) NewLine();
        }
    }
    Touch();
}

bool VirtualConsole::SetCursorInfo(const CONSOLE_CURSOR_INFO& info) {
    // The size is a percentage of the cell's height, so 0 is refused; hiding the cursor is done
    // through bVisible.
    if (info.dwSize < 1 || info.dwSize > 100) return false;
    cursorInfo_ = info;
    Touch();
    return true;
}

// Takes records in the order PushInput queued them; when there are none, record is left untouched.
bool VirtualConsole::PopInput(INPUT_RECORD* record) {
    if (input_.empty()) return false;
    *record = input_.front();
    input_.pop_front();
    return true;
}

INPUT_RECORD KeyRecord(std::uint16_t virtualKey, bool down, char16_t character) {
    // Zeroed first, so the fields not set below do not hold chance values.
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? 1 : 0;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.UnicodeChar = character;
    return record;
}

}  // namespace platform
