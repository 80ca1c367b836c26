// Two runs saved with --json, compared slot by slot: the steady figures, their ratio, and
// whether the new run is faster, slower or the same within the noise of the samples.
#pragma once

#include <cstdint>
#include <string>

namespace quendle {

enum class CompareFormat { Text, Json };

struct CompareOutcome {
    int Status;       // 0, or 2 when a file is missing, damaged or no run of ours
    std::string Out;  // for standard output
    std::string Err;  // for standard error, one line
};

// Both files read and compared; with colour, escape sequences mark the verdicts faster
// (green) and slower (red) of the text.
CompareOutcome CompareRuns(const char* oldName, const char* newName, CompareFormat format, bool colour);

// How colour reaches standard output: a terminal takes the escape sequences as they are;
// a console that does not (Windows before 10, Wine) gets them as text attributes.
enum class ColourWay { None, Escapes, Attributes };

struct OutputColour {
    ColourWay Way;
    std::uint16_t Attribute;  // Attributes: the console's own, kept for plain text
};

// Colour only where standard output is a console and noColour, the value of NO_COLOR, is
// null or empty.
OutputColour ChooseOutputColour(const char* noColour);

// CompareRuns' text onto standard output the chosen way. False, with a line on standard
// error, when it did not take it.
bool WriteColouredText(const std::string& text, const OutputColour& colour);

// The command: the comparison on standard output. 0; 2, with a line on standard error,
// for a file that cannot be compared; 1 when standard output did not take the text.
int RunCompare(const char* oldName, const char* newName, CompareFormat format);

}  // namespace quendle
