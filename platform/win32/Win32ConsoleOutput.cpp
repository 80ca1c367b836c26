// Cells and text into and out of the console on Windows. The logic's characters are code
// page 437; the console gets and gives them in UTF-16, so that they show and read back the
// same whatever code page the console uses (932 and 936 would read the bytes as their
// own, 65001 not at all).
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

using win32::Cp437OfWide;
using win32::Cp437Wide;
using win32::Real;
using win32::Report;

namespace {

// 64 KB of cells, the most one call of older consoles takes; the screen is 3600.
constexpr std::size_t MaxCells = 16384;
::CHAR_INFO WideCells[MaxCells];

// The cells of an image of that size, or 0 where it is empty or more than one call takes.
std::size_t ImageCells(COORD imageSize) {
    if (imageSize.X <= 0 || imageSize.Y <= 0) return 0;
    const std::size_t cells = static_cast<std::size_t>(imageSize.X) * static_cast<std::size_t>(imageSize.Y);
    return cells <= MaxCells ? cells : 0;
}

bool TooLarge() {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

}  // namespace

bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region) {
    if (memory::Active()) return memory::Calls().WriteConsoleOutputA(output, image, imageSize, imageOrigin, region);
    const std::size_t cells = ImageCells(imageSize);
    if (cells == 0 || image == nullptr) return TooLarge();
    for (std::size_t i = 0; i < cells; ++i) {
        WideCells[i].Char.UnicodeChar = Cp437Wide(static_cast<unsigned char>(image[i].Char & 0xFF));
        WideCells[i].Attributes = image[i].Attributes;
    }
    return ::WriteConsoleOutputW(output, WideCells, Real(imageSize), Real(imageOrigin),
                                 reinterpret_cast<::SMALL_RECT*>(region)) != 0;
}

bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region) {
    if (memory::Active()) return memory::Calls().ReadConsoleOutputA(output, image, imageSize, imageOrigin, region);
    const std::size_t cells = ImageCells(imageSize);
    if (cells == 0 || image == nullptr || region == nullptr) return TooLarge();
    if (::ReadConsoleOutputW(output, WideCells, Real(imageSize), Real(imageOrigin),
                             reinterpret_cast<::SMALL_RECT*>(region)) == 0)
        return false;
    // Only the cells the console filled in: the region now says which; the rest of the
    // caller's image stays as it was.
    const int columns = region->Right - region->Left + 1;
    const int rows = region->Bottom - region->Top + 1;
    for (int r = 0; r < rows && imageOrigin.Y + r < imageSize.Y; ++r) {
        for (int c = 0; c < columns && imageOrigin.X + c < imageSize.X; ++c) {
            const std::size_t at = static_cast<std::size_t>(imageOrigin.Y + r) * static_cast<std::size_t>(imageSize.X) +
                                   static_cast<std::size_t>(imageOrigin.X + c);
            image[at].Char = static_cast<std::uint16_t>(static_cast<unsigned char>(Cp437OfWide(WideCells[at].Char.UnicodeChar)));
            image[at].Attributes = WideCells[at].Attributes;
        }
    }
    return true;
}

bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written) {
    if (memory::Active()) return memory::Calls().FillConsoleOutputCharacterA(output, character, length, start, written);
    DWORD count = 0;
    const bool ok = ::FillConsoleOutputCharacterW(output, Cp437Wide(static_cast<unsigned char>(character)), length,
                                                  Real(start), &count) != 0;
    Report(written, count);
    return ok;
}

bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                std::uint32_t* written) {
    if (memory::Active()) return memory::Calls().FillConsoleOutputAttribute(output, attribute, length, start, written);
    DWORD count = 0;
    const bool ok = ::FillConsoleOutputAttribute(output, attribute, length, Real(start), &count) != 0;
    Report(written, count);
    return ok;
}

// One code is one character: the count written is the same in both forms. The control
// codes stay controls (the line break of the OS line, a tab): the console acts on them
// as the ANSI call would.
bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) {
    if (memory::Active()) return memory::Calls().WriteConsoleA(output, text, count, written);
    Report(written, 0);
    if (text == nullptr && count != 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto* codes = static_cast<const unsigned char*>(text);
    wchar_t wide[1024];
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t piece = count - done < 1024 ? count - done : 1024;
        for (std::uint32_t i = 0; i < piece; ++i) {
            const unsigned char code = codes[done + i];
            wide[i] = code < 0x20 ? static_cast<wchar_t>(code) : Cp437Wide(code);
        }
        DWORD taken = 0;
        if (::WriteConsoleW(output, wide, piece, &taken, nullptr) == 0) break;
        done += taken;
        Report(written, done);
        if (taken < piece) break;
    }
    return done == count;
}

}  // namespace platform
