// Many runs saved with --json side by side: one row a run, one column a routine matched by
// its label, as text, CSV, JSON or an SVG bar chart.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/ColouredOutput.h"  // how RunTable writes: ChooseOutputColour, WriteColouredText
#include "app/RunDocument.h"
#include "app/Verdicts.h"

namespace quendle {

constexpr int MinTableRuns = 2;
constexpr int MaxTableRuns = 64;

enum class TableFormat { Text, Csv, Json, Svg };

// One column: a routine by its label. Where some run has a label more than once, the slots
// of that label are matched by number instead, a column a slot, named by label and slot.
struct TableColumn {
    std::string Label;  // as the runs have it
    int Slot;           // 0, or the slot of a label a run has more than once
    int Measured;       // runs that measured it
    int Fastest;        // the row of the lowest figure, the first of equals; -1 where none
    int Slowest;        // the row of the highest figure; -1 where none
};

struct TableRow {
    RunDocument Run;
    Clock RowClock;  // core where the run counted core cycles for every slot it measured
};

struct RunTable {
    std::vector<TableRow> Rows;  // in the order the files were named
    std::vector<TableColumn> Columns;
    std::vector<std::vector<int>> Cells;  // [row][column]: the slot that holds it, 0 for none
};

// The slot of a cell, or null where the run has no such routine.
const SlotRun* CellOf(const RunTable& table, std::size_t row, std::size_t column);

// A measured cell's figure in its row's clock.
std::uint64_t CellFigure(const RunTable& table, std::size_t row, std::size_t column);

// What a column is called: its label, and "(slot NN)" after it where it needs that.
std::string ColumnName(const TableColumn& column);

// slowest / fastest of a column measured by two runs or more with a fastest figure above 0;
// 0 where there is no such ratio.
double Spread(const RunTable& table, std::size_t column);

// Each row's name, printable and at most width columns (0: any length): its CPU line; where
// two rows would read alike, the day of the run after it; where they still would, "#N"
// instead, its place on the command line. No two names are alike.
std::vector<std::string> RowNames(const RunTable& table, std::size_t width);

// The rows and columns of runs already read.
RunTable ArrangeTable(std::vector<RunDocument> runs);

struct TableOutcome {
    int Status;       // 0; 2 when a file is missing, damaged or no run of ours
    std::string Out;  // the table in the format asked for
    std::string Err;  // for standard error, one line
};

// The files read and tabulated; with colour, escape sequences mark each column's fastest
// (green) and slowest (red) figure of the text.
TableOutcome TabulateRuns(const char* const* names, int count, TableFormat format, bool colour);

// The command: the table on standard output, or the chart into chartFile ("-": standard
// output). 0; 2, with a line on standard error, for a file that cannot be tabulated or a
// chart that would overwrite one of the runs; 1 when the output did not take the table.
int RunTableCommand(const char* const* names, int count, TableFormat format, const char* chartFile);

}  // namespace quendle
