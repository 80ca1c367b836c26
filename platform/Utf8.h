// UTF-8, the text of names, titles and the terminal: the one decoder and encoder that every
// layer and the logic use.
#pragma once

#include <cstddef>

namespace platform {

// The character of the well-formed UTF-8 sequence at bytes[0..count) and its length in
// bytes; 0 where none starts there: a stray or cut sequence, an overlong form, a surrogate
// or a value past U+10FFFF.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t count, char32_t* character);

// How many bytes at bytes[0..count) begin a well-formed sequence without being a whole one
// yet: 1 to 3 (a sequence cut short, by the end or by a byte that cannot follow); 0 where
// bytes[0] begins none. Where it equals count, the rest may still come.
std::size_t Utf8StartLength(const unsigned char* bytes, std::size_t count);

// The UTF-8 form of one character (at most U+10FFFF) into out, which has room for 4 bytes;
// its length.
std::size_t EncodeUtf8(char32_t character, char* out);

}  // namespace platform
