/*
 * Turns an arranged table into text, CSV or JSON, each as one string for the caller to write out.
 * The three share RowNames, CellOf and CellFigure, so they agree on names and figures. TableText
 * works to a line width: it sizes the columns, splits them into blocks, then adds a summary, the
 * notes and the list of files. TableCsv passes the runs' texts through CsvField, while TableJson
 * keeps them as read and has null where there is nothing to tell.
 */
#include "app/TableWriters.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/PrintableText.h"

namespace quendle {

namespace {

using Json = nlohmann::json;

constexpr std::size_t LineWidth = 90;
constexpr std::size_t Gap = 2;
constexpr std::size_t ClockWidth = 5;  // "chain"
// A routine's column: its label in up to three lines of at most MaxLabelWidth, on two
// lines where it can; never narrower than its widest figure.
constexpr std::size_t MinColumnWidth = 6;
// Bounds labels only; a wider figure still widens its column.
constexpr std::size_t MaxLabelWidth = 12;
constexpr std::size_t HeaderLines = 3;
constexpr std::size_t SummaryLabelWidth = 22;
constexpr std::size_t SummaryFigureWidth = 8;

constexpr const char* ClockName(Clock clock) { return clock == Clock::Core ? "core" : "chain"; }

std::string Fixed(double value, const char* format) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

// Lines end where their text does.
std::string Line(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
}

// A cell as the text shows it: the figure and its mark ("*" where not quiet, else a blank
// that keeps the digits in line), N/A, Bad Boy, or nothing.
struct CellParts {
    std::string Figure, Mark;
};

CellParts CellTextOf(const RunTable& table, std::size_t row, std::size_t column) {
    const SlotRun* slot = CellOf(table, row, column);
    // A run without the routine gives two empty parts, without even the mark's blank.
    if (slot == nullptr) return {};
    switch (slot->Status) {
    case RunStatus::Measured:
        return {std::to_string(CellFigure(table, row, column)), slot->Steady.Quiet ? " " : "*"};
    case RunStatus::NotAvailable: return {"N/A", " "};
    case RunStatus::BadBoy: return {"Bad Boy", " "};
    case RunStatus::Empty: break;
    }
    return {};
}

std::size_t ColumnWidth(const RunTable& table, std::size_t column) {
    const std::string label = Printable(ColumnName(table.Columns[column]));
    std::size_t word = 0;
    // Finds the widest word. The last one has no blank after it, so its end is the label's, and at
    // then steps past that and ends the loop.
    for (std::size_t at = 0; at < label.size();) {
        std::size_t end = label.find(' ', at);
        if (end == std::string::npos) end = label.size();
        word = std::max(word, DisplayWidth(std::string_view(label).substr(at, end - at)));
        at = end + 1;
    }
    // "memcpy aligned" has 14 columns and a widest word of 7, and half of 14 is 7 too, so the
    // label gets 7 and can stand on two lines. A figure of 1234567 with its mark then makes the
    // column 8 wide.
    std::size_t width = std::clamp(std::max(word, (DisplayWidth(label) + 1) / 2), MinColumnWidth, MaxLabelWidth);
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const CellParts cell = CellTextOf(table, r, column);
        // Bytes serve as columns here, since figures, marks and status words are plain ASCII.
        width = std::max(width, cell.Figure.size() + cell.Mark.size());
    }
    return width;
}

// The columns that go into one block of at most LineWidth, from first on.
std::size_t BlockEnd(const std::vector<std::size_t>& widths, std::size_t first, std::size_t room) {
    // The first column is taken whatever its width, or the caller's loop would not advance. With a
    // room of 60 and columns of 12, four take 56 and a fifth would make 70.
    std::size_t used = 0, end = first;
    while (end < widths.size() && (end == first || used + Gap + widths[end] <= room)) used += Gap + widths[end++];
    return end;
}

std::string CellInText(const CellParts& cell, std::size_t width, const char* paint) {
    // Counted without the escapes, so painted and plain cells line up; the min keeps the unsigned
    // difference from wrapping for a cell wider than its column.
    const std::string pad(width - std::min(width, cell.Figure.size() + cell.Mark.size()), ' ');
    if (paint == nullptr) return pad + cell.Figure + cell.Mark;
    // The mark stays behind the escape that ends the colour, so Line can still trim its blank at
    // the end of a row.
    return pad + paint + cell.Figure + PlainEscape + cell.Mark;
}

// Written as they stand, neither wrapped nor clipped, so a note has to keep within LineWidth by
// itself.
constexpr std::array<const char*, 7> TextNotes{
    "*: the run found no quiet stretch for this routine (man quendle: THE STEADY FIGURE):",
    "   its figure is only an estimate.",
    "Clock core: counted by the processor's counter; chain: timed by a chain of dependent",
    "   adds, where the run has no core counter for every routine it measured.",
    "N/A: the processor lacks what the routine needs; Bad Boy: the routine ran but its",
    "   words were wrong; an empty cell: the run has no routine of that label.",
    "Spread: the routine's slowest figure over its fastest.",
};

// Which file each row came from, and when.
std::string RunsList(const RunTable& table, const std::vector<std::string>& names, std::size_t nameWidth) {
    std::string text = "\n" + Line("Runs:");
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const RunDocument& run = table.Rows[r].Run;
        // 20 is the width of a date like 2026-12-21T16:05:50Z. The file's name stands last, so the
        // clip shortens it first.
        const std::string line = "  " + PadRight(names[r], nameWidth) + "  " + PadRight(Printable(run.Date), 20) +
                                 "  " + Printable(run.Name);
        text += Line(ClipToWidth(line, LineWidth));
    }
    return text;
}

}  // namespace

std::string TableText(const RunTable& table, bool colour) {
    const std::vector<std::string> names = RowNames(table, TableNameWidth);
    std::size_t nameWidth = 3;  // "Run"
    // Measured in display columns, as a CPU line may hold characters of several bytes.
    for (const std::string& name : names) nameWidth = std::max(nameWidth, DisplayWidth(name));
    std::string text = Line("New Quendle: " + std::to_string(table.Rows.size()) +
                            " runs side by side, steady figures in core cycles per call");
    if (table.Columns.empty())
        return text + "\n" + Line("No run has a routine in any slot.") + RunsList(table, names, nameWidth);

    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < table.Columns.size(); ++c) widths.push_back(ColumnWidth(table, c));
    // What the name and clock columns, repeated in each block, leave for the routines: 60 where
    // names take 23.
    const std::size_t room = LineWidth - nameWidth - Gap - ClockWidth;
    for (std::size_t first = 0; first < widths.size();) {
        const std::size_t end = BlockEnd(widths, first, room);
        std::vector<std::vector<std::string>> labels;
        // Starts at 1 so that the header line with Run and Clock is there in any case; the tallest
        // label of the block raises it.
        std::size_t depth = 1;
        for (std::size_t c = first; c < end; ++c) {
            labels.push_back(WrapToWidth(Printable(ColumnName(table.Columns[c])), widths[c], HeaderLines));
            depth = std::max(depth, labels.back().size());
        }
        text += "\n";
        // The labels stand on the line above the figures.
        for (std::size_t line = 0; line < depth; ++line) {
            std::string header = line + 1 == depth ? PadRight("Run", nameWidth) + std::string(Gap, ' ') +
                                                         PadRight("Clock", ClockWidth)
                                                   : std::string(nameWidth + Gap + ClockWidth, ' ');
            for (std::size_t c = first; c < end; ++c) {
                const std::vector<std::string>& label = labels[c - first];
                // Pushes a short label down: one line in a header of three has skip 2 and appears
                // on the last.
                const std::size_t skip = depth - label.size();
                header += std::string(Gap, ' ') + PadLeft(line >= skip ? label[line - skip] : "", widths[c]);
            }
            text += Line(header);
        }
        for (std::size_t r = 0; r < table.Rows.size(); ++r) {
            std::string row = PadRight(names[r], nameWidth) + std::string(Gap, ' ') +
                              PadRight(ClockName(table.Rows[r].RowClock), ClockWidth);
            for (std::size_t c = first; c < end; ++c) {
                const TableColumn& column = table.Columns[c];
                // Equal extremes leave the column plain. Measured is tested first because Fastest
                // and Slowest are -1 where no run measured the routine.
                const bool both = column.Measured >= 2 &&
                                  CellFigure(table, static_cast<std::size_t>(column.Fastest), c) !=
                                      CellFigure(table, static_cast<std::size_t>(column.Slowest), c);
                // Paint goes by row, not by figure, so a second run that ties with the fastest or
                // slowest stays plain.
                const char* paint = !colour || !both                     ? nullptr
                                    : static_cast<int>(r) == column.Fastest ? FasterEscape
                                    : static_cast<int>(r) == column.Slowest ? SlowerEscape
                                                                           : nullptr;
                row += std::string(Gap, ' ') + CellInText(CellTextOf(table, r, c), widths[c], paint);
            }
            text += Line(row);
        }
        first = end;
    }

    text += "\n" + Line("Fastest run of each routine, its figure and the spread:");
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        const TableColumn& column = table.Columns[c];
        std::string line = "  " + PadRight(Printable(ColumnName(column)), SummaryLabelWidth) + "  ";
        // Has to come before the lookups below, as Fastest is -1 here and no index.
        if (column.Measured == 0) {
            text += Line(line + "measured by no run");
            continue;
        }
        const CellParts fastest = CellTextOf(table, static_cast<std::size_t>(column.Fastest), c);
        line += PadRight(names[static_cast<std::size_t>(column.Fastest)], nameWidth) + "  " +
                PadLeft(fastest.Figure + fastest.Mark, SummaryFigureWidth) + "  ";
        const double spread = Spread(table, c);
        // Two measured runs still have no ratio when the fastest figure is 0; Spread then gives 0
        // and a dash is shown.
        if (column.Measured == 1) line += "measured by 1 run";
        else line += (spread > 0.0 ? Fixed(spread, "%.2f x") : std::string("-")) + ", " +
                     std::to_string(column.Measured) + " runs";
        // This line holds no escapes, so the clip cannot cut one in half.
        text += Line(ClipToWidth(line, LineWidth));
    }
    text += "\n";
    for (const char* note : TextNotes) text += Line(note);
    return text + RunsList(table, names, nameWidth);
}

namespace {

// A text cell of CSV: printable, as on the terminal; a leading =, +, - or @, which a
// spreadsheet would run as a formula, behind an apostrophe; quoted where it must be.
std::string CsvField(const std::string& raw) {
    std::string text = Printable(raw);
    // The apostrophe goes in before the quoting and so lands inside the quotes: =1,2 becomes
    // "'=1,2".
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) text.insert(0, 1, '\'');
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled, or it would end the field.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The line end that RFC 4180 gives for CSV, whatever the system.
constexpr const char* CsvLineEnd = "\r\n";

}  // namespace

std::string TableCsv(const RunTable& table) {
    // Width 0 leaves the names unclipped, as a CSV field has no column to fit.
    const std::vector<std::string> names = RowNames(table, 0);
    std::string csv = "run,name,cpu,date,os,file,clock";
    // Two fields a routine, which the loop over the cells below has to fill in the same order.
    for (const TableColumn& column : table.Columns)
        csv += "," + CsvField(ColumnName(column)) + "," + CsvField(ColumnName(column) + " quiet");
    csv += CsvLineEnd;
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const RunDocument& run = table.Rows[r].Run;
        csv += std::to_string(r + 1) + "," + CsvField(names[r]) + "," + CsvField(run.Cpu) + "," + CsvField(run.Date) +
               "," + CsvField(run.Os) + "," + CsvField(run.Name) + "," + ClockName(table.Rows[r].RowClock);
        for (std::size_t c = 0; c < table.Columns.size(); ++c) {
            const SlotRun* slot = CellOf(table, r, c);
            const bool measured = slot != nullptr && slot->Status == RunStatus::Measured;
            // The figure goes without its asterisk, so the field stays a number. The next field
            // says yes or no instead, and is empty where nothing was measured.
            csv += "," + (measured ? std::to_string(CellFigure(table, r, c)) : CellTextOf(table, r, c).Figure);
            csv += std::string(",") + (!measured ? "" : slot->Steady.Quiet ? "yes" : "no");
        }
        csv += CsvLineEnd;
    }
    return csv;
}

std::string TableJson(const RunTable& table) {
    const std::vector<std::string> names = RowNames(table, 0);
    // Rows count from 1 in the document, matching each run's number; -1 becomes null.
    const auto rowOrNull = [](int row) { return row < 0 ? Json() : Json(row + 1); };
    Json routines = Json::array();
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        const TableColumn& column = table.Columns[c];
        const double spread = Spread(table, c);
        // The library reads a braced list of pairs that begin with strings as an object. A null
        // slot means that the column is matched by label alone.
        routines.push_back({{"label", column.Label},
                            {"slot", column.Slot == 0 ? Json() : Json(column.Slot)},
                            {"measured_by", column.Measured},
                            {"fastest", rowOrNull(column.Fastest)},
                            {"slowest", rowOrNull(column.Slowest)},
                            {"spread", spread > 0.0 ? Json(spread) : Json()}});
    }
    Json runs = Json::array();
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const TableRow& row = table.Rows[r];
        Json cells = Json::array();
        // One entry a column, missing routines included, so cells[i] belongs to routines[i].
        for (std::size_t c = 0; c < table.Columns.size(); ++c) {
            const SlotRun* slot = CellOf(table, r, c);
            const bool measured = slot != nullptr && slot->Status == RunStatus::Measured;
            // For a run without the routine, slot, cycles and quiet are null and the status is
            // that of an empty slot.
            cells.push_back({{"slot", slot == nullptr ? Json() : Json(table.Cells[r][c])},
                             {"status", StatusName(slot == nullptr ? RunStatus::Empty : slot->Status)},
                             {"cycles", measured ? Json(CellFigure(table, r, c)) : Json()},
                             {"quiet", measured ? Json(slot->Steady.Quiet) : Json()}});
        }
        runs.push_back({{"number", r + 1},
                        {"name", names[r]},
                        {"file", row.Run.Name},
                        {"date", row.Run.Date},
                        {"os", row.Run.Os},
                        {"cpu", row.Run.Cpu},
                        {"clock", ClockName(row.RowClock)},
                        {"cells", cells}});
    }
    const Json document = {{"program", ProgramName}, {"table", true}, {"routines", routines}, {"runs", runs}};
    // A run's texts are taken as they come; bytes that are no UTF-8 become U+FFFD here.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quendle
