/*
 * Turns UTF-8 bytes into characters and back, with no state kept between calls. A reader decodes
 * at its position and moves on by the returned length; on 0 it can ask whether the bytes there are
 * just the start of a sequence. Both reading functions accept the same sequences: one tests the
 * finished value, the other narrows the second byte, since it may have no finished value to test.
 */
#include "platform/Utf8.h"

namespace platform {

std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t count, char32_t* character) {
    if (count == 0) return 0;
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    if (lead < 0x80) {
        *character = lead;
        return 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (count < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // The bit patterns alone let these through: E0 80 80 gives 0, below the least of 0x800, and ED
    // A0 80 gives the surrogate 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
    *character = value;
    return length;
}

std::size_t Utf8StartLength(const unsigned char* bytes, std::size_t count) {
    if (count == 0) return 0;
    const unsigned char lead = bytes[0];
    // The second byte's range is what keeps out overlong forms, surrogates and values past
    // U+10FFFF; every later byte is a plain continuation.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    // The lead byte counts as taken, so E2 82 41 stops at 41 and gives 2.
    std::size_t taken = 1;
    for (; taken < length && taken < count; ++taken) {
        const unsigned char b = bytes[taken];
        if (taken == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) break;
    }
    // A whole sequence gives 0 as well, so 0 alone does not mean malformed bytes.
    return taken < length ? taken : 0;
}

std::size_t EncodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace platform
