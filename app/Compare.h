// Two runs saved with --json, compared slot by slot: the steady figures, their ratio, and
// whether the new run is faster, slower or the same within the noise of the samples.
#pragma once

#include <string>

#include "app/ColouredOutput.h"  // how RunCompare writes: ChooseOutputColour, WriteColouredText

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

// The command: the comparison on standard output. 0; 2, with a line on standard error,
// for a file that cannot be compared; 1 when standard output did not take the text.
int RunCompare(const char* oldName, const char* newName, CompareFormat format);

}  // namespace quendle
