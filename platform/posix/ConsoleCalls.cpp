// The console calls over the process's virtual console. Each call that changes what the
// screen shows draws the change at once: the pass writes its results one by one.
#include <unistd.h>

#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/Handles.h"
#include "platform/posix/Terminal.h"
#include "platform/virtual/ConsoleCalls.h"

namespace platform {

using posix::Console;
using posix::ConsoleInputHandle;
using posix::ConsoleOutputHandle;

namespace {
const VirtualConsoleCalls Calls{Console, ConsoleInputHandle, ConsoleOutputHandle};

bool IsOutput(HANDLE handle) { return Calls.IsOutput(handle); }

// Draws when the call succeeded; the front end itself skips a call that changed nothing.
bool Presented(bool succeeded) {
    if (succeeded) posix::Present();
    return succeeded;
}

INPUT_RECORD RecordOf(const posix::TerminalKey& key) {
    if (key.Resize) {
        INPUT_RECORD record{};
        record.EventType = WINDOW_BUFFER_SIZE_EVENT;
        const COORD size = Console().BufferSize();
        std::memcpy(record.Event.Raw, &size, sizeof size);
        return record;
    }
    const char16_t character = key.Character <= 0xFFFF ? static_cast<char16_t>(key.Character) : u'\0';
    return KeyRecord(key.VirtualKey, true, character);
}
}  // namespace

// The process always has its console: the terminal it was started in.
bool AllocConsole() { return false; }

HANDLE GetStdHandle(std::int32_t which) { return Calls.GetStdHandle(which); }

bool SetConsoleTitleA(const char* title) { return Presented(Calls.SetConsoleTitleA(title)); }

bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) { return Calls.GetConsoleCursorInfo(output, info); }

bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    return Presented(Calls.SetConsoleCursorInfo(output, info));
}

bool SetConsoleScreenBufferSize(HANDLE output, COORD size) {
    return Presented(Calls.SetConsoleScreenBufferSize(output, size));
}

bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    return Calls.GetConsoleScreenBufferInfo(output, info);
}

bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) {
    return Presented(Calls.SetConsoleWindowInfo(output, absolute, window));
}

bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region) {
    return Presented(Calls.WriteConsoleOutputA(output, image, imageSize, imageOrigin, region));
}

bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                        SMALL_RECT* region) {
    return Calls.ReadConsoleOutputA(output, image, imageSize, imageOrigin, region);
}

bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written) {
    return Presented(Calls.FillConsoleOutputCharacterA(output, character, length, start, written));
}

bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                std::uint32_t* written) {
    return Presented(Calls.FillConsoleOutputAttribute(output, attribute, length, start, written));
}

bool SetConsoleCursorPosition(HANDLE output, COORD position) {
    return Presented(Calls.SetConsoleCursorPosition(output, position));
}

bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) {
    return Calls.SetConsoleTextAttribute(output, attribute);
}

bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) {
    if (!Calls.WriteConsoleA(output, text, count, written)) return false;
    posix::Present();
    return true;
}

bool ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, std::uint32_t length, std::uint32_t* read) {
    if (read) *read = 0;
    if (input != ConsoleInputHandle || records == nullptr || length == 0) return false;
    VirtualConsole& console = Console();
    // Whatever was written before the wait is on the screen while the user decides.
    posix::Present();
    while (console.PendingInput() == 0) {
        posix::TerminalKey key{};
        if (!posix::ReadTerminalKey(&key)) return false;
        console.PushInput(RecordOf(key));
    }
    std::uint32_t n = 0;
    while (n < length && console.PopInput(&records[n])) ++n;
    if (read) *read = n;
    return true;
}

// Standard output is a console where it is a terminal, and a terminal takes escape
// sequences as they come.
bool GetConsoleMode(HANDLE console, std::uint32_t* mode) {
    if (!IsOutput(console) || mode == nullptr || ::isatty(STDOUT_FILENO) != 1) return false;
    *mode = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    return true;
}

}  // namespace platform
