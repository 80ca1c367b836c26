/*
 * Puts Windows-style console calls in front of a virtual console. Each call that takes a handle
 * tests it with IsOutput, and its required pointers for null, before it passes the work to the
 * object that Console() gives; a refused call returns false and leaves the console as it was. The
 * results of the console's own checks, such as on sizes and positions, are handed back unchanged.
 * The methods can be const because they change the console, not this object.
 */
#include "platform/virtual/ConsoleCalls.h"

namespace platform {

// Any other selector, the error stream included, gets INVALID_HANDLE_VALUE.
HANDLE VirtualConsoleCalls::GetStdHandle(std::int32_t which) const {
    if (which == STD_INPUT_HANDLE) return input_;
    if (which == STD_OUTPUT_HANDLE) return output_;
    return INVALID_HANDLE_VALUE;
}

bool VirtualConsoleCalls::SetConsoleTitleA(const char* title) const {
    if (title == nullptr) return false;
    Console().SetTitle(title);
    return true;
}

bool VirtualConsoleCalls::GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) const {
    if (!IsOutput(output) || info == nullptr) return false;
    Console().GetCursorInfo(info);
    return true;
}

bool VirtualConsoleCalls::SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) const {
    // The null test must stand before the call, which dereferences info.
    return IsOutput(output) && info != nullptr && Console().SetCursorInfo(*info);
}

bool VirtualConsoleCalls::SetConsoleScreenBufferSize(HANDLE output, COORD size) const {
    return IsOutput(output) && Console().SetScreenBufferSize(size);
}

bool VirtualConsoleCalls::GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) const {
    if (!IsOutput(output) || info == nullptr) return false;
    Console().GetScreenBufferInfo(info);
    return true;
}

bool VirtualConsoleCalls::SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) const {
    return IsOutput(output) && window != nullptr && Console().SetWindowInfo(absolute, *window);
}

bool VirtualConsoleCalls::WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize,
                                              COORD imageOrigin, SMALL_RECT* region) const {
    return IsOutput(output) && image != nullptr && region != nullptr &&
           Console().WriteOutput(image, imageSize, imageOrigin, region);
}

bool VirtualConsoleCalls::ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                                             SMALL_RECT* region) const {
    return IsOutput(output) && image != nullptr && region != nullptr &&
           Console().ReadOutput(image, imageSize, imageOrigin, region);
}

bool VirtualConsoleCalls::FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length,
                                                      COORD start, std::uint32_t* written) const {
    // The pointer written is passed on without a null test, unlike the pointers the other calls
    // need.
    return IsOutput(output) && Console().FillCharacter(character, length, start, written);
}

bool VirtualConsoleCalls::FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length,
                                                     COORD start, std::uint32_t* written) const {
    return IsOutput(output) && Console().FillAttribute(attribute, length, start, written);
}

bool VirtualConsoleCalls::SetConsoleCursorPosition(HANDLE output, COORD position) const {
    return IsOutput(output) && Console().SetCursorPosition(position);
}

bool VirtualConsoleCalls::SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) const {
    if (!IsOutput(output)) return false;
    Console().SetTextAttribute(attribute);
    return true;
}

bool VirtualConsoleCalls::WriteConsoleA(HANDLE output, const void* text, std::uint32_t count,
                                        std::uint32_t* written) const {
    // Cleared first, so that a refused call reports zero characters instead of an old value.
    if (written) *written = 0;
    // A null text is accepted with a count of zero: writing nothing succeeds.
    if (!IsOutput(output) || (text == nullptr && count != 0)) return false;
    Console().WriteText(text, count);
    if (written) *written = count;
    return true;
}

}  // namespace platform
