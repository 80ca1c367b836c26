// The console calls on a virtual console, with the real calls' rules for handles and
// failure: what the Linux layer (which draws each change) and the in-memory console of
// batch mode both are. Input is each layer's own.
#pragma once

#include "platform/Types.h"
#include "platform/virtual/VirtualConsole.h"

namespace platform {

class VirtualConsoleCalls {
public:
    VirtualConsoleCalls(VirtualConsole& (*console)(), HANDLE input, HANDLE output)
        : console_(console), input_(input), output_(output) {}

    HANDLE GetStdHandle(std::int32_t which) const;
    bool SetConsoleTitleA(const char* title) const;
    bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) const;
    bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) const;
    bool SetConsoleScreenBufferSize(HANDLE output, COORD size) const;
    bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) const;
    bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) const;
    bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                             SMALL_RECT* region) const;
    bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                            SMALL_RECT* region) const;
    bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                     std::uint32_t* written) const;
    bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                    std::uint32_t* written) const;
    bool SetConsoleCursorPosition(HANDLE output, COORD position) const;
    bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) const;
    bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) const;

    bool IsInput(HANDLE handle) const { return handle == input_; }
    bool IsOutput(HANDLE handle) const { return handle == output_; }
    VirtualConsole& Console() const { return console_(); }

private:
    VirtualConsole& (*console_)();
    HANDLE input_;
    HANDLE output_;
};

}  // namespace platform
