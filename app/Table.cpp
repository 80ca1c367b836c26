/*
 * Reads saved runs, arranges them as rows against routine columns and hands the table to the
 * writer of the format asked for. RunTableCommand drives it: TabulateRuns reads the files and
 * calls ArrangeTable, and the text that comes back goes to standard output or into a chart file.
 * Cells hold slot numbers, 0 for none, which CellOf turns into pointers into the table's own rows.
 * Rows, Columns and Cells have to be filled in that order before a column's fastest and slowest
 * can be found.
 */
#include "app/Table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "app/PrintableText.h"
#include "app/TableWriters.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

// "2026-12-21" of "2026-12-21T16:05:50Z": the day tells most runs of one machine apart.
constexpr std::size_t DayWidth = 10;

// N/A and Bad Boy slots count as filled too, so a routine that no run measured still gets its
// column.
bool Filled(const SlotRun& slot) { return slot.Listed && slot.Status != RunStatus::Empty; }

// A label names one routine of a run only where the run has it once, as --compare holds.
int LabelCount(const RunDocument& run, const std::string& label) {
    int count = 0;
    // Slots are numbered from 1, which leaves 0 free to mean no slot in Cells and in a column's
    // key.
    for (int s = 1; s <= RunSlots; ++s) count += Filled(run.Slots[s]) && run.Slots[s].Label == label;
    return count;
}

// A label that some run has more than once names no one routine: its slots are matched by
// number, as --compare matches them, in every run.
int ColumnSlot(const std::vector<TableRow>& rows, const std::string& label, int slot) {
    // One run with the label twice is enough: if run 2 has it in slots 3 and 5 and run 1 in slot 3
    // alone, the keys are 3 and 5, and run 1's cell under 5 is empty.
    for (const TableRow& row : rows)
        if (LabelCount(row.Run, label) > 1) return slot;
    return 0;
}

std::string DayOf(const std::string& date) {
    const std::string shown = Printable(date);
    // The size test comes first so that both dash positions exist; a date of another shape is
    // clipped by display width instead.
    if (shown.size() >= DayWidth && shown[4] == '-' && shown[7] == '-') return shown.substr(0, DayWidth);
    return ClipToWidth(shown, DayWidth);
}

// How much a row's name says: its CPU line alone, with the day, or with its number.
constexpr int ByCpu = 0, ByDay = 1, ByNumber = 2;

std::string NameOfRow(const RunTable& table, std::size_t row, int tier, std::size_t width) {
    const RunDocument& run = table.Rows[row].Run;
    const std::string cpu = Printable(run.Cpu.empty() ? run.Name : run.Cpu);
    const std::string suffix = tier == ByCpu   ? ""
                               : tier == ByDay ? " " + DayOf(run.Date)
                                               : " #" + std::to_string(row + 1);
    if (width == 0) return cpu + suffix;
    // The CPU line gives way, since a clipped suffix could make two rows alike again. At width 20
    // the suffix " 2026-12-21" takes 11 columns and leaves the CPU 9.
    const std::size_t used = DisplayWidth(suffix);
    return ClipToWidth(cpu, width > used ? width - used : 0) + suffix;
}

std::vector<std::string> NamesAt(const RunTable& table, const std::vector<int>& tiers, std::size_t width) {
    std::vector<std::string> names;
    for (std::size_t r = 0; r < table.Rows.size(); ++r) names.push_back(NameOfRow(table, r, tiers[r], width));
    return names;
}

}  // namespace

const SlotRun* CellOf(const RunTable& table, std::size_t row, std::size_t column) {
    const int slot = table.Cells[row][column];
    return slot == 0 ? nullptr : &table.Rows[row].Run.Slots[static_cast<std::size_t>(slot)];
}

// 0 stands for a cell without a measurement, so a caller that must tell it from a figure asks the
// slot's Status.
std::uint64_t CellFigure(const RunTable& table, std::size_t row, std::size_t column) {
    const SlotRun* slot = CellOf(table, row, column);
    return slot != nullptr && slot->Status == RunStatus::Measured ? FigureOf(slot->Steady, table.Rows[row].RowClock)
                                                                   : 0;
}

std::string ColumnName(const TableColumn& column) {
    if (column.Slot == 0) return column.Label;
    std::array<char, 16> slot{};
    std::snprintf(slot.data(), slot.size(), " (slot %02d)", column.Slot);
    return column.Label + slot.data();
}

double Spread(const RunTable& table, std::size_t column) {
    const TableColumn& c = table.Columns[column];
    // This test also keeps a row of -1 from becoming an index below; figures of 120 and 300 give
    // 2.5.
    if (c.Measured < 2) return 0.0;
    const std::uint64_t fastest = CellFigure(table, static_cast<std::size_t>(c.Fastest), column);
    const std::uint64_t slowest = CellFigure(table, static_cast<std::size_t>(c.Slowest), column);
    return fastest == 0 ? 0.0 : static_cast<double>(slowest) / static_cast<double>(fastest);
}

std::vector<std::string> RowNames(const RunTable& table, std::size_t width) {
    std::vector<int> tiers(table.Rows.size(), ByCpu);
    // Rows that read alike say more, step by step, until none do.
    for (int step = ByCpu; step < ByNumber; ++step) {
        const std::vector<std::string> names = NamesAt(table, tiers, width);
        std::map<std::string, int> seen;
        for (const std::string& name : names) ++seen[name];
        bool raised = false;
        // Each row climbs by itself: two rows of one CPU and one day go from tier 0 to 2 in the
        // two rounds, while a third with a CPU of its own stays at 0.
        for (std::size_t r = 0; r < names.size(); ++r)
            if (seen[names[r]] > 1 && tiers[r] < ByNumber) {
                ++tiers[r];
                raised = true;
            }
        if (!raised) break;
    }
    // The last round may have raised tiers after its names were made, so they are made and counted
    // once more.
    std::vector<std::string> names = NamesAt(table, tiers, width);
    std::map<std::string, int> seen;
    for (const std::string& name : names) ++seen[name];
    // Take CPU lines A, A and "A #1", the first two of one day: rows 1 and 3 would both read "A
    // #1". By number, row 3 becomes "A #1 #3".
    for (const std::string& name : names)
        if (seen[name] > 1) {
            // A name raised into one that another row has by itself: every row by number,
            // which no two share.
            std::fill(tiers.begin(), tiers.end(), ByNumber);
            return NamesAt(table, tiers, width);
        }
    return names;
}

RunTable ArrangeTable(std::vector<RunDocument> runs) {
    RunTable table;
    for (RunDocument& run : runs) {
        // A run set against itself yields its own clock, chosen before the move below empties the
        // run.
        const Clock clock = ChooseClock(run, run).Chosen;
        table.Rows.push_back({std::move(run), clock});
    }
    const auto find = [&](const std::string& label, int slot) {
        for (std::size_t c = 0; c < table.Columns.size(); ++c)
            if (table.Columns[c].Label == label && table.Columns[c].Slot == slot) return static_cast<int>(c);
        return -1;
    };
    // Slot by slot across the runs: the built-in routines keep the order of the slots, and a
    // routine of a library comes where its first run has it.
    for (int s = 1; s <= RunSlots; ++s)
        for (const TableRow& row : table.Rows) {
            // Run 1 with A, B in slots 1, 2 and run 2 with B, C give the columns A, B, C: slot 1
            // adds A and B, slot 2 finds B and adds C.
            const SlotRun& slot = row.Run.Slots[s];
            const int key = ColumnSlot(table.Rows, slot.Label, s);
            if (Filled(slot) && find(slot.Label, key) < 0) table.Columns.push_back({slot.Label, key, 0, -1, -1});
        }
    table.Cells.assign(table.Rows.size(), std::vector<int>(table.Columns.size(), 0));
    for (std::size_t r = 0; r < table.Rows.size(); ++r)
        for (int s = 1; s <= RunSlots; ++s) {
            const SlotRun& slot = table.Rows[r].Run.Slots[s];
            // find cannot give -1 here, since the loop above made a column for each filled slot
            // under the same key. Two slots of one run do not meet in a cell either, as a repeated
            // label has the slot number in its key.
            if (Filled(slot))
                table.Cells[r][static_cast<std::size_t>(find(slot.Label, ColumnSlot(table.Rows, slot.Label, s)))] = s;
        }
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        TableColumn& column = table.Columns[c];
        for (std::size_t r = 0; r < table.Rows.size(); ++r) {
            const SlotRun* slot = CellOf(table, r, c);
            // Without this test an N/A cell's 0 would pass for the fastest figure.
            if (slot == nullptr || slot->Status != RunStatus::Measured) continue;
            const std::uint64_t figure = CellFigure(table, r, c);
            // The first measured row becomes both; the strict comparisons then keep the earliest
            // of equals. Figures of 120, 90, 90, 120 give Fastest 1 and Slowest 0, rows counted
            // from 0.
            if (column.Measured++ == 0) {
                column.Fastest = column.Slowest = static_cast<int>(r);
                continue;
            }
            if (figure < CellFigure(table, static_cast<std::size_t>(column.Fastest), c))
                column.Fastest = static_cast<int>(r);
            if (figure > CellFigure(table, static_cast<std::size_t>(column.Slowest), c))
                column.Slowest = static_cast<int>(r);
        }
    }
    return table;
}

namespace {

std::string RunCountFault(int count) {
    return "quendle: '--table' takes " + std::to_string(MinTableRuns) + " to " + std::to_string(MaxTableRuns) +
           " runs saved with --json, not " + std::to_string(count) + " (see quendle --help)";
}

// The chart into its file, replacing what the file held. False, with a line on standard
// error, where it could not be written whole; a part-written file is removed.
bool WriteChartFile(const char* name, const std::string& chart) {
    const std::string shown = Printable(EscapedBytes(name));
    // CREATE_ALWAYS empties an existing file as it opens it, so a failure after this point cannot
    // bring the old chart back.
    const platform::HANDLE file = platform::CreateFileA(name, platform::GENERIC_WRITE, 0, platform::CREATE_ALWAYS,
                                                        platform::FILE_ATTRIBUTE_NORMAL);
    if (file == platform::INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "quendle: %s: cannot be written (no such folder, a folder, or no right to write it)\n",
                     shown.c_str());
        return false;
    }
    bool whole = true;
    for (std::size_t at = 0; at < chart.size() && whole;) {
        // Pieces of at most 1 MiB keep the count within 32 bits. A short write counts as a failure
        // and ends the loop.
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(chart.size() - at, 1u << 20));
        std::uint32_t written = 0;
        whole = platform::WriteFile(file, chart.data() + at, count, &written) && written == count;
        at += written;
    }
    // The call stands first so that the file is closed even after a failed write; a failure to
    // close counts too.
    whole = platform::CloseHandle(file) && whole;
    if (whole) return true;
    // Comes after the close, since Windows refuses to delete a file held open without delete
    // sharing.
    platform::DeleteFileA(name);
    std::fprintf(stderr, "quendle: %s: the chart could not be written whole (a full disk?); no file is left\n",
                 shown.c_str());
    return false;
}

}  // namespace

TableOutcome TabulateRuns(const char* const* names, int count, TableFormat format, bool colour) {
    // Has to precede the vector, whose size would be huge for a negative count.
    if (count < MinTableRuns || count > MaxTableRuns) return {2, {}, RunCountFault(count)};
    std::vector<RunDocument> runs(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (std::string fault = ReadRunDocument(names[i], runs[i]); !fault.empty())
            return {2, {}, "quendle: " + Printable(EscapedBytes(names[i])) + ": " + fault};
    const RunTable table = ArrangeTable(std::move(runs));
    switch (format) {
    case TableFormat::Csv: return {0, TableCsv(table), {}};
    case TableFormat::Json: return {0, TableJson(table), {}};
    case TableFormat::Svg: return {0, TableSvg(table), {}};
    case TableFormat::Text: break;
    }
    return {0, TableText(table, colour), {}};
}

int RunTableCommand(const char* const* names, int count, TableFormat format, const char* chartFile) {
    // chartFile is looked at only for Svg, so it does not matter for the other formats.
    const bool toFile = format == TableFormat::Svg && std::strcmp(chartFile, "-") != 0;
    if (toFile)
        for (int i = 0; i < count; ++i)
            if (std::strcmp(names[i], chartFile) == 0) {
                std::fprintf(stderr, "quendle: %s: is one of the runs, which the chart would overwrite\n",
                             Printable(EscapedBytes(chartFile)).c_str());
                return 2;
            }
    const OutputColour colour = OutputColourFor(format == TableFormat::Text);
    const TableOutcome outcome = TabulateRuns(names, count, format, colour.Way != ColourWay::None);
    if (outcome.Status != 0) {
        std::fprintf(stderr, "%s\n", outcome.Err.c_str());
        return outcome.Status;
    }
    if (toFile) return WriteChartFile(chartFile, outcome.Out) ? 0 : 1;
    return WriteColouredText(outcome.Out, colour) ? 0 : 1;
}

}  // namespace quendle
