// Text as the Linux dialogs and message boxes draw it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::posix {

// C0 and C1 controls and DEL: never drawn as they are.
bool IsControlCharacter(char32_t c);

// Decodes bytes (UTF-8 where they are valid) into characters that are safe to draw: a
// control character or a byte that is not valid UTF-8 becomes `replacement`.
std::u32string DisplayText(const char* bytes, std::size_t count, char32_t replacement = U'\xFFFD');

// Breaks a paragraph into lines of at most `width` columns, at spaces where it can and
// inside a word where it must. `columns` gives each character's width.
std::vector<std::u32string> WrapText(const std::u32string& text, int width,
                                     int (*columns)(char32_t));

// Appends the UTF-8 form of one character.
void AppendUtf8(std::string* out, char32_t character);

}  // namespace platform::posix
