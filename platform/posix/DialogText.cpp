/*
 * Turns raw bytes into characters fit for a terminal box and splits such text into lines by column
 * width. DisplayText decodes and replaces what must not be drawn, while WrapText works on decoded
 * characters and measures them through the caller's function. Nothing is kept between calls.
 */
#include "platform/posix/DialogText.h"

#include "platform/Utf8.h"

namespace platform::posix {

bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::u32string DisplayText(const char* bytes, std::size_t count, char32_t replacement) {
    std::u32string out;
    out.reserve(count);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < count) {
        char32_t c;
        const std::size_t length = DecodeUtf8(p + i, count - i, &c);
        if (length == 0) {
            out.push_back(replacement);
            // Only one byte is skipped, so a valid character right after it survives: 61 FF 62
            // gives a, the replacement, b.
            ++i;
            continue;
        }
        out.push_back(IsControlCharacter(c) ? replacement : c);
        i += length;
    }
    return out;
}

std::vector<std::u32string> WrapText(const std::u32string& text, int width,
                                     int (*columns)(char32_t)) {
    if (width < 1) width = 1;
    std::vector<std::u32string> lines;
    std::u32string line;
    int lineWidth = 0;
    auto widthOf = [columns](const std::u32string& s) {
        int w = 0;
        for (char32_t c : s) w += std::max(columns(c), 0);
        return w;
    };
    auto push = [&lines](std::u32string s) {
        while (!s.empty() && s.back() == U' ') s.pop_back();
        lines.push_back(std::move(s));
    };
    for (char32_t c : text) {
        const int w = std::max(columns(c), 0);
        // A character wider than the whole width still goes on an empty line, since a break there
        // would only add an empty one.
        if (lineWidth + w > width && !line.empty()) {
            if (c == U' ') {
                push(line);
                line.clear();
                lineWidth = 0;
                continue;
            }
            // With width 5 and one column each, "ab cdef" overflows at e: "ab" is pushed, "cd" is
            // carried over and e joins it.
            const std::size_t space = line.rfind(U' ');
            if (space != std::u32string::npos) {
                std::u32string rest = line.substr(space + 1);
                push(line.substr(0, space));
                line = std::move(rest);
            } else {
                push(line);
                line.clear();
            }
            lineWidth = widthOf(line);
        }
        if (line.empty() && c == U' ' && !lines.empty()) continue;  // no space opens a line
        line.push_back(c);
        lineWidth += w;
    }
    // Empty text still gives one empty line.
    if (!line.empty() || lines.empty()) push(line);
    return lines;
}

void AppendUtf8(std::string* out, char32_t c) {
    char bytes[4];
    out->append(bytes, EncodeUtf8(c, bytes));
}

}  // namespace platform::posix
