// The console of the interactive screen on Windows: buffer, window, cursor, title, input.
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

using win32::Real;
using win32::Report;

bool AllocConsole() { return !memory::Active() && ::AllocConsole() != 0; }

HANDLE GetStdHandle(std::int32_t nStdHandle) {
    if (memory::Active()) return memory::GetStdHandle(nStdHandle);
    return ::GetStdHandle(static_cast<DWORD>(nStdHandle));
}

bool SetConsoleTitleA(const char* title) {
    if (memory::Active()) return memory::SetConsoleTitleA(title);
    return ::SetConsoleTitleA(title) != 0;
}

bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) {
    if (memory::Active()) return memory::GetConsoleCursorInfo(output, info);
    return ::GetConsoleCursorInfo(output, reinterpret_cast<::CONSOLE_CURSOR_INFO*>(info)) != 0;
}

bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    if (memory::Active()) return memory::SetConsoleCursorInfo(output, info);
    return ::SetConsoleCursorInfo(output, reinterpret_cast<const ::CONSOLE_CURSOR_INFO*>(info)) != 0;
}

bool SetConsoleScreenBufferSize(HANDLE output, COORD size) {
    if (memory::Active()) return memory::SetConsoleScreenBufferSize(output, size);
    return ::SetConsoleScreenBufferSize(output, Real(size)) != 0;
}

bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (memory::Active()) return memory::GetConsoleScreenBufferInfo(output, info);
    return ::GetConsoleScreenBufferInfo(output, reinterpret_cast<::CONSOLE_SCREEN_BUFFER_INFO*>(info)) != 0;
}

bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) {
    if (memory::Active()) return memory::SetConsoleWindowInfo(output, absolute, window);
    return ::SetConsoleWindowInfo(output, absolute ? TRUE : FALSE, reinterpret_cast<const ::SMALL_RECT*>(window)) != 0;
}

bool SetConsoleCursorPosition(HANDLE output, COORD position) {
    if (memory::Active()) return memory::SetConsoleCursorPosition(output, position);
    return ::SetConsoleCursorPosition(output, Real(position)) != 0;
}

bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) {
    if (memory::Active()) return memory::SetConsoleTextAttribute(output, attribute);
    return ::SetConsoleTextAttribute(output, attribute) != 0;
}

bool ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, std::uint32_t length, std::uint32_t* read) {
    if (memory::Active()) return memory::ReadConsoleInputA(input, records, length, read);
    DWORD done = 0;
    const bool ok = ::ReadConsoleInputA(input, reinterpret_cast<::INPUT_RECORD*>(records), length, &done) != 0;
    Report(read, done);
    return ok;
}

// The in-memory console of batch mode is nobody's terminal.
bool GetConsoleMode(HANDLE console, std::uint32_t* mode) {
    DWORD value = 0;
    if (memory::Active() || mode == nullptr || ::GetConsoleMode(console, &value) == 0) return false;
    *mode = value;
    return true;
}

}  // namespace platform
