// The main screen as the user sees it after the first pass: frame, header lines, table,
// legend and their colours, the counts of the timed slots, and the help and info
// screens found where the run command starts the bench.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <regex>
#include <sstream>

#include "tests/SlotTableRows.h"
#include "tests/e2e/TmuxSession.h"

namespace e2e {
namespace {

// Where a pass ends: the last slot's row, with its label as the table has it.
constexpr int LastSlotRow = quendle::SlotRow(quendle::SlotCount);
std::string LastLabel() { return quendle::rows::Label(quendle::SlotCount); }
const std::string EmptyLabel = "Here can be your advertisement";

// Terminal colour numbers (red 1, green 2, blue 4, bright + 8) of the console's attributes.
constexpr int Blue = 4, Grey = 7, White = 15, Black = 0;
constexpr int LightCyan = 14, Yellow = 11;


// PRETTY_NAME of the machine's os-release, as far as a plain quoted value goes.
std::string PrettyName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                std::string value = line.substr(12);
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
                return value;
            }
    }
    return {};
}

bool ProcessorHasSse42() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("flags", 0) == 0) return line.find(" sse4_2") != std::string::npos;
    return false;
}

// The flags the kernel reports, as " flag flag ... ", for whole-word lookups.
std::string CpuFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("flags", 0) == 0) return line.substr(line.find(':') + 1) + " ";
    return {};
}

bool HasFlags(const std::string& flags, const std::vector<const char*>& wanted) {
    for (const char* flag : wanted)
        if (flags.find(std::string(" ") + flag + " ") == std::string::npos) return false;
    return true;
}

class MainScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TmuxVersion().empty()) << "the end-to-end tests need tmux (apt-get install tmux)";
        // C.UTF-8 has no thousands separator, so the counts keep the initial ".".
        ASSERT_TRUE(session.Start({"env", "LC_ALL=C.UTF-8", QuendleBinary()})) << session.LastError();
        ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    }
    void TearDown() override {
        if (!session.PaneDead()) {
            EXPECT_TRUE(session.Quit());
        }
    }
    TmuxSession session;
};

TEST_F(MainScreenTest, FrameTableAndLegendStandAtTheirCells) {
    const std::vector<std::string> screen = session.Screen();
    ASSERT_GE(screen.size(), 40u);
    std::string border3 = "├";
    std::string border37 = "├";
    for (int column = 1; column < 89; ++column) {
        const bool divider = column == 35 || column == 45 || column == 56 || column == 67 || column == 78;
        border3 += divider ? "┬" : "─";
        border37 += divider ? "┴" : "─";
    }
    struct Row {
        int row;
        std::string text;
    };
    const Row rows[] = {
        {3, border3 + "┤"},
        {4, "│        Algorithm notes           │Proc Size│ Test # 1 │ Test # 2 │ Test # 3 │ Test # 4 │"},
        {5, "├──────────────────────────────────┼─────────┼──────────┼──────────┼──────────┼──────────┤"},
        {37, border37 + "┤"},
        {38, "│ Esc         Exit       Copy       Run       View       Save       Info       F1 Help   │"},
        {39, "└" + [] { std::string s; for (int i = 0; i < 88; ++i) s += "─"; return s; }() + "┘"},
    };
    for (const Row& r : rows) EXPECT_EQ(session.Cells(0, r.row, 90), r.text) << "row " << r.row;
    for (int slot = 1; slot <= 16; ++slot) {
        char number[3];
        std::snprintf(number, sizeof number, "%02d", slot);
        EXPECT_EQ(session.Cells(0, 4 + 2 * slot, 4), std::string("│") + number + " ");
    }
    // The date stamp in the top border, in UTC.
    const std::string top = session.Cells(61, 0, 29);
    EXPECT_TRUE(std::regex_match(top, std::regex(R"(─\[\d\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-20\d\d at \d\d:\d\d GMT\]─┐)")))
        << top;
}

TEST_F(MainScreenTest, ColoursFollowTheLayout) {
    struct Cell {
        int column, row, foreground, background;
    };
    const Cell cells[] = {
        {0, 0, White, Blue},       {70, 0, LightCyan, Blue},  // frame, date stamp
        {1, 1, LightCyan, Blue},   {7, 1, Yellow, Blue},      // "OS  :", the OS line
        {1, 2, LightCyan, Blue},   {7, 2, White, Blue},       // "CPU :", the CPU line
        {12, 4, Black, Grey},      {40, 4, Blue, Grey},       // column titles
        {1, 6, Black, Grey},       {2, 6, Black, White},      // slot number digits
        {4, 6, Yellow, Blue},      {47, 6, Yellow, Blue},     // label and first count
        {14, 38, Blue, LightCyan}, {15, 38, Yellow, Blue},    // the "E" of "Exit", then "xit"
        {5, 38, White, Blue},
    };
    std::vector<std::vector<CellStyle>> styles(40);
    for (const Cell& c : cells) {
        if (styles[static_cast<std::size_t>(c.row)].empty()) styles[static_cast<std::size_t>(c.row)] = session.RowStyles(c.row);
        const auto& row = styles[static_cast<std::size_t>(c.row)];
        ASSERT_GT(row.size(), static_cast<std::size_t>(c.column));
        EXPECT_EQ(row[static_cast<std::size_t>(c.column)].Foreground, c.foreground) << c.column << "," << c.row;
        EXPECT_EQ(row[static_cast<std::size_t>(c.column)].Background, c.background) << c.column << "," << c.row;
    }
}

TEST_F(MainScreenTest, HeaderNamesTheHostAndTheProcessor) {
    utsname host{};
    ASSERT_EQ(uname(&host), 0);
    const std::string bits = sizeof(void*) == 8 ? "64-bit" : "32-bit";
    // The line stays inside the frame, columns 7 to 88: a name too long for it is cut.
    const std::string tail = ", " + bits + " (kernel " + host.release + ")";
    std::string name = PrettyName();
    const std::size_t room = 82 - tail.size();
    if (SplitCharacters(name).size() > room) {
        std::vector<std::string> characters = SplitCharacters(name);
        characters.resize(room - 3);
        name.clear();
        for (const std::string& c : characters) name += c;
        name += "...";
    }
    const std::string osLine = "OS  : " + name + tail;
    EXPECT_EQ(session.Cells(1, 1, static_cast<int>(SplitCharacters(osLine).size()) + 1), osLine + " ") << Dump(session);
    EXPECT_EQ(session.Cells(89, 1, 1), "│");
    EXPECT_EQ(session.Cells(0, 3, 1), "├");

    const std::string cpuLine = session.Cells(1, 2, 88);
    EXPECT_TRUE(std::regex_match(cpuLine, std::regex(R"(CPU : \S.* with \d+ logical core\(s\) with \S+ *)"))) << cpuLine;
    if (ProcessorHasSse42()) {
        EXPECT_NE(cpuLine.find("with SSE4.2"), std::string::npos) << cpuLine;
    }
}

TEST_F(MainScreenTest, TheTwoTimedSlotsShowFourGroupedCounts) {
    const std::regex grouped(R"(\d{1,3}(\.\d{3})* *)");
    for (int row : {6, 8})
        for (int column : {47, 58, 69, 80}) {
            const std::string count = session.Cells(column, row, 9);
            EXPECT_TRUE(std::regex_match(count, grouped)) << column << "," << row << ": '" << count << "'";
            EXPECT_NE(count.substr(0, 2), "0 ") << "a measured call costs cycles";
        }
}

// The kernel's flags of the instruction set a routine needs (an AVX flag only where it
// saves the registers).
std::vector<const char*> FlagsOf(quendle::InstructionSet set) {
    using quendle::InstructionSet;
    switch (set) {
    case InstructionSet::None: return {};
    case InstructionSet::Mmx: return {"mmx"};
    case InstructionSet::Sse2: return {"sse2"};
    case InstructionSet::Sse41: return {"sse4_1"};
    case InstructionSet::Avx2: return {"avx2"};
    case InstructionSet::Avx512Bw: return {"avx512f", "avx512bw"};
    }
    return {"no such flag"};
}

// Every slot from 3 on as the table has it: a routine's label, size and four counts, or
// N/A where this machine lacks what the routine needs; a free slot's label, size 0 and
// nothing more.
TEST_F(MainScreenTest, SlotsFromThreeOnShowTheirLabelsSizesAndCountsOrNA) {
    const std::string flags = CpuFlags();
    ASSERT_FALSE(flags.empty());
    int level = 0;
    for (const char* f : {"mmx", "sse", "sse2", "pni", "ssse3", "sse4_1", "sse4_2"}) level += HasFlags(flags, {f});
    const std::regex grouped(R"(\d{1,3}(\.\d{3})* *)");
    for (int slot = 3; slot <= quendle::SlotCount; ++slot) {
        if (quendle::rows::IsFree(slot)) continue;
        const quendle::BenchSlot& s = quendle::rows::Slot(slot);
        const int row = 4 + 2 * slot;
        SCOPED_TRACE(s.Label);
        EXPECT_EQ(session.Cells(4, row, 31), quendle::rows::LabelField(slot));
        const std::string size = session.Cells(37, row, 8);
        EXPECT_TRUE(std::regex_match(size, std::regex("[1-9][0-9]* *"))) << "'" << size << "'";
        const bool usable = HasFlags(flags, FlagsOf(s.Feature)) && level >= s.RequiredLevel;
        for (int column : {47, 58, 69, 80}) {
            const std::string result = session.Cells(column, row, 9);
            if (usable) {
                EXPECT_TRUE(std::regex_match(result, grouped)) << column << ": '" << result << "'";
                EXPECT_NE(result.substr(0, 2), "0 ") << column;
            } else {
                EXPECT_EQ(result, "N/A      ") << column;
            }
        }
    }
    for (int slot = 3; slot <= quendle::SlotCount; ++slot) {
        if (!quendle::rows::IsFree(slot)) continue;
        const int row = 4 + 2 * slot;
        EXPECT_EQ(session.Cells(4, row, 31), EmptyLabel + " ") << slot;
        EXPECT_EQ(session.Cells(37, row, 8), "0       ") << slot;
        for (int column : {47, 58, 69, 80}) EXPECT_EQ(session.Cells(column, row, 9), "         ") << slot;
    }
}

TEST(ScreenFilesBesideTheBinary, HelpAndInfoAreFoundWhereTheRunCommandStartsTheBench) {
    ASSERT_FALSE(TmuxVersion().empty()) << "the end-to-end tests need tmux (apt-get install tmux)";
    TmuxSession session;
    // As the run command does: the binary's own folder is the working directory. The folder
    // reaches the shell as an argument, never as part of its script.
    ASSERT_TRUE(session.Start({"sh", "-c", "cd \"$1\" && exec \"$0\"", QuendleBinary(), QuendleBinaryFolder()}))
        << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"i"}));
    // The shipped screens' titles; the main screen has neither.
    EXPECT_TRUE(session.WaitForText("[ New Quendle Ver. 1.30 - Info ]")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"F1"}));  // ends the info screen, is no command
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"F1"}));
    EXPECT_TRUE(session.WaitForText("[ New Quendle Ver. 1.30 - Help ]")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.Quit());
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

// A bench started from any other folder finds the screens shipped beside it; one in the
// working folder comes first.
TEST(ScreenFilesBesideTheBinary, AreFoundWhenTheBenchStartsInAnotherFolder) {
    ASSERT_FALSE(TmuxVersion().empty()) << "the end-to-end tests need tmux (apt-get install tmux)";
    TmuxSession session;
    // A help screen of the working folder's own: its first row says where it lies.
    const std::string ownHelp = "HELP OF THE WORKING FOLDER";
    {
        std::string file("\x01\x28\x01\x5a", 4);
        for (int cell = 0; cell < 3600; ++cell) {
            const char c = cell < static_cast<int>(ownHelp.size()) ? ownHelp[static_cast<std::size_t>(cell)] : ' ';
            file += c;
            file += '\x1F';
        }
        std::ofstream(session.WorkingFolder() + "/TESTHELP.POP", std::ios::binary) << file;
    }
    ASSERT_NE(session.WorkingFolder(), QuendleBinaryFolder());
    ASSERT_FALSE(std::ifstream(session.WorkingFolder() + "/TESTINFO.POP").good());
    ASSERT_TRUE(session.Start({QuendleBinary()})) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);

    ASSERT_TRUE(session.SendKeys({"i"}));
    EXPECT_TRUE(session.WaitForText("[ New Quendle Ver. 1.30 - Info ]")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"h"}));
    EXPECT_TRUE(session.WaitForCells(0, 0, ownHelp)) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("[ New Quendle Ver. 1.30 - Help ]"));
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);

    // Without it, the help screen beside the bench.
    ASSERT_TRUE(session.Quit());
    TmuxSession elsewhere;
    ASSERT_TRUE(elsewhere.Start({QuendleBinary()})) << elsewhere.LastError();
    ASSERT_TRUE(elsewhere.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(elsewhere);
    ASSERT_TRUE(elsewhere.SendKeys({"H"}));
    EXPECT_TRUE(elsewhere.WaitForText("[ New Quendle Ver. 1.30 - Help ]")) << Dump(elsewhere);
    ASSERT_TRUE(elsewhere.SendKeys({"x"}));
    ASSERT_TRUE(elsewhere.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(elsewhere);
    ASSERT_TRUE(elsewhere.Quit());
    EXPECT_EQ(elsewhere.PaneDeadStatus(), 0);
}

// Linux paths are not held to Windows' 260 bytes: a bench whose path is longer still finds
// the screens beside it.
TEST(ScreenFilesBesideTheBinary, AreFoundBesideABenchWhosePathIsLong) {
    ASSERT_FALSE(TmuxVersion().empty()) << "the end-to-end tests need tmux (apt-get install tmux)";
    TmuxSession session;
    std::filesystem::path folder = session.WorkingFolder();
    for (int level = 0; level < 4; ++level) folder /= std::string(80, static_cast<char>('a' + level));
    std::filesystem::create_directories(folder);
    ASSERT_GT((folder / "quendle").string().size(), 320u);
    std::filesystem::copy_file(QuendleBinary(), folder / "quendle");
    std::filesystem::copy_file(std::filesystem::path(QuendleBinaryFolder()) / "TESTHELP.POP", folder / "TESTHELP.POP");
    ASSERT_TRUE(session.Start({(folder / "quendle").string()})) << session.LastError();
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"h"}));
    EXPECT_TRUE(session.WaitForText("[ New Quendle Ver. 1.30 - Help ]")) << Dump(session);
    ASSERT_TRUE(session.SendKeys({"Escape"}));
    ASSERT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    ASSERT_TRUE(session.Quit());
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

// The size is the terminal's own: COLUMNS and LINES left over from another window say
// nothing about this one.
TEST(TerminalSize, StaleColumnsAndLinesAreNotBelieved) {
    ASSERT_FALSE(TmuxVersion().empty()) << "the end-to-end tests need tmux (apt-get install tmux)";
    TmuxSession session({90, 40, "tmux-256color", {"COLUMNS=40", "LINES=10"}});
    ASSERT_TRUE(session.Start({QuendleBinary()})) << session.LastError();
    EXPECT_TRUE(session.WaitForCells(4, LastSlotRow, LastLabel())) << Dump(session);
    EXPECT_FALSE(session.ScreenContains("needs a terminal")) << Dump(session);
    ASSERT_TRUE(session.Quit());
    EXPECT_EQ(session.PaneDeadStatus(), 0);
}

}  // namespace
}  // namespace e2e
