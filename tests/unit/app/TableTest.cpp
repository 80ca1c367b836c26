// --table over runs written by the tests into the double's file system: the hostile runs in
// every format, the figures and verdicts of the rows, the names, the blocks, the colour,
// the refusals and the chart's file.
// Over 400 lines: a case for each kind of hostile run and each rule of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/PrintableText.h"
#include "app/Table.h"
#include "app/TableWriters.h"
#include "platform/testdouble/TestDouble.h"
#include "tests/unit/app/TableChecks.h"

namespace {

using namespace quendle;
using namespace tablechecks;

// Fills the entry of that name, making it if there is none. The assignment replaces the whole
// content, so storing a shorter text leaves no tail of the longer one. Other fields of an existing
// entry, such as ReadOnly, keep their values.
void Store(const std::string& name, const std::string& text) {
    testdouble::Get().Files[name].Bytes.assign(text.begin(), text.end());
}

// Splits at newlines and drops them. A text that ends in a newline gives no empty last line:
// "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits at any run of white space, so the padding of a table row vanishes, and so does an empty
// cell: a row with a blank between two figures gives just the two figures. Callers that count
// cells must allow for that.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The runs stored as run-1.json, run-2.json..., and their names.
struct StoredRuns {
    // Owns the characters that Pointers refers to. Adding a name later, or copying the struct and
    // dropping the source, would leave Pointers dangling; moving the struct keeps the strings
    // where they are.
    std::vector<std::string> Names;
    // The names in the same order, in the argv-like form that TabulateRuns and RunTableCommand
    // take.
    std::vector<const char*> Pointers;
};

// Writes each run as JSON text under a name counted from 1, so runs[0] becomes run-1.json. A
// second call in the same test overwrites the files of the first from run-1.json on.
StoredRuns StoreRuns(const std::vector<Json>& runs) {
    StoredRuns stored;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        stored.Names.push_back("run-" + std::to_string(i + 1) + ".json");
        Store(stored.Names.back(), runs[i].dump());
    }
    // The pointers are taken only after the last name is in place. Names may reallocate while it
    // grows, and a short string such as "run-1.json" can hold its characters inside the string
    // object, so a pointer taken earlier could refer to memory already given up.
    for (const std::string& name : stored.Names) stored.Pointers.push_back(name.c_str());
    return stored;
}

// Runs the table over the stored names in their order; that order sets the run numbers, which
// count from 1.
TableOutcome Tabulate(const StoredRuns& stored, TableFormat format, bool colour = false) {
    return TabulateRuns(stored.Pointers.data(), static_cast<int>(stored.Pointers.size()), format, colour);
}

// The table as the program arranges it, for the names the writers give the rows.
RunTable Arranged(const StoredRuns& stored) {
    // Reads the same files the formats will read, so the names and columns found here can be held
    // against their output. An empty string from ReadRunDocument means the run was read without
    // complaint.
    std::vector<RunDocument> runs(stored.Names.size());
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(ReadRunDocument(stored.Names[i].c_str(), runs[i]), "");
    return ArrangeTable(std::move(runs));
}

// A CSV text cell as the program writes it: printable, a formula's start behind an apostrophe.
std::string CsvText(const std::string& raw) {
    // The start is judged after Printable has done its work, on the character that really opens
    // the cell. "-2" becomes "'-2", while "CPU 1" stays as it is and an empty text gets no
    // apostrophe.
    std::string text = Printable(raw);
    if (!text.empty() && std::string("=+-@").find(text[0]) != std::string::npos) text.insert(0, 1, '\'');
    return text;
}

// Finds the bytes below 0x20, 0x7F, and the controls U+0080 to U+009F, which UTF-8 writes as 0xC2
// and a byte below 0xA0. A newline counts as a control too, so text output has to be split into
// lines first.
bool HasControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte such as 0xE4 would be negative and pass for a control below
        // 0x20; the cast keeps UTF-8 letters out of that test.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

// What EveryFormat read back from the four formats. It may return before all members are filled,
// so a caller checks Document and Csv before it indexes into them.
struct Outputs {
    std::string Text;
    std::vector<std::vector<std::string>> Csv;
    Json Document;
    std::vector<XmlElement> Svg;
};

// Every format of the runs, with what holds for any runs whatever they say: each text line
// within 90 columns, printable, every row in every block; the CSV strict RFC 4180 and cell
// for cell the JSON's; the SVG well-formed XML with a bar for each measured cell, grouped by
// routine, and a mark for each N/A and Bad Boy.
Outputs EveryFormat(const std::vector<Json>& runs) {
    const StoredRuns stored = StoreRuns(runs);
    const RunTable table = Arranged(stored);
    Outputs out;
    const TableOutcome text = Tabulate(stored, TableFormat::Text);
    const TableOutcome csv = Tabulate(stored, TableFormat::Csv);
    const TableOutcome json = Tabulate(stored, TableFormat::Json);
    const TableOutcome svg = Tabulate(stored, TableFormat::Svg);
    for (const TableOutcome* outcome : {&text, &csv, &json, &svg}) {
        EXPECT_EQ(outcome->Status, 0) << outcome->Err;
        EXPECT_EQ(outcome->Err, "");
    }
    out.Text = text.Out;

    const std::vector<std::string> lines = Lines(text.Out);
    for (const std::string& line : lines) {
        EXPECT_LE(DisplayWidth(line), 90u) << line;
        EXPECT_FALSE(HasControl(line)) << "a control in: " << line;
    }
    const std::vector<std::string> names = RowNames(table, TableNameWidth);
    // A set drops duplicates, so it is as large as the number of runs only if no two rows bear the
    // same name.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), runs.size()) << "rows that read alike";
    const auto blocks = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Run ", 0) == 0; });
    // Runs without a routine must give no block at all, and runs with at least one routine must
    // give one or more.
    EXPECT_EQ(blocks >= 1, !table.Columns.empty()) << text.Out;
    // Below each block's header the rows must follow at once, in the order of the runs. The blank
    // after the name keeps "CPU 1" from being accepted where the row says "CPU 10".
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].rfind("Run ", 0) != 0) continue;
        for (std::size_t r = 0; r < names.size(); ++r) {
            EXPECT_LT(at + 1 + r, lines.size());
            // An EXPECT does not stop the test, so the loop has to leave by itself before it reads
            // past the last line.
            if (at + 1 + r >= lines.size()) break;
            EXPECT_EQ(lines[at + 1 + r].rfind(names[r] + " ", 0), 0u) << "row " << r + 1 << ": " << lines[at + 1 + r];
        }
    }

    // With the last argument false, a text that is not JSON gives a discarded value instead of an
    // exception. The function returns on it just below, because indexing a discarded value would
    // throw.
    out.Document = Json::parse(json.Out, nullptr, false);
    EXPECT_FALSE(out.Document.is_discarded()) << json.Out;
    if (out.Document.is_discarded()) return out;
    const Json& routines = out.Document["routines"];
    EXPECT_EQ(out.Document["runs"].size(), runs.size());
    EXPECT_EQ(routines.size(), table.Columns.size());

    std::string fault;
    EXPECT_TRUE(ReadCsv(csv.Out, out.Csv, fault)) << fault;
    EXPECT_EQ(out.Csv.size(), runs.size() + 1);
    // Seven fixed fields come first: number, name, CPU, date, system, file and clock. Each routine
    // then adds two, its figure at 7 + 2c and its quiet mark at 8 + 2c. With three routines a
    // record has 13 fields, and a fourth routine would start at field 13.
    const std::size_t width = 7 + 2 * routines.size();
    for (const auto& record : out.Csv) {
        EXPECT_EQ(record.size(), width);
        for (const std::string& cell : record) EXPECT_FALSE(HasControl(cell)) << cell;
    }
    // The loops below index record 0 for the header and r + 1 for each run, so a wrong number of
    // records ends the comparison here.
    if (out.Csv.size() != runs.size() + 1) return out;
    // The whole heading goes through CsvText, with " quiet" already attached, so a label that
    // starts like a formula gets its apostrophe in both of its columns.
    for (std::size_t c = 0; c < routines.size(); ++c) {
        EXPECT_EQ(out.Csv[0][7 + 2 * c], CsvText(ColumnName(table.Columns[c])));
        EXPECT_EQ(out.Csv[0][8 + 2 * c], CsvText(ColumnName(table.Columns[c]) + " quiet"));
    }
    std::size_t measured = 0, marks = 0;
    // Counted per column as well as in total: bars placed in the wrong routine's group could still
    // add up to the right sum.
    std::vector<std::size_t> measuredIn(routines.size(), 0);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Json& run = out.Document["runs"][r];
        const std::vector<std::string>& record = out.Csv[r + 1];
        EXPECT_EQ(record[0], std::to_string(r + 1));
        // The name comes from the JSON, but the CPU line, date and system below come from the
        // stored run. The JSON has its own raw text, and CsvText turns it into what the CSV must
        // show.
        EXPECT_EQ(record[1], CsvText(run["name"]));
        EXPECT_EQ(record[2], CsvText(runs[r]["cpu"]));
        EXPECT_EQ(record[3], CsvText(runs[r]["date"]));
        EXPECT_EQ(record[4], CsvText(runs[r]["os"]));
        EXPECT_EQ(record[5], CsvText(stored.Names[r]));
        EXPECT_EQ(record[6], run["clock"]);
        for (std::size_t c = 0; c < routines.size(); ++c) {
            const Json& cell = run["cells"][c];
            const std::string status = cell["status"];
            // The JSON status decides what the CSV must hold: a measured cell its cycles as a
            // whole number, the two marks their words, and any other status an empty cell. Quiet
            // is "yes" or "no" for a measured cell alone.
            const std::string figure = status == "measured" ? std::to_string(cell["cycles"].get<std::uint64_t>())
                                       : status == "n/a"    ? "N/A"
                                       : status == "bad boy" ? "Bad Boy"
                                                            : "";
            const std::string quiet = status != "measured" ? "" : cell["quiet"].get<bool>() ? "yes" : "no";
            EXPECT_EQ(record[7 + 2 * c], figure) << "run " << r + 1 << ", routine " << c + 1;
            EXPECT_EQ(record[8 + 2 * c], quiet) << "run " << r + 1 << ", routine " << c + 1;
            measured += status == "measured";
            measuredIn[c] += status == "measured";
            marks += status == "n/a" || status == "bad boy";
        }
    }

    EXPECT_TRUE(ReadXml(svg.Out, out.Svg, fault)) << fault;
    if (out.Svg.empty()) return out;
    EXPECT_EQ(out.Svg[0].Name, "svg");
    // Holds positions in out.Svg and not elements, because an element names its parent by its
    // position in that same list.
    std::vector<std::size_t> groups;
    for (std::size_t i = 0; i < out.Svg.size(); ++i)
        if (out.Svg[i].HasClass("routine")) groups.push_back(i);
    EXPECT_EQ(groups.size(), routines.size());
    std::size_t bars = 0, shownMarks = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::size_t inGroup = 0;
        for (const XmlElement& element : out.Svg) {
            // A bar counts only if the routine's group is its direct parent. One drawn elsewhere
            // is missed here and shows up as a shortfall against the measured cells.
            inGroup += element.HasClass("bar") && element.Parent == groups[g];
            shownMarks += element.HasClass("mark") && element.Parent == groups[g];
        }
        // More groups than routines has been reported above already; the guard keeps the surplus
        // ones from reading past measuredIn.
        if (g < measuredIn.size()) {
            EXPECT_EQ(inGroup, measuredIn[g]) << "routine " << g + 1;
        }
        bars += inGroup;
    }
    EXPECT_EQ(bars, measured);
    EXPECT_EQ(shownMarks, marks);
    return out;
}

// Joins the texts with newlines, so a piece that is searched for cannot be pieced together from
// the end of one element and the start of the next.
std::string SvgTexts(const std::vector<XmlElement>& svg) {
    std::string all;
    for (const XmlElement& element : svg) all += element.Text + "\n";
    return all;
}

// Takes the first list by value and returns the altered copy, so a list passed in by name stays as
// it was. The additions go behind the slots already there.
std::vector<SlotOf> With(std::vector<SlotOf> slots, const std::vector<SlotOf>& more) {
    slots.insert(slots.end(), more.begin(), more.end());
    return slots;
}

class Table : public ::testing::Test {
protected:
    // Each test starts from a reset double. Tests that loop over cases reset it again for each
    // case, because the cases reuse the names run-1.json and up.
    void SetUp() override { testdouble::Reset(); }
};

TEST_F(Table, HostileRunsAreEscapedInEveryFormat) {
    struct Cell {
        std::size_t Record;  // 0: the header
        std::string Column;  // a header cell, or the field's number in the record
        std::string Value;
    };
    struct Case {
        const char* Name;
        std::vector<Json> Runs;
        std::vector<std::string> Routines;  // the labels of the columns in order
        std::vector<std::string> TextHas;
        std::vector<Cell> CsvHas;
        std::vector<std::string> SvgHas;
    };
    const std::string longLabel = std::string(300, 'x');
    // Sixty times the five characters of "word " make exactly 300, the last one a blank: a long
    // label that has places to break, beside one that has none.
    std::string wordy;
    while (wordy.size() < 300) wordy += "word ";
    const std::string longCpu(300, 'C');
    // As many runs as a table takes, with 20 CPU names and 3 days among them so that names
    // collide. Runs 1 and 61 are both CPU 0 on 2026-12-10 and need their numbers, "CPU 0 #61". Of
    // the four CPU 1 runs only run 22 is from that day, so "CPU 1 2026-12-10" is enough. Run 64
    // has 1800 + 63 = 1863 for its first routine.
    std::vector<Json> many;
    for (int i = 0; i < 64; ++i)
        many.push_back(RunWith(BuiltIns(1800 + i, 900 - i, 450 + (i % 7)), "CPU " + std::to_string(i % 20), false,
                               "2026-12-" + std::to_string(10 + i % 3) + "T01:00:00Z"));
    // Index 5 is run 6 and index 4 is slot 5, so record 6 must say N/A under Quendle / AVX2. The
    // figures go with the status, as a slot that did not run has none.
    many[5]["slots"][4]["status"] = "n/a";
    many[5]["slots"][4]["steady"] = nullptr;

    // Low controls must come out in caret form, ESC as ^[, while U+009B, the direction override
    // and the characters XML forbids become U+FFFD. Some literals are split because a hex escape
    // swallows every hex digit after it: "\x9b31m" would not end at 9b. The label with a zero byte
    // is built with its length, 21 bytes, as a plain literal would stop at the zero.
    const Case cases[] = {
        {"control characters",
         {RunWith(With(BuiltIns(), {{8, "Line\nbreak\x1b]52;c;aGk=\x07"}}), "CPU\x1b[2J\x07 one", false,
                  "2026\r\x1b[1A", "Linux\x1b]0;title\x07"),
          RunWith(BuiltIns(), "CPU \xc2\x9b" "31m two")},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2", "Line\nbreak\x1b]52;c;aGk=\x07"},
         {"CPU^[[2J^G one", "CPU \xef\xbf\xbd" "31m two", "Line^Jbreak"},
         {{0, "13", "Line^Jbreak^[]52;c;aGk=^G"}, {1, "2", "CPU^[[2J^G one"}, {1, "3", "2026^M^[[1A"},
          {1, "4", "Linux^[]0;title^G"}},
         {"CPU^[[2J^G one", "Line^Jbreak"}},
        {"300-character labels and CPU lines",
         {RunWith(With(BuiltIns(), {{8, longLabel}, {9, wordy}}), longCpu), RunWith(BuiltIns(), "Short CPU")},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2", longLabel, wordy},
         {"xxxxxxxxx...", "word word...", std::string(31, 'C') + "..."},
         {{0, "13", longLabel}, {0, "15", Printable(wordy)}, {1, "2", longCpu}},
         {}},
        {"a label in one run only",
         {RunWith(With(BuiltIns(), {{8, "Mine / SSE2", "measured", 640}})), RunWith(BuiltIns(), "Other CPU")},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2", "Mine / SSE2"},
         {"Mine / SSE2"},
         {{1, "Mine / SSE2", "640"}, {1, "Mine / SSE2 quiet", "yes"}, {2, "Mine / SSE2", ""},
          {2, "Mine / SSE2 quiet", ""}},
         {}},
        {"measured in one run, N/A in another",
         {RunWith(With(BuiltIns(), {{6, "Quendle / AVX-512BW", "measured", 230, false}}), "Zen 4"),
          RunWith(With(BuiltIns(), {{6, "Quendle / AVX-512BW", "n/a"}}), "Zen 1")},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2", "Quendle / AVX-512BW"},
         {"230*", "N/A"},
         {{1, "Quendle / AVX-512BW", "230"}, {1, "Quendle / AVX-512BW quiet", "no"},
          {2, "Quendle / AVX-512BW", "N/A"}, {2, "Quendle / AVX-512BW quiet", ""}},
         {"N/A"}},
        {"64 runs", many, {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2"}, {"CPU 1 2026-12-10", "CPU 0 #61"},
         {{6, "Quendle / AVX2", "N/A"}, {64, "Morvik / MMX", "1863"}}, {}},
        {"markup, separators and formulas",
         {RunWith(With(BuiltIns(), {{8, "<b>\"a\",b</b> & 'c'"}}), "=HYPERLINK(\"http://x\",\"y\")", false,
                  "@SUM(A1)", "+1,2"),
          RunWith(BuiltIns(), "-2")},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2", "<b>\"a\",b</b> & 'c'"},
         {"<b>\"a\",b</b> & 'c'", "=HYPERLINK"},
         {{0, "13", "<b>\"a\",b</b> & 'c'"}, {1, "2", "'=HYPERLINK(\"http://x\",\"y\")"}, {1, "3", "'@SUM(A1)"},
          {1, "4", "'+1,2"}, {2, "2", "'-2"}},
         {"<b>\"a\",b</b> & 'c'"}},
        {"characters XML or a terminal cannot take",
         {RunWith(With(BuiltIns(), {{8, std::string("A\0B \xef\xbf\xbf\xef\xbf\xbe \xe4\xb8\xad\xe6\x96\x87 e\xcc\x81", 21)}}),
                  "CPU \xe2\x80\xae" "reversed"),
          RunWith(BuiltIns())},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2",
          std::string("A\0B \xef\xbf\xbf\xef\xbf\xbe \xe4\xb8\xad\xe6\x96\x87 e\xcc\x81", 21)},
         {"A^@B", "CPU \xef\xbf\xbd" "reversed"},
         {{1, "2", "CPU \xef\xbf\xbd" "reversed"}},
         {"A^@B \xef\xbf\xbd\xef\xbf\xbd \xe4\xb8\xad\xe6\x96\x87"}},
        {"a label twice in one run",
         {RunWith(With(BuiltIns(), {{8, "Twin", "measured", 700}, {9, "Twin", "measured", 800}})),
          RunWith(With(BuiltIns(), {{8, "Twin", "measured", 710}}), "Other CPU")},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2", "Twin", "Twin"},
         {"Twin (slot 08)", "Twin (slot 09)"},
         {{1, "Twin (slot 08)", "700"}, {2, "Twin (slot 08)", "710"}, {1, "Twin (slot 09)", "800"},
          {2, "Twin (slot 09)", ""}},
         {}},
        {"no routine in any run",
         {RunWith({}, "Bare one"), RunWith({{8, "Gone", "empty"}}, "Bare two")},
         {},
         {"No run has a routine in any slot."},
         {{0, "6", "clock"}, {2, "2", "Bare two"}},
         {}},
        {"a Bad Boy",
         {RunWith(BuiltIns()), RunWith(With(BuiltIns(), {{2, "Dellan / SSE2", "bad boy"}}), "Other CPU")},
         {"Morvik / MMX", "Dellan / SSE2", "Quendle / AVX2"},
         {"Bad Boy"},
         {{2, "Dellan / SSE2", "Bad Boy"}, {2, "Dellan / SSE2 quiet", ""}},
         {"Bad Boy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this, files of the previous case, up to run-64.json, would still lie in the
        // double.
        testdouble::Reset();
        const Outputs out = EveryFormat(c.Runs);
        // An ASSERT here, since the lines below index into the document; a fault in it ends the
        // whole test and not just this case.
        ASSERT_FALSE(out.Document.is_discarded());
        std::vector<std::string> labels;
        for (const Json& routine : out.Document["routines"]) labels.push_back(routine["label"]);
        EXPECT_EQ(labels, c.Routines);
        for (const std::string& piece : c.TextHas) EXPECT_NE(out.Text.find(piece), std::string::npos) << piece << "\n" << out.Text;
        ASSERT_FALSE(out.Csv.empty());
        for (const Cell& cell : c.CsvHas) {
            ASSERT_LT(cell.Record, out.Csv.size());
            const auto& header = out.Csv[0];
            // A column is first looked up by its heading, such as "Mine / SSE2". A text like "13"
            // is no heading, so it is read as a field number: 7 + 2 * 3, the figure of the fourth
            // routine. Numbers serve where the heading is escaped or is itself what the case
            // checks.
            std::size_t column = std::find(header.begin(), header.end(), cell.Column) - header.begin();
            if (column == header.size()) column = std::stoul(cell.Column);
            ASSERT_LT(column, out.Csv[cell.Record].size()) << cell.Column;
            EXPECT_EQ(out.Csv[cell.Record][column], cell.Value) << "record " << cell.Record << ", " << cell.Column;
        }
        const std::string texts = SvgTexts(out.Svg);
        for (const std::string& piece : c.SvgHas) EXPECT_NE(texts.find(piece), std::string::npos) << piece;
    }
}

// The row of a name in the text's first block: the words after the name.
std::vector<std::string> RowCells(const std::string& text, const std::string& name) {
    // The blank after the name keeps "Zen1" from matching a longer name. The first match wins,
    // which is the row in the first block.
    for (const std::string& line : Lines(text))
        if (line.rfind(name + " ", 0) == 0) return Words(line.substr(name.size()));
    // No such row gives an empty list, which differs from any row the caller expects.
    return {};
}

TEST_F(Table, EachRowsFiguresInItsClockAndEachRoutinesFastestRun) {
    // The false on the last slot marks its figure as not quiet, and the text shows that as the
    // star in "1118*".
    const Json zen1 = RunWith({{1, "Morvik / MMX", "measured", 1850}, {2, "Dellan / SSE2", "measured", 900},
                               {5, "Quendle / AVX2", "measured", 1118, false}},
                              "Zen1");
    // The true gives this run core cycles. They lie 7 above the figures passed in, so 1200, 450
    // and 226 are expected as 1207, 457 and 233, and a row read in the wrong clock cannot pass
    // unnoticed.
    const Json zen4 = RunWith(BuiltIns(1200, 450, 226), "Zen4", true);
    const Json old = RunWith({{1, "Morvik / MMX", "measured", 3000}, {2, "Dellan / SSE2", "n/a"},
                              {5, "Quendle / AVX2", "n/a"}},
                             "Old");
    // Core cycles counted for the run, but not for one of its slots: the whole row reads the chain.
    Json partial = RunWith(BuiltIns(1300, 500, 250), "Partial", true);
    // Index 1 is slot 2. The expected row is 1300, 500, 250 and not 1307, 507, 257: one missing
    // core figure moves the other cells to the chain too, so that a row never mixes two clocks.
    partial["slots"][1]["steady"]["core"] = nullptr;
    const StoredRuns stored = StoreRuns({zen1, zen4, old, partial});
    const TableOutcome text = Tabulate(stored, TableFormat::Text);
    ASSERT_EQ(text.Status, 0) << text.Err;
    struct Row {
        const char* Name;
        std::vector<std::string> Cells;
    };
    for (const Row& row : {Row{"Zen1", {"chain", "1850", "900", "1118*"}}, Row{"Zen4", {"core", "1207", "457", "233"}},
                           Row{"Old", {"chain", "3000", "N/A", "N/A"}}, Row{"Partial", {"chain", "1300", "500", "250"}}})
        EXPECT_EQ(RowCells(text.Out, row.Name), row.Cells) << row.Name << "\n" << text.Out;
    // Each routine: the fastest run, its figure, the spread over the runs that measured it.
    for (const char* summary : {"  Morvik / MMX            Zen4        1207   2.49 x, 4 runs",
                                "  Dellan / SSE2           Zen4         457   1.97 x, 3 runs",
                                "  Quendle / AVX2          Zen4         233   4.80 x, 3 runs"})
        EXPECT_NE(text.Out.find(std::string(summary) + "\n"), std::string::npos) << summary << "\n" << text.Out;

    const Json document = Json::parse(Tabulate(stored, TableFormat::Json).Out);
    const Json& mmx = document["routines"][0];
    // Runs are named by their number from 1: run 2 is Zen4 with 1207 and run 3 is Old with 3000.
    EXPECT_EQ(mmx["fastest"], 2);
    EXPECT_EQ(mmx["slowest"], 3);
    EXPECT_EQ(mmx["measured_by"], 4);
    // The JSON carries the ratio unrounded; the 2.49 of the text would miss this tolerance.
    EXPECT_NEAR(mmx["spread"].get<double>(), 3000.0 / 1207.0, 1e-9);
    EXPECT_TRUE(mmx["slot"].is_null());
    const Json& runs = document["runs"];
    EXPECT_EQ(runs[1]["clock"], "core");
    EXPECT_EQ(runs[3]["clock"], "chain");
    // Compares the whole object, so a missing or an additional key fails as well as a wrong value.
    // A cell without a figure, below, keeps its keys and holds null in them.
    EXPECT_EQ(runs[1]["cells"][0], Json({{"slot", 1}, {"status", "measured"}, {"cycles", 1207}, {"quiet", true}}));
    EXPECT_EQ(runs[0]["cells"][2]["quiet"], false);
    EXPECT_EQ(runs[2]["cells"][1], Json({{"slot", 2}, {"status", "n/a"}, {"cycles", nullptr}, {"quiet", nullptr}}));
    EXPECT_EQ(runs[0]["file"], "run-1.json");
    EXPECT_EQ(document["program"], "New Quendle");
    EXPECT_EQ(document["table"], true);

    // A routine no run measured, and one that only one run measured.
    const StoredRuns few = StoreRuns({RunWith({{6, "Quendle / AVX-512BW", "n/a"}, {8, "Solo", "measured", 10}}, "A"),
                                      RunWith({{6, "Quendle / AVX-512BW", "n/a"}}, "B")});
    // The two new runs have overwritten run-1.json and run-2.json, so the names in stored no
    // longer stand for the runs they were made from. Nothing after this point may tabulate stored
    // again.
    const std::string fewText = Tabulate(few, TableFormat::Text).Out;
    EXPECT_NE(fewText.find("  Quendle / AVX-512BW     measured by no run\n"), std::string::npos) << fewText;
    EXPECT_NE(fewText.find("  Solo                    A         10   measured by 1 run\n"), std::string::npos) << fewText;
    const Json fewDocument = Json::parse(Tabulate(few, TableFormat::Json).Out);
    // Null says that there is nothing to name: no fastest run where none measured the routine, and
    // no spread where a single run did, since a ratio needs two figures.
    EXPECT_TRUE(fewDocument["routines"][0]["fastest"].is_null());
    EXPECT_TRUE(fewDocument["routines"][1]["spread"].is_null());
}

TEST_F(Table, RowsThatReadAlikeGetTheDayThenTheirNumber) {
    // Forty letters do not fit the name column, so the two CPU lines differ only beyond the cut.
    // The expected 28 letters, three dots and " #1" take 34 columns, as do the 31 letters and dots
    // in the hostile runs: the number takes its room from the name and does not widen the column.
    const std::string longCpu = std::string(40, 'L');
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Runs;  // CPU line, date
        std::vector<std::string> Text, Whole;                  // the names in the text, and in CSV and JSON
    };
    // Names that agree first get the day, and those that still agree get the run's number in the
    // table, not a count within their group: X on the 20th keeps its day, the two on the 21st
    // become #2 and #3. A name made this way can meet another run's own name. Both A runs reach "A
    // 2026-12-21", which run 1 already bears, so run 1 takes its own date "x" as well and the
    // others go on to their numbers.
    const Case cases[] = {
        {"different CPUs", {{"Zen 1", "2026-12-21T01:00:00Z"}, {"Zen 4", "2026-12-21T01:00:00Z"}},
         {"Zen 1", "Zen 4"}, {"Zen 1", "Zen 4"}},
        {"one CPU, two days", {{"Zen 1", "2026-12-20T01:00:00Z"}, {"Zen 1", "2026-12-21T01:00:00Z"}},
         {"Zen 1 2026-12-20", "Zen 1 2026-12-21"}, {"Zen 1 2026-12-20", "Zen 1 2026-12-21"}},
        {"one CPU, one day", {{"Zen 1", "2026-12-21T01:00:00Z"}, {"Zen 1", "2026-12-21T02:00:00Z"}},
         {"Zen 1 #1", "Zen 1 #2"}, {"Zen 1 #1", "Zen 1 #2"}},
        {"the day tells one apart, the number the others",
         {{"X", "2026-12-20T01:00:00Z"}, {"X", "2026-12-21T01:00:00Z"}, {"X", "2026-12-21T09:00:00Z"}, {"Y", "z"}},
         {"X 2026-12-20", "X #2", "X #3", "Y"}, {"X 2026-12-20", "X #2", "X #3", "Y"}},
        {"alike only where the text cuts them",
         {{longCpu + " one", "2026-12-21T01:00:00Z"}, {longCpu + " two", "2026-12-21T01:00:00Z"}},
         {std::string(28, 'L') + "... #1", std::string(28, 'L') + "... #2"}, {longCpu + " one", longCpu + " two"}},
        {"a date that is no date", {{"Z", "\x1b[2J today"}, {"Z", "\x1b[2J today"}}, {"Z #1", "Z #2"},
         {"Z #1", "Z #2"}},
        {"a name raised into another's day", {{"A 2026-12-21", "x"}, {"A", "2026-12-21T01:00:00Z"}, {"A", "2026-12-21T01:00:00Z"}},
         {"A 2026-12-21 x", "A #2", "A #3"}, {"A 2026-12-21 x", "A #2", "A #3"}},
        {"a name raised into another's number: all by number",
         {{"A #2", "x"}, {"A", "2026-12-21T01:00:00Z"}, {"A", "2026-12-21T01:00:00Z"}},
         {"A #2 #1", "A #2", "A #3"}, {"A #2 #1", "A #2", "A #3"}},
        {"no CPU line: the file's name", {{"", "d"}, {"B", "d"}}, {"run-1.json", "B"}, {"run-1.json", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testdouble::Reset();
        std::vector<Json> runs;
        for (const auto& [cpu, date] : c.Runs) runs.push_back(RunWith(BuiltIns(), cpu, false, date));
        const StoredRuns stored = StoreRuns(runs);
        const RunTable table = Arranged(stored);
        EXPECT_EQ(RowNames(table, TableNameWidth), c.Text);
        // A width of 0 asks for the names uncut. The CSV and JSON use these, so two long CPU lines
        // that differ only at their end need no number there.
        EXPECT_EQ(RowNames(table, 0), c.Whole);
        std::vector<std::string> inJson;
        const Json document = Json::parse(Tabulate(stored, TableFormat::Json).Out);
        for (const Json& run : document["runs"]) inJson.push_back(run["name"]);
        EXPECT_EQ(inJson, c.Whole);
    }
}

TEST_F(Table, ColumnsTheLinesCannotHoldWrapIntoBlocks) {
    std::vector<SlotOf> sixteen, fifteen;
    // The figures tell run and slot apart: 1000 + s in the first run and 2000 + s in the second.
    // The second run takes its labels from the first, so both fall into the same columns, and it
    // leaves out routine 3.
    for (int s = 1; s <= 16; ++s) {
        sixteen.push_back({s, "Routine " + std::to_string(s) + " / SSE2", "measured", 1000u + static_cast<unsigned>(s)});
        if (s != 3) fifteen.push_back({s, sixteen.back().Label, "measured", 2000u + static_cast<unsigned>(s)});
    }
    const StoredRuns stored = StoreRuns({RunWith(sixteen, "Wide one"), RunWith(fifteen, "Wide two")});
    const std::string text = Tabulate(stored, TableFormat::Text).Out;
    const std::vector<std::string> lines = Lines(text);
    std::size_t blocks = 0;
    std::vector<std::string> one, two;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        EXPECT_LE(DisplayWidth(lines[at]), 90u) << lines[at];
        // Only block headers start with "Run " at the left edge, and the two rows must stand
        // directly below each of them.
        if (lines[at].rfind("Run ", 0) != 0) continue;
        ++blocks;
        ASSERT_LT(at + 2, lines.size());
        // Gathers the cells of both rows block by block, so that in the end each list reads like
        // one line that was never wrapped.
        for (const auto& [line, cells] : {std::pair{lines[at + 1], &one}, std::pair{lines[at + 2], &two}}) {
            const std::vector<std::string> words = Words(line);
            // Makes sure that there are three words to skip below: the two of the name and the
            // clock.
            ASSERT_GE(words.size(), 3u) << line;
            cells->insert(cells->end(), words.begin() + 3, words.end());  // "Wide", "one", clock
        }
    }
    EXPECT_GE(blocks, 2u) << text;
    // The figures of all blocks together, each column once, in the order of the slots; the
    // second run has no routine 3 and its cell stays empty.
    std::vector<std::string> expectedOne, expectedTwo;
    // The order and the number of figures are both checked, so a column repeated in two blocks or
    // lost between them fails. The second list has 15 figures because Words passes over the blank
    // cell of routine 3.
    for (int s = 1; s <= 16; ++s) {
        expectedOne.push_back(std::to_string(1000 + s));
        if (s != 3) expectedTwo.push_back(std::to_string(2000 + s));
    }
    EXPECT_EQ(one, expectedOne) << text;
    EXPECT_EQ(two, expectedTwo) << text;
}

TEST_F(Table, ColourMarksTheFastestAndSlowestOfEachRoutineAndOnlyThem) {
    // Only the first routine differs between the runs: 1000, 800 and 1200. The other two are equal
    // in all three runs, so they have neither a fastest nor a slowest to mark.
    const StoredRuns stored = StoreRuns({RunWith(BuiltIns(1000, 900, 450), "Middle"), RunWith(BuiltIns(800, 900, 450), "Fast"),
                                         RunWith(BuiltIns(1200, 900, 450), "Slow")});
    const std::string coloured = Tabulate(stored, TableFormat::Text, true).Out;
    const std::string plain = Tabulate(stored, TableFormat::Text, false).Out;
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    // Gives the first line that starts with the name, which is the table row, since the summary
    // lines that mention the same runs are indented. The line is returned by value because the
    // list it comes from ends with the lambda.
    const auto row = [&](const char* name) {
        for (const std::string& line : Lines(coloured))
            if (line.rfind(name, 0) == 0) return line;
        return std::string();
    };
    EXPECT_NE(row("Fast").find("\x1b[32m800\x1b[0m"), std::string::npos) << row("Fast");
    EXPECT_NE(row("Slow").find("\x1b[31m1200\x1b[0m"), std::string::npos) << row("Slow");
    EXPECT_EQ(row("Middle").find('\x1b'), std::string::npos) << "neither fastest nor slowest, and equal figures";
    // Two coloured cells, each with one sequence to switch the colour on and one to reset it. A
    // fifth would mean colour somewhere else, for instance in the summary.
    EXPECT_EQ(std::count(coloured.begin(), coloured.end(), '\x1b'), 4);
    std::string stripped = coloured;
    // Cuts out each sequence from the escape character up to and including its "m". What is left
    // must be the plain table to the byte, so the padding has to be reckoned from the visible
    // figure and not from the longer coloured string.
    for (std::size_t at; (at = stripped.find('\x1b')) != std::string::npos;)
        stripped.erase(at, stripped.find('m', at) - at + 1);
    EXPECT_EQ(stripped, plain);
}

TEST_F(Table, AFileItCannotTabulateAndTheWrongNumberOfRunsAreRefused) {
    const std::string good = RunWith(BuiltIns()).dump();
    // Takes the first of the 16 slots away; the rest of the run stays well-formed JSON, so only
    // the check of the slots can refuse it.
    Json fifteen = RunWith(BuiltIns());
    fifteen["slots"].erase(fifteen["slots"].begin());
    struct Case {
        const char* Name;
        int Count;               // runs named
        int Faulty;              // the one stored with Content; -1: none
        std::string Content;     // "": not stored at all
        std::string Err;
    };
    // The counts 1 and 65 lie just outside the range, and their files are all good, so the number
    // alone is the reason. A fault in the last of 64 shows that reading goes on to the end. The
    // first 100 characters of a run leave its outer brace open, so they cannot be valid JSON.
    const Case cases[] = {
        {"one run", 1, -1, "", "quendle: '--table' takes 2 to 64 runs saved with --json, not 1 (see quendle --help)"},
        {"no run", 0, -1, "", "quendle: '--table' takes 2 to 64 runs saved with --json, not 0 (see quendle --help)"},
        {"65 runs", 65, -1, "", "quendle: '--table' takes 2 to 64 runs saved with --json, not 65 (see quendle --help)"},
        {"a missing file", 3, 2, "", "quendle: run-3.json: no such file"},
        {"a damaged file", 4, 3, fifteen.dump(), "quendle: run-4.json: is not a whole run: \"slots\" lists 15 slots, not 16"},
        {"another program's", 2, 0, R"({"program": "Other"})",
         "quendle: run-1.json: is not a run saved by quendle --json: its \"program\" is \"Other\""},
        {"the last of 64 cut short", 64, 63, good.substr(0, 100), "quendle: run-64.json: is not valid JSON"},
    };
    for (const Case& c : cases) {
        // The missing file depends on this: the 65 runs of an earlier case included a good
        // run-3.json.
        testdouble::Reset();
        std::vector<std::string> names;
        for (int i = 0; i < c.Count; ++i) {
            names.push_back("run-" + std::to_string(i + 1) + ".json");
            // The faulty run is stored with its own content, or left out if that is empty, but its
            // name stays in the list either way.
            if (i != c.Faulty) Store(names.back(), good);
            else if (!c.Content.empty()) Store(names.back(), c.Content);
        }
        std::vector<const char*> pointers;
        for (const std::string& name : names) pointers.push_back(name.c_str());
        // A refusal must not depend on the format: status 2, nothing on the output, and one line
        // for the error. With no runs the pointer may be null, so the count has to be judged
        // before any name is looked at.
        for (TableFormat format : {TableFormat::Text, TableFormat::Csv, TableFormat::Json, TableFormat::Svg}) {
            const TableOutcome outcome = TabulateRuns(pointers.data(), c.Count, format, false);
            EXPECT_EQ(outcome.Status, 2) << c.Name;
            EXPECT_EQ(outcome.Out, "") << c.Name;
            // Compares only the beginning, which leaves room for details behind the expected
            // words.
            EXPECT_EQ(outcome.Err.rfind(c.Err, 0), 0u) << c.Name << ": " << outcome.Err;
            EXPECT_EQ(outcome.Err.find('\n'), std::string::npos) << c.Name;
        }
    }
}

TEST_F(Table, TheChartGoesIntoItsFileAndNeverOverARun) {
    const StoredRuns stored = StoreRuns({RunWith(BuiltIns(), "A"), RunWith(BuiltIns(), "B")});
    const std::string chart = Tabulate(stored, TableFormat::Svg).Out;
    auto& files = testdouble::Get().Files;
    // Indexing makes an entry for a name that has none, so this is only for files known to be
    // there. The check on full.svg below uses count instead; asking here would create the very
    // file that must be absent.
    const auto bytesOf = [&](const std::string& name) {
        return std::string(files[name].Bytes.begin(), files[name].Bytes.end());
    };
    // The old content must be replaced as a whole, not added to or partly kept.
    Store("chart.svg", "an older chart, longer than nothing at all");
    EXPECT_EQ(RunTableCommand(stored.Pointers.data(), 2, TableFormat::Svg, "chart.svg"), 0);
    EXPECT_EQ(bytesOf("chart.svg"), chart);
    EXPECT_EQ(testdouble::Get().StandardOutput, "");

    // A dash stands for standard output. The output was still empty after the first call, so it
    // must now equal the chart exactly, with no message around it.
    EXPECT_EQ(RunTableCommand(stored.Pointers.data(), 2, TableFormat::Svg, "-"), 0);
    EXPECT_EQ(testdouble::Get().StandardOutput, chart);

    // A chart named as one of the runs would destroy it.
    const std::string run = bytesOf("run-2.json");
    // Status 2, as for the other refusals, and the run must be unchanged afterwards: the names
    // have to be compared before the file is opened for writing, since opening it could already
    // empty it.
    EXPECT_EQ(RunTableCommand(stored.Pointers.data(), 2, TableFormat::Svg, "run-2.json"), 2);
    EXPECT_EQ(bytesOf("run-2.json"), run);

    // A file that cannot be written, and one the disk cannot hold whole: status 1, no half chart.
    files["locked.svg"].ReadOnly = true;
    EXPECT_EQ(RunTableCommand(stored.Pointers.data(), 2, TableFormat::Svg, "locked.svg"), 1);
    EXPECT_EQ(bytesOf("locked.svg"), "");
    // The double takes only this many bytes, too few for the chart, so the write breaks off in the
    // middle. The started file must then be gone again, not left behind cut short.
    testdouble::Get().WriteBudget = 100;
    EXPECT_EQ(RunTableCommand(stored.Pointers.data(), 2, TableFormat::Svg, "full.svg"), 1);
    EXPECT_EQ(files.count("full.svg"), 0u);
}

// The axis of the chart: 0, then equal round steps (1, 2 or 5 times a power of ten) up to
// a top above the highest bar with room for its figure, and not a step more.
TEST_F(Table, TheChartsAxisRisesInRoundStepsJustAboveTheHighestBar) {
    // The values run from 0, where no bar has any height, through small ones, where steps cannot
    // go below 1, to one far beyond 32 bits.
    for (const std::uint64_t highest : {0ull, 1ull, 7ull, 451ull, 1118ull, 7262ull, 99999ull, 1000000000000ull}) {
        testdouble::Reset();
        // The second routine is N/A in both runs, so the highest bar is the given figure alone.
        const std::vector<SlotOf> slots{{1, "Morvik / MMX", "measured", highest}, {2, "Dellan / SSE2", "n/a"}};
        const StoredRuns stored = StoreRuns({RunWith(slots, "A"), RunWith(slots, "B")});
        std::vector<XmlElement> svg;
        std::string fault;
        ASSERT_TRUE(ReadXml(Tabulate(stored, TableFormat::Svg).Out, svg, fault)) << fault;
        std::vector<std::uint64_t> ticks;
        // Collects the numbers written directly inside the axis group and passes over its other
        // texts. NoParent has to be ruled out before Parent is used as an index, and the digits
        // are checked before stoull, which would throw on a word.
        for (const XmlElement& element : svg)
            if (element.Name == "text" && element.Parent != NoParent && svg[element.Parent].HasClass("axis") &&
                !element.Text.empty() && element.Text.find_first_not_of("0123456789") == std::string::npos)
                ticks.push_back(std::stoull(element.Text));
        ASSERT_GE(ticks.size(), 2u) << highest;
        EXPECT_EQ(ticks[0], 0u) << highest;
        const std::uint64_t step = ticks[1];
        // Finds the largest power of ten not above the step, so a step of 200 gives 100 and passes
        // as twice the power. A step of 0 leaves the power at 1 and fails all three comparisons.
        std::uint64_t power = 1;
        while (power * 10 <= step) power *= 10;
        EXPECT_TRUE(step == power || step == 2 * power || step == 5 * power) << highest << ": a step of " << step;
        for (std::size_t k = 1; k < ticks.size(); ++k) EXPECT_EQ(ticks[k] - ticks[k - 1], step) << highest;
        // The highest bar plus 15 percent must fit under the top, which is the room for its
        // figure. For 451 that is 518.65, so a top of 600 in steps of 100 is high enough.
        EXPECT_GE(static_cast<double>(ticks.back()), static_cast<double>(highest) * 1.15) << highest;
        // One step less would no longer be enough: with steps of 100, 500 lies below 518.65. For a
        // highest of 0 the limit is 1 instead of 0, so that an axis of a single step passes and a
        // second step does not.
        EXPECT_LT(static_cast<double>(ticks.back() - step), std::max(1.0, static_cast<double>(highest) * 1.15)) << highest;
        // Keeps the steps from being too fine. Steps of 20 would also stop just above 518.65, at
        // 520, but need 27 ticks.
        EXPECT_LE(ticks.size(), 12u) << highest;
    }
}

// Checks the parsing alone, with the expected files compared as names; none of them has to exist.
TEST(TableCommandLine, TheRunsUpToTheNextOptionAndOneFormat) {
    std::vector<std::string> seventy{"quendle", "--table"};
    for (int i = 0; i < 70; ++i) seventy.push_back("r" + std::to_string(i) + ".json");
    // Filled only once all the strings are in place, as growing the list of strings could move
    // their characters.
    std::vector<const char*> seventyArguments;
    for (const std::string& argument : seventy) seventyArguments.push_back(argument.c_str());
    struct Case {
        std::vector<const char*> Arguments;
        RunMode Mode;
        std::vector<std::string> Runs;
        // Null where the case has no chart; the file name is then not compared.
        const char* Chart = nullptr;
        const char* Refusal = nullptr;  // what the refusal must name
    };
    // The format may stand before or after --table, and the list of runs ends at the next option.
    // "-a" is not an option, so it counts as a run. Too few runs are no fault of the command line:
    // the mode is still a table one with a count of 0, and the table itself refuses it.
    const Case cases[] = {
        {{"quendle", "--table", "a.json", "b.json"}, RunMode::Table, {"a.json", "b.json"}},
        {{"quendle", "--table", "a", "b", "c", "--csv"}, RunMode::TableCsv, {"a", "b", "c"}},
        {{"quendle", "--csv", "--table", "a", "b"}, RunMode::TableCsv, {"a", "b"}},
        {{"quendle", "--table", "a", "b", "--json"}, RunMode::TableJson, {"a", "b"}},
        {{"quendle", "--json", "--table", "-a", "b"}, RunMode::TableJson, {"-a", "b"}},
        {{"quendle", "--table", "a", "b", "--svg", "c.svg"}, RunMode::TableSvg, {"a", "b"}, "c.svg"},
        {{"quendle", "--svg", "-", "--table", "a", "b"}, RunMode::TableSvg, {"a", "b"}, "-"},
        {{"quendle", "--table"}, RunMode::Table, {}},  // the table refuses the number
        {{"quendle", "--table", "--csv"}, RunMode::TableCsv, {}},
        {{"quendle", "--table", "a", "--svg"}, RunMode::Refused, {}, nullptr, "'--svg' takes a file name for the chart"},
        {{"quendle", "--csv"}, RunMode::Refused, {}, nullptr, "'--csv' goes with --table"},
        {{"quendle", "--svg", "x.svg"}, RunMode::Refused, {}, nullptr, "'--svg' goes with --table"},
        {{"quendle", "--json", "--csv"}, RunMode::Refused, {}, nullptr, "not '--csv' as well"},
        {{"quendle", "--table", "a", "b", "--csv", "--json"}, RunMode::Refused, {}, nullptr, "not '--json' as well"},
        {{"quendle", "--table", "a", "b", "--compare", "c", "d"}, RunMode::Refused, {}, nullptr, "not '--compare'"},
        {{"quendle", "--table", "a", "--table", "b"}, RunMode::Refused, {}, nullptr, "not '--table' as well"},
        {{"quendle", "--table", "a", "b", "--routine", "x.so:f"}, RunMode::Refused, {}, nullptr, "'--routine' goes with"},
        {{"quendle", "--table", "a", "b", "--budget", "100"}, RunMode::Refused, {}, nullptr, "not '--budget' as well"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(static_cast<int>(c.Arguments.size()), c.Arguments.data());
        std::string shown;
        for (std::size_t i = 1; i < c.Arguments.size(); ++i) shown += std::string(" ") + c.Arguments[i];
        EXPECT_EQ(line.Mode, c.Mode) << shown;
        if (c.Refusal != nullptr) {
            // Has to stop here on null, because making a string from a null pointer on the next
            // line is undefined.
            ASSERT_NE(line.Refusal, nullptr) << shown;
            EXPECT_NE(std::string(line.Refusal).find(c.Refusal), std::string::npos) << line.Refusal;
            // A refused line has no runs or chart worth comparing, which is why those cases leave
            // their list empty.
            continue;
        }
        ASSERT_EQ(line.TableCount, static_cast<int>(c.Runs.size())) << shown;
        // One side is a std::string, so this compares characters. The chart below has a plain
        // pointer on both sides and needs EXPECT_STREQ, as EXPECT_EQ would compare addresses.
        for (std::size_t i = 0; i < c.Runs.size(); ++i) EXPECT_EQ(line.TableFiles[i], c.Runs[i]) << shown;
        if (c.Chart != nullptr) {
            EXPECT_STREQ(line.Files[0], c.Chart) << shown;
        }
    }
    // More runs than a table takes: counted, so that the table can say how many.
    const CommandLine line = ParseCommandLine(static_cast<int>(seventyArguments.size()), seventyArguments.data());
    EXPECT_EQ(line.Mode, RunMode::Table);
    EXPECT_EQ(line.TableCount, 70);
    // The names count from r0, so r63.json is the 64th, the last that a table has room for.
    EXPECT_STREQ(line.TableFiles[63], "r63.json");
    // None of these files was stored, yet the refusal must speak of the number 70 and not of a
    // missing file: the count is judged before the first run is read.
    const TableOutcome refused = TabulateRuns(line.TableFiles.data(), line.TableCount, TableFormat::Text, false);
    EXPECT_EQ(refused.Status, 2);
    EXPECT_NE(refused.Err.find("not 70"), std::string::npos) << refused.Err;
}

}  // namespace
