#include "platform/virtual/MemoryConsole.h"

#include "platform/virtual/ConsoleCalls.h"

namespace platform::memory {

namespace {

// Handles of their own, so that no real handle is ever taken for the memory console.
int InputTag = 0, OutputTag = 0;

bool Started = false;

VirtualConsole& Console() {
    static VirtualConsole console;
    return console;
}

const VirtualConsoleCalls Calls{Console, &InputTag, &OutputTag};

}  // namespace

void Start() { Started = true; }
bool Active() { return Started; }

HANDLE GetStdHandle(std::int32_t which) { return Calls.GetStdHandle(which); }
bool SetConsoleTitleA(const char* title) { return Calls.SetConsoleTitleA(title); }
bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) { return Calls.GetConsoleCursorInfo(output, info); }
bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    return Calls.SetConsoleCursorInfo(output, info);
}
bool SetConsoleScreenBufferSize(HANDLE output, COORD size) { return Calls.SetConsoleScreenBufferSize(output, size); }
bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    return Calls.GetConsoleScreenBufferInfo(output, info);
}
bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) {
    return Calls.SetConsoleWindowInfo(output, absolute, window);
}
bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region) {
    return Calls.WriteConsoleOutputA(output, image, imageSize, imageOrigin, region);
}
bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region) {
    return Calls.ReadConsoleOutputA(output, image, imageSize, imageOrigin, region);
}
bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written) {
    return Calls.FillConsoleOutputCharacterA(output, character, length, start, written);
}
bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                std::uint32_t* written) {
    return Calls.FillConsoleOutputAttribute(output, attribute, length, start, written);
}
bool SetConsoleCursorPosition(HANDLE output, COORD position) { return Calls.SetConsoleCursorPosition(output, position); }
bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) {
    return Calls.SetConsoleTextAttribute(output, attribute);
}
bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) {
    return Calls.WriteConsoleA(output, text, count, written);
}

bool ReadConsoleInputA(HANDLE, INPUT_RECORD*, std::uint32_t, std::uint32_t* read) {
    if (read) *read = 0;
    return false;
}

}  // namespace platform::memory
