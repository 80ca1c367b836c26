// The user's locale as the locale calls of the Linux layer read it.
#pragma once

#include <cstddef>

namespace platform::posix {

// Converts zero-terminated text from a codeset (as nl_langinfo names it) into UTF-8 with
// its zero. False when the codeset is unknown, the text is not in it, or out is too small.
bool ConvertToUtf8(const char* text, const char* codeset, char* out, std::size_t size);

// The thousands separator of a locale's LC_NUMERIC ("" names the user's), in UTF-8 with
// its zero. Returns the bytes written with the zero, or 0 when the locale has none, does
// not exist or the separator does not fit.
int ThousandsSeparatorOf(const char* localeName, char* out, int size);

}  // namespace platform::posix
