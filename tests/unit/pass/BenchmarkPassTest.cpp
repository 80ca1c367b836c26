/*
 * Runs benchmark passes against a test double of the console and compares the text that ends up in
 * its cells. A hand-made table leads to entry procedures that answer from scripts, so statuses,
 * counts and the number of calls are known beforehand; one test runs the real table instead. The
 * scripts and counters are globals that the procedures change, so the fixture sets them anew
 * before each test. The last tests check the number formatting by itself, through the shared
 * GroupedText.
 */
#include <gtest/gtest.h>

#include <string>

#include "bench/NumberFormat.h"
#include "bench/SlotTable.h"
#include "platform/testdouble/TestDouble.h"
#include "screen/Console.h"
#include "tests/SlotTableRows.h"

namespace {

using namespace quendle;

// Scripted entry procedures: each answers from its own list and counts its calls.
struct Script {
    std::uint32_t results[4];
    std::uint32_t counts[4];
    int calls;
};
Script scripts[3];

// A table entry is a plain function pointer and cannot carry a context, so each script gets a
// function of its own through N. Past the fourth call it answers StatusEmpty and leaves the cell
// alone, which also keeps k inside the arrays.
template <int N>
std::uint32_t ScriptedEntry(std::uint32_t* cell) {
    Script& s = scripts[N];
    const int k = s.calls++;
    if (k >= 4) return StatusEmpty;
    *cell = s.counts[k];
    return s.results[k];
}

int emptyCalls = 0;
std::uint32_t CountingEmptyEntry(std::uint32_t*) {
    ++emptyCalls;
    return StatusEmpty;
}

SlotTableType TestTable() {
    SlotTableType table{};
    // All slots become empty ones first, then three are replaced. Gamma has a size but its script
    // answers StatusEmpty at once, which separates counting rows by size from counting them by
    // result.
    for (auto& slot : table) slot = {"Here can be your advertisement", CountingEmptyEntry, 0, nullptr};
    table[0] = {"Alpha", ScriptedEntry<0>, 55, nullptr};
    table[1] = {"Beta", ScriptedEntry<1>, 45, nullptr};
    table[2] = {"Gamma", ScriptedEntry<2>, 7, nullptr};
    return table;
}

class BenchmarkPass : public ::testing::Test {
protected:
    void SetUp() override {
        testdouble::Reset();
        SetupConsole();
        LoadScreenGeometry(WholeScreenHeader);
        PrepareNumberFormat();
        ReportRowCount = 38;  // as an earlier pass over a full table leaves it
        emptyCalls = 0;
        // Bits above the low two are ignored.
        scripts[0] = {{StatusMeasured, StatusMeasured | 0x100, StatusNotAvailable, StatusBadBoy}, {12, 1234567, 0, 0}, 0};
        scripts[1] = {{StatusMeasured, StatusMeasured, StatusEmpty, StatusMeasured}, {1, 2, 3, 4}, 0};
        scripts[2] = {{StatusEmpty, 0, 0, 0}, {}, 0};
    }
    static std::string At(int column, int row, int count) { return testdouble::Text(column, row, count); }
};

TEST_F(BenchmarkPass, WritesLabelsSizesAndResultsAtTheirCells) {
    RunBenchmarkPassOver(TestTable());
    EXPECT_EQ(At(4, 6, 5), "Alpha");
    EXPECT_EQ(At(37, 6, 3), "55 ");
    EXPECT_EQ(At(47, 6, 3), "12 ");
    EXPECT_EQ(At(58, 6, 9), "1,234,567");
    // An unavailable result does not end the slot: the fourth call is still made and shows "Bad
    // Boy".
    EXPECT_EQ(At(69, 6, 4), "N/A ");
    EXPECT_EQ(At(80, 6, 8), "Bad Boy ");
    EXPECT_EQ(testdouble::Get().Console.Cell(80, 6).Attributes, 0x1E);
    // StatusEmpty on the third call keeps the first two results, and ends the slot.
    EXPECT_EQ(At(47, 8, 2), "1 ");
    EXPECT_EQ(At(58, 8, 2), "2 ");
    EXPECT_EQ(At(69, 8, 2), "  ");
    EXPECT_EQ(scripts[1].calls, 3);
    for (int s = 4; s <= 16; ++s) {
        EXPECT_EQ(At(4, SlotRow(s), 31), "Here can be your advertisement ") << s;
        EXPECT_EQ(At(37, SlotRow(s), 2), "0 ") << s;
        EXPECT_EQ(At(46, SlotRow(s), 43), std::string(43, ' ')) << s;
    }
    EXPECT_EQ(emptyCalls, 13);  // once per empty slot
}

TEST_F(BenchmarkPass, ReportRowCountGrowsByTwoPerSlotWithAProcSize) {
    RunBenchmarkPassOver(TestTable());
    // Slots 1 to 3 have the sizes 55, 45 and 7, the others 0, so the count is 6 + 2 * 3 = 12 and
    // the 38 left by SetUp is gone.
    EXPECT_EQ(ReportRowCount, 6u + 2 * 3);  // slot 3 answers StatusEmpty yet has a size
    // Each pass counts from 6 again, so a second one after Run never doubles it.
    for (auto& s : scripts) s.calls = 0;
    // The scripts were rewound just before, so this pass gets the same answers as the first.
    RunBenchmarkPassOver(TestTable());
    EXPECT_EQ(ReportRowCount, 12u);
}

TEST_F(BenchmarkPass, ALongGroupedCountIsWrittenInFullAcrossTheBorder) {
    // The largest 32-bit count takes 13 cells, columns 47 to 59, and so runs over column 58 where
    // the second result would start.
    scripts[0].counts[0] = 4294967295u;
    scripts[0].results[1] = StatusEmpty;  // nothing follows it into the next column
    RunBenchmarkPassOver(TestTable());
    EXPECT_EQ(At(47, 6, 13), "4,294,967,295");
}

TEST_F(BenchmarkPass, PlainDigitsWhereTheNumberCannotBeFormatted) {
    // Set after SetUp has prepared the format, so it is the formatting of the counts that fails.
    testdouble::Get().FailNumberFormat = true;
    RunBenchmarkPassOver(TestTable());
    EXPECT_EQ(At(58, 6, 8), "1234567 ");
}

TEST_F(BenchmarkPass, TheRealTableShowsEveryRowAndCountsTheRoutinesRows) {
    RunBenchmarkPass();
    EXPECT_EQ(At(4, SlotRow(1), 12), "Morvik / MMX");
    EXPECT_EQ(At(4, SlotRow(2), 13), "Dellan / SSE2");
    for (int s = 1; s <= SlotCount; ++s) EXPECT_EQ(At(4, SlotRow(s), 31), rows::LabelField(s)) << s;
    EXPECT_EQ(ReportRowCount, rows::ReportRowsWith(0));
}

TEST(NumberFormat, PlainDigitsWhenTheGroupedTextIsEmpty) {
    GroupedText[0] = '\0';
    // A length of 1 is the terminating zero alone, and 0 is a failed call. Both put the plain
    // digits into GroupedText and return their length without the zero.
    EXPECT_EQ(GroupedLength("0", 1), 1);
    EXPECT_STREQ(GroupedText.data(), "0");
    EXPECT_EQ(GroupedLength("1234", 0), 4);
    EXPECT_STREQ(GroupedText.data(), "1234");
}

TEST(NumberFormat, GroupsWithTheLocalesSeparator) {
    struct Case {
        const char* locale;  // what the user's locale gives, UTF-8
        const char* count;
        const char* shown;   // CP437
    };
    const Case cases[] = {
        {",", "0", "0"},
        {",", "999", "999"},
        {",", "1000", "1,000"},
        {".", "1000", "1.000"},
        {",", "1234567", "1,234,567"},
        {".", "4294967295", "4.294.967.295"},
        {"", "1000", "1.000"},                       // no separator: the initial "." stays
        {"\xE2\x80\xAF", "1000", "1\xFF" "000"},      // narrow no-break space
        {"\xC2\xA0", "1000", "1\xFF" "000"},          // no-break space
        {"'", "1000", "1'000"},
    };
    for (const Case& c : cases) {
        testdouble::Reset();
        testdouble::Get().ThousandsSeparator = c.locale;
        // The separator must be in place before this call, which takes it over for the FormatCount
        // below.
        PrepareNumberFormat();
        const int n = FormatCount(c.count);
        EXPECT_EQ(std::string(GroupedText.data()), c.shown) << c.count;
        EXPECT_EQ(n, static_cast<int>(std::string(c.shown).size() + 1));
    }
}

}  // namespace
