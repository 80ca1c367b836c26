// Cells and text into and out of the console on Windows.
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

using win32::Real;
using win32::Report;

bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region) {
    if (memory::Active()) return memory::WriteConsoleOutputA(output, image, imageSize, imageOrigin, region);
    return ::WriteConsoleOutputA(output, reinterpret_cast<const ::CHAR_INFO*>(image), Real(imageSize),
                                 Real(imageOrigin), reinterpret_cast<::SMALL_RECT*>(region)) != 0;
}

bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region) {
    if (memory::Active()) return memory::ReadConsoleOutputA(output, image, imageSize, imageOrigin, region);
    return ::ReadConsoleOutputA(output, reinterpret_cast<::CHAR_INFO*>(image), Real(imageSize), Real(imageOrigin),
                                reinterpret_cast<::SMALL_RECT*>(region)) != 0;
}

bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written) {
    if (memory::Active()) return memory::FillConsoleOutputCharacterA(output, character, length, start, written);
    DWORD count = 0;
    const bool ok = ::FillConsoleOutputCharacterA(output, character, length, Real(start), &count) != 0;
    Report(written, count);
    return ok;
}

bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                std::uint32_t* written) {
    if (memory::Active()) return memory::FillConsoleOutputAttribute(output, attribute, length, start, written);
    DWORD count = 0;
    const bool ok = ::FillConsoleOutputAttribute(output, attribute, length, Real(start), &count) != 0;
    Report(written, count);
    return ok;
}

bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) {
    if (memory::Active()) return memory::WriteConsoleA(output, text, count, written);
    DWORD done = 0;
    const bool ok = ::WriteConsoleA(output, text, count, &done, nullptr) != 0;
    Report(written, done);
    return ok;
}

}  // namespace platform
