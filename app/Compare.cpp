/*
 * Reads two saved runs, settles on a clock for both, judges them slot by slot and hands the rows
 * to the JSON or text writer. CompareRuns returns its result as data; RunCompare does the printing
 * and gives the exit status.
 */
#include "app/Compare.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "app/CompareWriters.h"
#include "app/PrintableText.h"
#include "app/RunDocument.h"
#include "app/Verdicts.h"

namespace quendle {

CompareOutcome CompareRuns(const char* oldName, const char* newName, CompareFormat format, bool colour) {
    RunDocument old{}, now{};
    // The old run is read first, and the first fault ends the comparison, so one message comes out
    // even if both files are bad.
    for (const auto& [name, run] : {std::pair{oldName, &old}, std::pair{newName, &now}}) {
        if (std::string fault = ReadRunDocument(name, *run); !fault.empty())
            return {2, {}, "quendle: " + Printable(EscapedBytes(name)) + ": " + fault};
    }
    const ClockChoice clock = ChooseClock(old, now);
    const std::vector<ComparedSlot> rows = CompareSlots(old, now, clock.Chosen);
    return {0, format == CompareFormat::Json ? ComparisonJson(old, now, clock.Chosen, rows)
                                             : ComparisonText(old, now, clock, rows, colour),
            {}};
}

int RunCompare(const char* oldName, const char* newName, CompareFormat format) {
    const OutputColour colour = OutputColourFor(format == CompareFormat::Text);
    // Escape sequences are requested only where WriteColouredText will pass them on or translate
    // them; with None they would appear in the output.
    const CompareOutcome outcome = CompareRuns(oldName, newName, format, colour.Way != ColourWay::None);
    if (outcome.Status != 0) {
        std::fprintf(stderr, "%s\n", outcome.Err.c_str());
        return outcome.Status;
    }
    return WriteColouredText(outcome.Out, colour) ? 0 : 1;
}

}  // namespace quendle
