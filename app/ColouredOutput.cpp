/*
 * Decides whether standard output can show colour and by which means, then writes marked text
 * accordingly. A caller first gets an OutputColour, builds its text with or without escape
 * sequences to match, and hands both to WriteColouredText. That function translates the sequences
 * only for Attributes; otherwise the text goes out unchanged, so text for None must hold no
 * sequences.
 */
#include "app/ColouredOutput.h"

#include <cstdio>
#include <cstdlib>

#include "app/Batch.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

// The console's foregrounds for the verdicts: bright, which reads on its usual black.
constexpr std::uint16_t FasterForeground = 0x0A;
constexpr std::uint16_t SlowerForeground = 0x0C;

}  // namespace

OutputColour OutputColourFor(bool text) {
    return text ? ChooseOutputColour(std::getenv("NO_COLOR")) : OutputColour{ColourWay::None, 0};
}

OutputColour ChooseOutputColour(const char* noColour) {
    const OutputColour none{ColourWay::None, 0};
    // Any value but an empty one turns colour off (no-color.org).
    if (noColour != nullptr && noColour[0] != '\0') return none;
    const platform::HANDLE output = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    std::uint32_t mode = 0;
    // This query fails when the output is a file or a pipe, which keeps colour out of redirected
    // text.
    if (!platform::GetConsoleMode(output, &mode)) return none;
    // The mode is only read here: escapes are chosen where the console already interprets them.
    if ((mode & platform::ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return {ColourWay::Escapes, 0};
    platform::CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!platform::GetConsoleScreenBufferInfo(output, &info)) return none;
    return {ColourWay::Attributes, info.wAttributes};
}

bool WriteColouredText(const std::string& text, const OutputColour& colour) {
    if (colour.Way != ColourWay::Attributes) return WriteStandardOutput(text);
    // Each escape sequence of ours becomes the console's attribute, on its own background.
    const platform::HANDLE output = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    // Keeps the background half of the attribute and replaces the foreground: 0x1F with 0x0A gives
    // 0x1A.
    const auto paint = [&](std::uint16_t foreground) {
        platform::SetConsoleTextAttribute(output, static_cast<std::uint16_t>((colour.Attribute & 0xF0) | foreground));
    };
    bool written = true;
    // Each turn writes the plain stretch up to the next escape character, then applies that
    // sequence as an attribute, so the sequences themselves do not reach the console.
    for (std::size_t at = 0; at < text.size() && written;) {
        std::size_t end = text.find('\x1b', at);
        if (end == std::string::npos) end = text.size();
        std::uint32_t done = 0;
        const auto count = static_cast<std::uint32_t>(end - at);
        // A short write counts as failure and ends the loop.
        written = count == 0 || (platform::WriteFile(output, text.data() + at, count, &done) && done == count);
        if (end == text.size()) break;
        const std::size_t close = text.find('m', end);
        // A sequence without its closing 'm' runs to the end of the text, matches neither colour
        // and ends the loop.
        const std::string sequence = text.substr(end, close - end + 1);
        if (sequence == FasterEscape) paint(FasterForeground);
        else if (sequence == SlowerEscape) paint(SlowerForeground);
        else platform::SetConsoleTextAttribute(output, colour.Attribute);
        at = close == std::string::npos ? text.size() : close + 1;
    }
    // Runs after a failed write too, so the user's console is not left coloured.
    platform::SetConsoleTextAttribute(output, colour.Attribute);
    if (!written) std::fprintf(stderr, "quendle: standard output did not take the results: write error\n");
    return written;
}

}  // namespace quendle
