#include "platform/virtual/MemoryConsole.h"

#include "platform/virtual/VirtualConsole.h"

namespace platform::memory {

namespace {

// Handles of their own, so that no real handle is ever taken for the memory console.
int InputTag = 0, OutputTag = 0;
const HANDLE InputHandle = &InputTag;
const HANDLE OutputHandle = &OutputTag;

bool Started = false;

VirtualConsole& Console() {
    static VirtualConsole console;
    return console;
}

bool IsOutput(HANDLE handle) { return handle == OutputHandle; }

}  // namespace

void Start() { Started = true; }
bool Active() { return Started; }

HANDLE GetStdHandle(std::int32_t which) {
    if (which == STD_INPUT_HANDLE) return InputHandle;
    if (which == STD_OUTPUT_HANDLE) return OutputHandle;
    return INVALID_HANDLE_VALUE;
}

bool SetConsoleTitleA(const char* title) {
    if (title == nullptr) return false;
    Console().SetTitle(title);
    return true;
}

bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) {
    if (!IsOutput(output) || info == nullptr) return false;
    Console().GetCursorInfo(info);
    return true;
}

bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    return IsOutput(output) && info != nullptr && Console().SetCursorInfo(*info);
}

bool SetConsoleScreenBufferSize(HANDLE output, COORD size) {
    return IsOutput(output) && Console().SetScreenBufferSize(size);
}

bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (!IsOutput(output) || info == nullptr) return false;
    Console().GetScreenBufferInfo(info);
    return true;
}

bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) {
    return IsOutput(output) && window != nullptr && Console().SetWindowInfo(absolute, *window);
}

bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region) {
    return IsOutput(output) && image != nullptr && region != nullptr &&
           Console().WriteOutput(image, imageSize, imageOrigin, region);
}

bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region) {
    return IsOutput(output) && image != nullptr && region != nullptr &&
           Console().ReadOutput(image, imageSize, imageOrigin, region);
}

bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written) {
    return IsOutput(output) && Console().FillCharacter(character, length, start, written);
}

bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                std::uint32_t* written) {
    return IsOutput(output) && Console().FillAttribute(attribute, length, start, written);
}

bool SetConsoleCursorPosition(HANDLE output, COORD position) {
    return IsOutput(output) && Console().SetCursorPosition(position);
}

bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) {
    if (!IsOutput(output)) return false;
    Console().SetTextAttribute(attribute);
    return true;
}

bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) {
    if (written) *written = 0;
    if (!IsOutput(output) || (text == nullptr && count != 0)) return false;
    Console().WriteText(text, count);
    if (written) *written = count;
    return true;
}

bool ReadConsoleInputA(HANDLE, INPUT_RECORD*, std::uint32_t, std::uint32_t* read) {
    if (read) *read = 0;
    return false;
}

}  // namespace platform::memory
