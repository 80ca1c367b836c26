// The console calls over an in-memory console of the process's own, for a platform that
// runs the pass without a real console (batch mode on Windows): the same records and
// the same rules for failure as the real calls, on handles of its own.
#pragma once

#include "platform/Types.h"

namespace platform::memory {

// From now on the calls below are the process's console; nothing of a real one is used.
void Start();
bool Active();

HANDLE GetStdHandle(std::int32_t nStdHandle);
bool SetConsoleTitleA(const char* title);
bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info);
bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info);
bool SetConsoleScreenBufferSize(HANDLE output, COORD size);
bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info);
bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window);
bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region);
bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region);
bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written);
bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                std::uint32_t* written);
bool SetConsoleCursorPosition(HANDLE output, COORD position);
bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute);
// Standard output is the console too: text goes to the screen at the cursor.
bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written);
// There is nobody to type: input has ended.
bool ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, std::uint32_t length, std::uint32_t* read);

}  // namespace platform::memory
