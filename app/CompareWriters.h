// The comparison of two runs as --compare shows it (a table) and as --compare with --json
// writes it.
#pragma once

#include <string>
#include <vector>

#include "app/RunDocument.h"
#include "app/Verdicts.h"

namespace quendle {

// The table, its notes and the rules of the verdict, each line at most 90 columns
// whatever the runs hold; with colour, the verdicts faster and slower in escape sequences.
std::string ComparisonText(const RunDocument& old, const RunDocument& now, const ClockChoice& clock,
                           const std::vector<ComparedSlot>& rows, bool colour);

// Each side's steady figure and uncertainty are those of the clock read, as the limit's;
// every character past ASCII is written as an escape, so that none reaches a terminal as
// a control.
std::string ComparisonJson(const RunDocument& old, const RunDocument& now, Clock clock,
                           const std::vector<ComparedSlot>& rows);

}  // namespace quendle
