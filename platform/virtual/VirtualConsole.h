// An in-memory console screen buffer with the semantics of the Windows console that the
// system relies on. The test double and the Linux terminal front end both keep the
// screen here, so tests see exactly what the user sees.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

class VirtualConsole {
public:
    static constexpr COORD InitialBufferSize{80, 25};
    static constexpr std::uint16_t InitialAttribute = 0x07;
    static constexpr std::uint32_t InitialCursorSize = 25;

    // display: the largest window the "screen" can show (a terminal's size, say).
    explicit VirtualConsole(COORD display = {90, 40});

    void Reset(COORD display);

    // The calls of the console interface, with its rules for failure.
    bool SetScreenBufferSize(COORD size);
    void GetScreenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO* info) const;
    bool SetWindowInfo(bool absolute, const SMALL_RECT& window);
    bool WriteOutput(const CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region);
    bool ReadOutput(CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region) const;
    bool FillCharacter(char character, std::uint32_t length, COORD start, std::uint32_t* written);
    bool FillAttribute(std::uint16_t attribute, std::uint32_t length, COORD start,
                       std::uint32_t* written);
    bool SetCursorPosition(COORD position);
    void SetTextAttribute(std::uint16_t attribute) { attribute_ = attribute; }
    // Text at the cursor with the console's output processing.
    void WriteText(const void* text, std::uint32_t count);
    void GetCursorInfo(CONSOLE_CURSOR_INFO* info) const { *info = cursorInfo_; }
    bool SetCursorInfo(const CONSOLE_CURSOR_INFO& info);
    void SetTitle(const char* title) { title_ = title; }

    void PushInput(const INPUT_RECORD& record) { input_.push_back(record); }
    bool PopInput(INPUT_RECORD* record);
    std::size_t PendingInput() const { return input_.size(); }

    // What a front end or a test looks at.
    COORD BufferSize() const { return size_; }
    COORD Display() const { return display_; }
    const SMALL_RECT& Window() const { return window_; }
    const CHAR_INFO& Cell(int column, int row) const { return cells_[Index(column, row)]; }
    COORD CursorPosition() const { return cursor_; }
    bool CursorVisible() const { return cursorInfo_.bVisible != 0; }
    std::uint32_t CursorSize() const { return cursorInfo_.dwSize; }
    std::uint16_t TextAttribute() const { return attribute_; }
    const std::string& Title() const { return title_; }
    // Counts every change of cells, cursor or title, so a front end knows when to redraw.
    std::uint64_t Changes() const { return changes_; }
    // The display grew or shrank (a terminal resize).
    void SetDisplay(COORD display);

private:
    std::size_t Index(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(size_.X) +
               static_cast<std::size_t>(column);
    }
    bool Inside(COORD c) const { return c.X >= 0 && c.Y >= 0 && c.X < size_.X && c.Y < size_.Y; }
    void NewLine();
    void Touch() { ++changes_; }

    COORD display_{};
    COORD size_{};
    std::vector<CHAR_INFO> cells_;
    SMALL_RECT window_{};
    COORD cursor_{};
    CONSOLE_CURSOR_INFO cursorInfo_{};
    std::uint16_t attribute_ = InitialAttribute;
    std::string title_;
    std::deque<INPUT_RECORD> input_;
    std::uint64_t changes_ = 0;
};

// A key event as a console queues it.
INPUT_RECORD KeyRecord(std::uint16_t virtualKey, bool down = true, char16_t character = 0);

}  // namespace platform
