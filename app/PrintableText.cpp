#include "app/PrintableText.h"

#include "platform/Utf8.h"

#include <array>
#include <cstdint>

namespace quendle {

namespace {

constexpr char32_t Invalid = 0xFFFFFFFF;
constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// The code point at text[at] and the bytes it takes; Invalid and 1 for a byte that
// starts no well-formed sequence (overlong forms and surrogates included).
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length) {
    char32_t point = 0;
    length = platform::DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, &point);
    if (length != 0) return point;
    length = 1;
    return Invalid;
}

struct Range {
    char32_t First, Last;
};

// Shown as U+FFFD: C1 controls, the line and paragraph separators, and the marks that
// turn the direction of the text around it.
constexpr std::array<Range, 4> Unshowable{{{0x80, 0x9F}, {0x2028, 0x202E}, {0x2066, 0x2069}, {0x200E, 0x200F}}};

constexpr std::array<Range, 10> ZeroWidth{{
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200D},
    {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
}};

// East Asian wide and full-width, and the pictographs terminals show two columns wide.
constexpr std::array<Range, 19> Wide{{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
}};

template <std::size_t N>
bool In(const std::array<Range, N>& ranges, char32_t point) {
    for (const Range& range : ranges)
        if (point >= range.First && point <= range.Last) return true;
    return false;
}

std::size_t WidthOf(char32_t point) {
    if (In(ZeroWidth, point)) return 0;
    return In(Wide, point) ? 2 : 1;
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
        const char32_t point = Decode(text, at, length);
        if (point < 0x20 || point == 0x7F) {
            shown += '^';
            shown += static_cast<char>(point == 0x7F ? '?' : point + 0x40);
        } else if (point == Invalid || In(Unshowable, point)) {
            shown += Replacement;
        } else {
            shown.append(text.substr(at, length));
        }
    }
    return shown;
}

std::string EscapedBytes(std::string_view bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (std::size_t at = 0, length = 1; at < bytes.size(); at += length) {
        if (Decode(bytes, at, length) != Invalid) {
            escaped.append(bytes.substr(at, length));
            continue;
        }
        constexpr char Digits[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(bytes[at]);
        escaped += "\\x";
        escaped += Digits[byte >> 4];
        escaped += Digits[byte & 0x0F];
    }
    return escaped;
}

std::size_t DisplayWidth(std::string_view printable) {
    std::size_t width = 0;
    for (std::size_t at = 0, length = 1; at < printable.size(); at += length) {
        const char32_t point = Decode(printable, at, length);
        width += point == Invalid ? 1 : WidthOf(point);
    }
    return width;
}

namespace {

// The bytes of the longest start of the text that takes at most width columns; the
// columns they take in used.
std::size_t BytesWithin(std::string_view printable, std::size_t width, std::size_t& used) {
    std::size_t at = 0, length = 1;
    used = 0;
    for (; at < printable.size(); at += length) {
        const char32_t point = Decode(printable, at, length);
        const std::size_t next = point == Invalid ? 1 : WidthOf(point);
        if (used + next > width) break;
        used += next;
    }
    return at;
}

}  // namespace

std::string ClipToWidth(std::string_view printable, std::size_t width) {
    if (DisplayWidth(printable) <= width) return std::string(printable);
    constexpr std::string_view Ellipsis = "...";
    const std::size_t room = width < Ellipsis.size() ? 0 : width - Ellipsis.size();
    std::size_t used = 0;
    const std::size_t at = BytesWithin(printable, room, used);
    return std::string(printable.substr(0, at)) + std::string(Ellipsis.substr(0, width - used));
}

std::string PadRight(std::string_view printable, std::size_t width) {
    const std::string clipped = ClipToWidth(printable, width);
    return clipped + std::string(width - DisplayWidth(clipped), ' ');
}

std::string PadLeft(std::string_view printable, std::size_t width) {
    const std::string clipped = ClipToWidth(printable, width);
    return std::string(width - DisplayWidth(clipped), ' ') + clipped;
}

namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The bytes of the longest start of the text that takes at most width columns; at least
// its first character, so that a line always moves on.
std::size_t FittingBytes(std::string_view printable, std::size_t width) {
    std::size_t used = 0, at = BytesWithin(printable, width, used);
    if (at == 0 && !printable.empty()) Decode(printable, 0, at);
    return at;
}

}  // namespace

std::vector<std::string> WrapToWidth(std::string_view printable, std::size_t width, std::size_t lines) {
    std::vector<std::string> wrapped;
    for (std::string_view rest = Trimmed(printable); !rest.empty() && wrapped.size() < lines;) {
        if (DisplayWidth(rest) <= width) {
            wrapped.emplace_back(rest);
            break;
        }
        if (wrapped.size() + 1 == lines) {
            // Cut where the text has room for the dots, without the blanks before them.
            constexpr std::size_t Dots = 3;
            wrapped.push_back(width <= Dots ? ClipToWidth(rest, width)
                                            : std::string(Trimmed(rest.substr(0, FittingBytes(rest, width - Dots)))) + "...");
            break;
        }
        const std::size_t fit = FittingBytes(rest, width);
        std::size_t cut = fit < rest.size() && rest[fit] == ' ' ? fit : rest.rfind(' ', fit);
        if (cut == std::string_view::npos || cut == 0) cut = fit;
        wrapped.push_back(ClipToWidth(Trimmed(rest.substr(0, cut)), width));
        rest = Trimmed(rest.substr(cut));
    }
    return wrapped;
}

}  // namespace quendle
