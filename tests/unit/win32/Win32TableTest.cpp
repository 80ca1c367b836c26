// --table on the real file and output calls: hostile runs in files whose names the ANSI code
// page lacks, the chart written into such a file, and the CSV and the text on standard
// output as a file gets them.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/PrintableText.h"
#include "app/Table.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Probe.h"
#include "tests/unit/app/TableChecks.h"

namespace {

using namespace tablechecks;

// Feeds the table command three run files and checks what it leaves in real files, as a chart, as
// CSV and as text. The fixture writes the runs through Put before each test and deletes them
// afterwards. Run sends standard output to a file around the command, puts it back, and reads the
// file through Get. The tests then parse those bytes instead of comparing whole outputs, so they
// depend on the figures and names set up in the fixture.
bool Put(const std::string& name, const std::string& bytes) {
    const platform::HANDLE file = platform::CreateFileA(name.c_str(), platform::GENERIC_WRITE, 0,
                                                        platform::CREATE_ALWAYS, platform::FILE_ATTRIBUTE_NORMAL);
    if (file == platform::INVALID_HANDLE_VALUE) return false;
    std::uint32_t written = 0;
    // A short write counts as a failure too, even when the call itself succeeds.
    const bool ok = platform::WriteFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written) &&
                    written == bytes.size();
    // The close comes first in the condition, so the handle is released even after a failed write.
    return platform::CloseHandle(file) && ok;
}

std::string Get(const std::string& name) {
    const platform::HANDLE file = platform::CreateFileA(name.c_str(), platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                        platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
    if (file == platform::INVALID_HANDLE_VALUE) return "<none>";
    std::string bytes;
    std::array<char, 16384> piece{};
    // At the end of a file ReadFile succeeds with zero bytes, which ends the loop. A read error
    // ends it as well, so the result is then just what came before.
    for (std::uint32_t read = 0; platform::ReadFile(file, piece.data(), piece.size(), &read) && read > 0;)
        bytes.append(piece.data(), read);
    platform::CloseHandle(file);
    return bytes;
}

class Win32Table : public testing::Test {
protected:
    void SetUp() override {
        // Runs of three machines, one of them hostile; the names are Cyrillic and Japanese.
        const std::vector<Json> runs = {
            RunWith({{1, "Morvik / MMX", "measured", 1862}, {3, "Quendle / SSE2 unpack", "measured", 900},
                     {5, "Quendle / AVX2", "measured", 1118, false}, {6, "Quendle / AVX-512BW", "n/a"}},
                    "AMD Ryzen 7 1700 Eight-Core Processor"),
            RunWith({{1, "Morvik / MMX", "measured", 1207}, {3, "Quendle / SSE2 unpack", "measured", 452},
                     {5, "Quendle / AVX2", "measured", 226}, {6, "Quendle / AVX-512BW", "measured", 119}},
                    "AMD Ryzen 9 7950X 16-Core Processor", true),
            RunWith({{1, "Morvik / MMX", "measured", 1900}, {3, "Quendle / SSE2 unpack", "bad boy"},
                     {8, "<x>\x1b[2J\r\n\"q\",=1 " + std::string(300, 'w'), "measured", 640}},
                    "=CPU\x1b]0;t\x07 \xef\xbf\xbf", false, "\x1b[1A", "Windows\r\n"),
        };
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // The name is recorded before the file is written, so TearDown also removes a file
            // whose writing failed halfway. The second run gets the Japanese name, the other two
            // Cyrillic ones.
            names_.push_back((i == 1 ? "w32table_表_" : "w32table_прогон_") + std::to_string(i + 1) + ".json");
            ASSERT_TRUE(Put(names_.back(), runs[i].dump()));
        }
        // Pointers are taken only after the last name is in. A growing vector moves its strings,
        // and short ones keep their characters inside the object, so earlier pointers could
        // dangle. For the same reason names_ must not change after this.
        for (const std::string& name : names_) pointers_.push_back(name.c_str());
    }
    void TearDown() override {
        for (const std::string& name : names_) platform::DeleteFileA(name.c_str());
        // Not every test makes a chart, so the results of these deletions are ignored.
        for (const char* name : {Chart, Out}) platform::DeleteFileA(name);
    }

    // The command with standard output a file; its status, and the file's bytes in out.
    int Run(quendle::TableFormat format, const char* chart, std::string& out) {
        void* previous = win32probe::OutputToFile(Out);
        EXPECT_NE(previous, nullptr);
        const int status = quendle::RunTableCommand(pointers_.data(), static_cast<int>(pointers_.size()), format, chart);
        // Output is put back before the file is read, so a failure in reading is not reported into
        // the file under test.
        win32probe::RestoreOutput(previous);
        out = Get(Out);
        return status;
    }

    static constexpr const char* Chart = "w32table_диаграмма.svg";
    static constexpr const char* Out = "w32table_out.txt";
    std::vector<std::string> names_;
    std::vector<const char*> pointers_;
};

TEST_F(Win32Table, TheChartIsWrittenIntoAFileOfAnyNameAsWellFormedXml) {
    std::string out;
    ASSERT_EQ(Run(quendle::TableFormat::Svg, Chart, out), 0);
    EXPECT_EQ(out, "");
    const std::string chart = Get(Chart);
    std::vector<XmlElement> elements;
    std::string fault;
    ASSERT_TRUE(ReadXml(chart, elements, fault)) << fault;
    std::size_t bars = 0, marks = 0, hatched = 0;
    for (const XmlElement& element : elements) {
        bars += element.HasClass("bar");
        marks += element.HasClass("mark");
        hatched += element.HasClass("not-quiet");
    }
    // Three in the first run, four in the second and two in the third. A routine missing from a
    // run adds neither a bar nor a mark.
    EXPECT_EQ(bars, 9u);     // measured cells
    EXPECT_EQ(marks, 2u);    // one N/A, one Bad Boy
    EXPECT_EQ(hatched, 1u);  // the AVX2 figure of the first run
    EXPECT_EQ(chart.find('\r'), std::string::npos) << "the file gets the bytes as they are";
    // Over a run it is refused, and the run stays as it was.
    const std::string run = Get(names_[1]);
    // The chart's target is here also one of the command's inputs, so writing it would destroy a
    // run.
    EXPECT_EQ(Run(quendle::TableFormat::Svg, names_[1].c_str(), out), 2);
    EXPECT_EQ(Get(names_[1]), run);
}

TEST_F(Win32Table, TheCsvReachesAFileInCrLfLinesCellForCell) {
    std::string csv;
    ASSERT_EQ(Run(quendle::TableFormat::Csv, nullptr, csv), 0);
    // A doubled CR would show that line ends already written as CR LF were translated a second
    // time.
    EXPECT_EQ(csv.find("\r\r"), std::string::npos);
    std::vector<std::vector<std::string>> records;
    std::string fault;
    ASSERT_TRUE(ReadCsv(csv, records, fault)) << fault;
    // One heading record and one for each run, so records[1] is the first run.
    ASSERT_EQ(records.size(), 4u);
    // Seven columns describe the run, then each routine has two: its figure at 7 + 2k and whether
    // it was quiet at 8 + 2k. AVX2 is k = 2, hence columns 11 and 12.
    const std::size_t columns = 7 + 2 * 5;  // MMX, SSE2 unpack, AVX2, AVX-512BW, the hostile one
    for (const auto& record : records) EXPECT_EQ(record.size(), columns);
    // Control characters come out in caret form, ESC as ^[ and CR LF as ^M^J. The quotes and the
    // comma come back unchanged because ReadCsv undoes the quoting.
    EXPECT_EQ(records[0][15], "<x>^[[2J^M^J\"q\",=1 " + std::string(300, 'w'));
    // A leading equals sign gets an apostrophe in front, so a spreadsheet does not take the cell
    // for a formula.
    EXPECT_EQ(records[3][2], "'=CPU^[]0;t^G \xef\xbf\xbf");
    EXPECT_EQ(records[3][4], "Windows^M^J");
    EXPECT_EQ(records[3][5], quendle::Printable(names_[2]));
    EXPECT_EQ(records[1][9], "900");
    EXPECT_EQ(records[3][9], "Bad Boy");
    EXPECT_EQ(records[1][11], "1118");
    EXPECT_EQ(records[1][12], "no");
    // The file holds 119 for this run, but as a core run its figure is expected with CoreOffset
    // added.
    EXPECT_EQ(records[2][13], std::to_string(119 + CoreOffset));
    EXPECT_EQ(records[1][13], "N/A");
    EXPECT_EQ(records[2][6], "core");
}

TEST_F(Win32Table, TheTextReachesAFileWithinNinetyColumnsAndNoControl) {
    std::string text;
    ASSERT_EQ(Run(quendle::TableFormat::Text, nullptr, text), 0);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        // Text after the last CR LF fails here too, so the output cannot end in an unfinished
        // line.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        const std::string line = text.substr(at, end - at);
        EXPECT_LE(quendle::DisplayWidth(line), 90u) << line;
        // The bytes are taken as unsigned, so UTF-8 bytes from 0x80 up pass, while a lone CR or LF
        // inside a line fails.
        for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "a control in: " << line;
        at = end + 2;
        ++lines;
    }
    // Without this an empty output would pass, since the loop would check nothing.
    EXPECT_GT(lines, 10u);
    // The name has 35 characters and is cut to 31 and three dots, 34 columns in all.
    EXPECT_NE(text.find("AMD Ryzen 9 7950X 16-Core Proce...  core"), std::string::npos) << text;
    EXPECT_NE(text.find("=CPU^[]0;t^G"), std::string::npos) << text;
}

}  // namespace
