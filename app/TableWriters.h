// The table of many runs as --table shows it (text), and as --csv, --json and --svg write it.
#pragma once

#include <string>

#include "app/Table.h"

namespace quendle {

// Rows named in at most this many columns in the text.
constexpr std::size_t TableNameWidth = 34;

// The rows in blocks of columns, each line at most 90 columns whatever the runs hold, then
// each routine's fastest run and spread; with colour, each column's fastest and slowest
// figure in escape sequences.
std::string TableText(const RunTable& table, bool colour);

// RFC 4180: CR LF line ends, a header row, a row a run; each routine a column of figures
// (plain numbers, or N/A, Bad Boy, empty) and a column of its quiet mark.
std::string TableCsv(const RunTable& table);

std::string TableJson(const RunTable& table);

// A bar chart: a group per routine, a bar per run that measured it, the cycles on a
// labelled axis, the bars of figures that were not quiet hatched, a legend of the runs.
std::string TableSvg(const RunTable& table);

}  // namespace quendle
