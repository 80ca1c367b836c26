// How colour reaches standard output: a terminal takes the escape sequences as they are;
// a console that does not (Windows before 10, Wine) gets them as text attributes.
#pragma once

#include <cstdint>
#include <string>

namespace quendle {

// The colours text may carry, as the escape sequences that mark it: faster green, slower
// red, and back to plain.
constexpr const char* FasterEscape = "\x1b[32m";
constexpr const char* SlowerEscape = "\x1b[31m";
constexpr const char* PlainEscape = "\x1b[0m";

enum class ColourWay { None, Escapes, Attributes };

struct OutputColour {
    ColourWay Way;
    std::uint16_t Attribute;  // Attributes: the console's own, kept for plain text
};

// Colour only where standard output is a console and noColour, the value of NO_COLOR, is
// null or empty.
OutputColour ChooseOutputColour(const char* noColour);
// For an option's output: the choice above, by this process's NO_COLOR, where it is text;
// none for any other format.
OutputColour OutputColourFor(bool text);

// Text with those sequences onto standard output the chosen way. False, with a line on
// standard error, when it did not take it.
bool WriteColouredText(const std::string& text, const OutputColour& colour);

}  // namespace quendle
