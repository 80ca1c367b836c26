// The console of the interactive screen on Windows: buffer, window, cursor, title, input.
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

using win32::Real;
using win32::Report;

namespace {

// The screen is drawn on a buffer of the program's own: the user's stays as it was (size,
// window, contents, cursor, attribute) and is simply shown again at the end.
struct Handover {
    ::HANDLE UserOutput = nullptr;  // the buffer the console showed when the program came
    ::HANDLE OwnOutput = nullptr;
    ::HANDLE Input = nullptr;
    DWORD UserInputMode = 0;
    bool InputModeChanged = false;
    wchar_t UserTitle[1024]{};
    bool TitleKept = false;
    volatile bool Held = false;
};

Handover Console;
volatile LONG HandoverBusy = 0;

// A lock that needs no setting up: the control handler may come before anything else ran.
void LockHandover() {
    while (::InterlockedExchange(&HandoverBusy, 1) != 0) ::Sleep(1);
}
void UnlockHandover() { ::InterlockedExchange(&HandoverBusy, 0); }

void TakeConsole() {
    if (Console.OwnOutput != nullptr) return;
    // The active buffer, whatever standard output was redirected to.
    const ::HANDLE user = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (user == INVALID_HANDLE_VALUE) return;
    const ::HANDLE own = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                     nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (own == INVALID_HANDLE_VALUE) {
        ::CloseHandle(user);
        return;
    }
    LockHandover();
    ::SetLastError(NO_ERROR);
    Console.TitleKept = ::GetConsoleTitleW(Console.UserTitle, sizeof Console.UserTitle / sizeof(wchar_t)) != 0 ||
                        ::GetLastError() == NO_ERROR;
    // Ctrl+C comes as a control event only while input is processed; the keys read are the
    // same either way.
    Console.Input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(Console.Input, &mode) && (mode & ENABLE_PROCESSED_INPUT) == 0 &&
        ::SetConsoleMode(Console.Input, mode | ENABLE_PROCESSED_INPUT)) {
        Console.UserInputMode = mode;
        Console.InputModeChanged = true;
    }
    if (::SetConsoleActiveScreenBuffer(own)) {
        Console.UserOutput = user;
        Console.OwnOutput = own;
        Console.Held = true;
    } else {
        ::CloseHandle(own);
        ::CloseHandle(user);
    }
    UnlockHandover();
    win32::StartWayOutWatchdog();
    win32::HandleConsoleControl();
}

}  // namespace

namespace win32 {

void HandBackConsole() {
    LockHandover();
    if (Console.Held) {
        Console.Held = false;
        ::SetConsoleActiveScreenBuffer(Console.UserOutput);
        if (Console.TitleKept) ::SetConsoleTitleW(Console.UserTitle);
        if (Console.InputModeChanged) ::SetConsoleMode(Console.Input, Console.UserInputMode);
    }
    UnlockHandover();
}

}  // namespace win32

// Whether a new console was made; the screen buffer is taken either way.
bool AllocConsole() {
    if (memory::Active()) return false;
    const bool made = ::AllocConsole() != 0;
    TakeConsole();
    return made;
}

HANDLE GetStdHandle(std::int32_t nStdHandle) {
    if (memory::Active()) return memory::Calls().GetStdHandle(nStdHandle);
    if (static_cast<DWORD>(nStdHandle) == STD_OUTPUT_HANDLE && Console.Held) return Console.OwnOutput;
    return ::GetStdHandle(static_cast<DWORD>(nStdHandle));
}

bool SetConsoleTitleA(const char* title) {
    if (memory::Active()) return memory::Calls().SetConsoleTitleA(title);
    return ::SetConsoleTitleA(title) != 0;
}

bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) {
    if (memory::Active()) return memory::Calls().GetConsoleCursorInfo(output, info);
    return ::GetConsoleCursorInfo(output, reinterpret_cast<::CONSOLE_CURSOR_INFO*>(info)) != 0;
}

bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    if (memory::Active()) return memory::Calls().SetConsoleCursorInfo(output, info);
    return ::SetConsoleCursorInfo(output, reinterpret_cast<const ::CONSOLE_CURSOR_INFO*>(info)) != 0;
}

bool SetConsoleScreenBufferSize(HANDLE output, COORD size) {
    if (memory::Active()) return memory::Calls().SetConsoleScreenBufferSize(output, size);
    return ::SetConsoleScreenBufferSize(output, Real(size)) != 0;
}

bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (memory::Active()) return memory::Calls().GetConsoleScreenBufferInfo(output, info);
    return ::GetConsoleScreenBufferInfo(output, reinterpret_cast<::CONSOLE_SCREEN_BUFFER_INFO*>(info)) != 0;
}

bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) {
    if (memory::Active()) return memory::Calls().SetConsoleWindowInfo(output, absolute, window);
    return ::SetConsoleWindowInfo(output, absolute ? TRUE : FALSE, reinterpret_cast<const ::SMALL_RECT*>(window)) != 0;
}

bool SetConsoleCursorPosition(HANDLE output, COORD position) {
    if (memory::Active()) return memory::Calls().SetConsoleCursorPosition(output, position);
    return ::SetConsoleCursorPosition(output, Real(position)) != 0;
}

bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) {
    if (memory::Active()) return memory::Calls().SetConsoleTextAttribute(output, attribute);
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
