/*
 * Draws to the console and reads from it through the platform layer: whole screen images,
 * rectangular blocks, text, the cursor and key presses. SetupConsole has to run first, because it
 * fills the two handles that most functions here use; ClearScreen, MoveCursor and WriteStdText
 * fetch the output handle themselves. WriteScreen and ReadScreen also need an earlier
 * LoadScreenGeometry, since both take their rectangle from the shared Geometry.
 */
#include "screen/Console.h"

#include <cstring>

#include "platform/Platform.h"

namespace quendle {

namespace {
platform::HANDLE InputHandle = nullptr;
platform::HANDLE OutputHandle = nullptr;

struct ScreenGeometry {
    platform::SMALL_RECT Rectangle;
    platform::COORD ImageSize;
    platform::COORD ImageOrigin;
} Geometry{};

void SetCursorVisible(bool visible) {
    // Read first, so that only the visibility changes and the size stays.
    platform::CONSOLE_CURSOR_INFO info{};
    platform::GetConsoleCursorInfo(OutputHandle, &info);
    info.bVisible = visible ? 1 : 0;
    platform::SetConsoleCursorInfo(OutputHandle, &info);
}
}  // namespace

void SetupConsole() {
    platform::AllocConsole();
    InputHandle = platform::GetStdHandle(platform::STD_INPUT_HANDLE);
    OutputHandle = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    platform::SetConsoleTitleA(ConsoleTitle);
    HideCursor();
    // The buffer is sized before the query, because the largest window the console reports depends
    // on the buffer's size.
    platform::SetConsoleScreenBufferSize(OutputHandle, {ScreenColumns, ScreenRows});
    platform::CONSOLE_SCREEN_BUFFER_INFO info{};
    platform::GetConsoleScreenBufferInfo(OutputHandle, &info);
    // Window corners are inclusive, hence the minus one: a maximum of 80 by 25 gives 0,0 to 79,24.
    const platform::SMALL_RECT window{0, 0, static_cast<std::int16_t>(info.dwMaximumWindowSize.X - 1),
                                      static_cast<std::int16_t>(info.dwMaximumWindowSize.Y - 1)};
    platform::SetConsoleWindowInfo(OutputHandle, true, &window);
}

// The header's edges count from 1 and the console's from 0, both inclusive: Left 1 and Right 80
// become columns 0 to 79, with a width of 80 - 1 + 1 = 80.
void LoadScreenGeometry(const ScreenHeader& header) {
    Geometry.Rectangle = {static_cast<std::int16_t>(header.Left - 1), static_cast<std::int16_t>(header.Top - 1),
                          static_cast<std::int16_t>(header.Right - 1), static_cast<std::int16_t>(header.Bottom - 1)};
    Geometry.ImageSize = {static_cast<std::int16_t>(header.Right - header.Left + 1),
                          static_cast<std::int16_t>(header.Bottom - header.Top + 1)};
    Geometry.ImageOrigin = {0, 0};
}

void WriteScreen(const CellImage& image) {
    // A copy, because the call writes the rectangle it really used back through the pointer, and
    // Geometry must stay as loaded.
    platform::SMALL_RECT region = Geometry.Rectangle;
    platform::WriteConsoleOutputA(OutputHandle, image.Cells.data(), Geometry.ImageSize, Geometry.ImageOrigin,
                                  &region);
}

void ReadScreen(CellImage& image) {
    platform::SMALL_RECT region = Geometry.Rectangle;
    platform::ReadConsoleOutputA(OutputHandle, image.Cells.data(), Geometry.ImageSize, Geometry.ImageOrigin,
                                 &region);
}

namespace {
platform::COORD BlockSize(int top, int left, int bottom, int right) {
    return {static_cast<std::int16_t>(right - left + 1), static_cast<std::int16_t>(bottom - top + 1)};
}
platform::SMALL_RECT BlockRectangle(int top, int left, int bottom, int right) {
    return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
            static_cast<std::int16_t>(bottom)};
}
}  // namespace

// The edges are inclusive and the caller owns the block: top 5, left 10, bottom 7, right 19 needs
// 10 * 3 = 30 cells. RestoreBlock needs the same four edges to put it back in place.
void SaveBlock(platform::CHAR_INFO* block, int top, int left, int bottom, int right) {
    platform::SMALL_RECT region = BlockRectangle(top, left, bottom, right);
    platform::ReadConsoleOutputA(OutputHandle, block, BlockSize(top, left, bottom, right), {0, 0}, &region);
}

void RestoreBlock(const platform::CHAR_INFO* block, int top, int left, int bottom, int right) {
    platform::SMALL_RECT region = BlockRectangle(top, left, bottom, right);
    platform::WriteConsoleOutputA(OutputHandle, block, BlockSize(top, left, bottom, right), {0, 0}, &region);
}

void ClearScreen() {
    platform::HANDLE output = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    platform::CONSOLE_SCREEN_BUFFER_INFO info{};
    platform::GetConsoleScreenBufferInfo(output, &info);
    const std::uint32_t cells = static_cast<std::uint32_t>(info.dwSize.X) * static_cast<std::uint32_t>(info.dwSize.Y);
    std::uint32_t written = 0;
    platform::FillConsoleOutputCharacterA(output, ' ', cells, {0, 0}, &written);
    // Blanks take the current text attribute, so a colour set beforehand fills the whole buffer.
    platform::FillConsoleOutputAttribute(output, info.wAttributes, cells, {0, 0}, &written);
    platform::SetConsoleCursorPosition(output, {0, 0});
}

void SetTextColor(unsigned foreground, unsigned background) {
    // The background sits in the high four bits: 15 on 4 gives 0x4F. A foreground above 15 would
    // spill into the background.
    platform::SetConsoleTextAttribute(OutputHandle, static_cast<std::uint16_t>(background * 16 + foreground));
}

void PutText(int column, int row, const char* text, std::uint32_t count) {
    platform::SetConsoleCursorPosition(OutputHandle, {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)});
    std::uint32_t written = 0;
    // With a count of 0 only the cursor moves.
    if (count != 0) platform::WriteConsoleA(OutputHandle, text, count, &written);
}

void MoveCursor(int column, int row) {
    platform::SetConsoleCursorPosition(platform::GetStdHandle(platform::STD_OUTPUT_HANDLE),
                                       {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)});
}

void WriteStdText(const char* text) {
    std::uint32_t written = 0;
    platform::WriteFile(platform::GetStdHandle(platform::STD_OUTPUT_HANDLE), text,
                        static_cast<std::uint32_t>(std::strlen(text)), &written);
}

void ShowCursor() { SetCursorVisible(true); }
void HideCursor() { SetCursorVisible(false); }

std::uint16_t WaitKeyDown() {
    for (;;) {
        platform::INPUT_RECORD record{};
        std::uint32_t read = 0;
        if (!platform::ReadConsoleInputA(InputHandle, &record, 1, &read)) return platform::VK_ESCAPE;
        // Key releases and other events are dropped; a modifier such as Shift pressed alone still
        // counts as a key.
        if (read == 0 || record.EventType != platform::KEY_EVENT) continue;
        if (record.Event.KeyEvent.bKeyDown == 0) continue;
        return record.Event.KeyEvent.wVirtualKeyCode;
    }
}

}  // namespace quendle
