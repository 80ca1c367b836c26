// --compare over small documents written by the tests into the double's file system.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "app/Compare.h"
#include "platform/testdouble/TestDouble.h"

namespace {

using namespace quendle;
using Json = nlohmann::json;

// A slot of a fixture: its figure, and 50 samples rising evenly from Low.
struct SlotFixture {
    int Number;
    const char* Status;  // null: the document does not list the slot
    std::uint64_t Steady;
    double Low;
    const char* Label = "Morvik / MMX";
};

// Core figures, where a fixture has them, are the time-stamp ones plus this.
constexpr std::uint64_t CoreOffset = 7;

Json Samples(double low, double scale) {
    Json samples = Json::array();
    for (int i = 0; i < 50; ++i) samples.push_back((low + 0.37 * i) * scale);
    return samples;
}

Json RunOf(const std::vector<SlotFixture>& slots, bool core = false, const char* os = "Linux 6.1, 64-bit") {
    Json list = Json::array();
    for (const SlotFixture& slot : slots) {
        if (slot.Status == nullptr) continue;
        Json entry = {
            {"number", slot.Number},
            {"label", slot.Label},
            {"size", 25},
            {"status", slot.Status},
            {"readings", {nullptr, nullptr, nullptr, nullptr}},
            {"steady", {{"tsc", nullptr}, {"core", nullptr}}},
            {"samples", {{"tsc", nullptr}, {"core", nullptr}}},
        };
        if (std::string(slot.Status) == "measured") {
            entry["readings"] = {slot.Steady, slot.Steady, slot.Steady, slot.Steady};
            entry["steady"]["tsc"] = slot.Steady;
            entry["samples"]["tsc"] = Samples(slot.Low, 1.0);
            if (core) {
                entry["steady"]["core"] = slot.Steady + CoreOffset;
                entry["samples"]["core"] = Samples(slot.Low, 1.2);
            }
        }
        list.push_back(entry);
    }
    return {{"program", "New Quendle"}, {"version", "1.30"},  {"date", "2026-12-21T01:35:14Z"},
            {"os", os},                 {"cpu", "Test CPU"},   {"cpu_level", 7},
            {"tsc_hz", 2596172021u},    {"core_cycles", core}, {"slots", list}};
}

void Store(const std::string& name, const std::string& text) {
    testdouble::Get().Files[name].Bytes.assign(text.begin(), text.end());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
    return count;
}

// A table row by its number: the line that starts "  07  ".
std::string Row(const std::string& text, int number) {
    const std::string start = (number < 10 ? "  0" : "  ") + std::to_string(number) + "  ";
    for (const std::string& line : Lines(text))
        if (line.rfind(start, 0) == 0) return line;
    return {};
}

// Words after the label column, one space apart.
std::string Cells(const std::string& row) {
    std::istringstream in(row.size() > 36 ? row.substr(36) : std::string());
    std::string cells, word;
    while (in >> word) cells += (cells.empty() ? "" : " ") + word;
    return cells;
}

class Compare : public ::testing::Test {
protected:
    void SetUp() override { testdouble::Reset(); }
};

TEST_F(Compare, EachVerdictWithItsFiguresRatioAndP) {
    struct Case {
        const char* Name;
        const char* OldStatus;
        std::uint64_t OldSteady;
        double OldLow;
        const char* NewStatus;
        std::uint64_t NewSteady;
        double NewLow;
        const char* Cells;  // old, new, ratio, p, verdict
        const char* Verdict;
    };
    const Case cases[] = {
        {"faster", "measured", 1000, 1100, "measured", 900, 990, "1000 900 0.900 <0.001 faster", "faster"},
        {"slower", "measured", 900, 990, "measured", 1000, 1100, "900 1000 1.111 <0.001 slower", "slower"},
        {"the same run", "measured", 1000, 1100, "measured", 1000, 1100, "1000 1000 1.000 1.000 same", "same"},
        {"figure beyond 1 %, samples alike", "measured", 1000, 1100, "measured", 1050, 1100,
         "1000 1050 1.050 1.000 same", "same"},
        {"samples apart, figure within 1 %", "measured", 1000, 1100, "measured", 1005, 990,
         "1000 1005 1.005 <0.001 same", "same"},
        {"figure down, samples up", "measured", 1000, 990, "measured", 900, 1100, "1000 900 0.900 <0.001 same",
         "same"},
        {"old figure 0", "measured", 0, 990, "measured", 5, 1100, "0 5 - <0.001 slower", "slower"},
        {"n/a in the new run", "measured", 1000, 1100, "n/a", 0, 0, "1000 n/a n/a", "n/a"},
        {"n/a in the old run", "n/a", 0, 0, "measured", 900, 990, "n/a 900 n/a", "n/a"},
        {"n/a in both", "n/a", 0, 0, "n/a", 0, 0, "n/a n/a n/a", "n/a"},
        {"bad boy in the new run", "measured", 1000, 1100, "bad boy", 0, 0, "1000 bad boy bad boy", "bad boy"},
        {"measured only in the old run", "measured", 1000, 1100, "empty", 0, 0, "1000 - only old", "only old"},
        {"measured only in the new run", nullptr, 0, 0, "measured", 900, 990, "- 900 only new", "only new"},
    };
    std::vector<SlotFixture> old, now;
    int number = 1;
    for (const Case& c : cases) {
        old.push_back({number, c.OldStatus, c.OldSteady, c.OldLow});
        now.push_back({number, c.NewStatus, c.NewSteady, c.NewLow});
        ++number;
    }
    // Empty in both runs: no row.
    old.push_back({number, "empty", 0, 0});
    now.push_back({number, "empty", 0, 0});
    Store("old.json", RunOf(old).dump());
    Store("new.json", RunOf(now).dump());

    const CompareOutcome text = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Err, "");
    const CompareOutcome json = CompareRuns("old.json", "new.json", CompareFormat::Json, false);
    ASSERT_EQ(json.Status, 0) << json.Err;
    const Json document = Json::parse(json.Out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.Out;
    ASSERT_EQ(document["slots"].size(), std::size(cases));
    EXPECT_EQ(Row(text.Out, number), "") << "a slot empty in both runs has no row";

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string row = Row(text.Out, static_cast<int>(i + 1));
        ASSERT_NE(row, "") << c.Name << "\n" << text.Out;
        EXPECT_EQ(row.substr(6, 12), "Morvik / MMX") << c.Name;
        EXPECT_EQ(Cells(row), c.Cells) << c.Name;
        const Json& slot = document["slots"][i];
        EXPECT_EQ(slot["number"], i + 1) << c.Name;
        EXPECT_EQ(slot["verdict"], c.Verdict) << c.Name;
        const bool tested = std::string(c.Cells).find(" n/a") == std::string::npos &&
                            std::string(c.Verdict).find("only") == std::string::npos &&
                            std::string(c.Verdict) != "bad boy";
        EXPECT_EQ(slot["p"].is_number(), tested) << c.Name;
        EXPECT_EQ(slot["ratio"].is_number(), tested && c.OldSteady != 0) << c.Name;
        EXPECT_EQ(slot["old"]["status"], c.OldStatus != nullptr ? c.OldStatus : "empty") << c.Name;
        EXPECT_EQ(slot["new"]["status"], c.NewStatus) << c.Name;
    }
    EXPECT_EQ(document["clock"], "tsc");
    EXPECT_EQ(document["old"]["file"], "old.json");
    EXPECT_EQ(document["new"]["date"], "2026-12-21T01:35:14Z");
    EXPECT_EQ(json.Out.find('\x1b'), std::string::npos);
}

TEST_F(Compare, CoreCyclesWhereBothRunsHaveThem) {
    const std::vector<SlotFixture> old{{1, "measured", 1000, 1100}}, now{{1, "measured", 900, 990}};
    struct Case {
        bool OldCore, NewCore;
        const char* Clock;
        const char* Cells;
    };
    for (const Case c : {Case{true, true, "core cycles", "1007 907 0.901 <0.001 faster"},
                         Case{true, false, "time-stamp cycles", "1000 900 0.900 <0.001 faster"},
                         Case{false, false, "time-stamp cycles", "1000 900 0.900 <0.001 faster"}}) {
        Store("old.json", RunOf(old, c.OldCore).dump());
        Store("new.json", RunOf(now, c.NewCore).dump());
        const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        const std::vector<std::string> lines = Lines(outcome.Out);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(c.Clock), std::string::npos) << lines[0];
        EXPECT_EQ(outcome.Out.find("Core cycles are not in both runs") != std::string::npos,
                  std::string(c.Clock) != "core cycles");
        EXPECT_EQ(Cells(Row(outcome.Out, 1)), c.Cells) << c.Clock;
    }
}

TEST_F(Compare, HeaderShowsBothRunsAndEveryLineFitsNinetyColumns) {
    const std::string longOs(150, 'o');
    const std::string longName = std::string(100, 'n') + ".json";
    const std::string longLabel = "Quendle / AVX-512BW with a label of forty-five";
    Json old = RunOf({{1, "measured", 1000, 1100, longLabel.c_str()}, {2, "measured", 500, 600}}, true,
                     longOs.c_str());
    Json now =
        RunOf({{1, "measured", 999, 1100, longLabel.c_str()}, {2, "measured", 500, 600, "Dellan / SSE2"}});
    now["date"] = "2027-01-02T03:04:05Z";
    now["cpu"] = "AMD EPYC with 16 logical core(s) with SSE4.2";
    Store(longName, old.dump());
    Store("new.json", now.dump());
    const CompareOutcome outcome = CompareRuns(longName.c_str(), "new.json", CompareFormat::Text, true);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    for (const std::string& line : Lines(outcome.Out)) EXPECT_LE(Characters(line), 90u) << line;
    EXPECT_NE(outcome.Out.find("2026-12-21T01:35:14Z  nnnn"), std::string::npos) << outcome.Out;
    EXPECT_NE(outcome.Out.find("2027-01-02T03:04:05Z  new.json"), std::string::npos) << outcome.Out;
    EXPECT_NE(outcome.Out.find("CPU : AMD EPYC with 16 logical core(s) with SSE4.2"), std::string::npos);
    EXPECT_NE(outcome.Out.find("OS  : Linux 6.1, 64-bit"), std::string::npos);
    EXPECT_NE(outcome.Out.find("OS  : oooo"), std::string::npos);
    EXPECT_EQ(Row(outcome.Out, 1).substr(6, 30), "Quendle / AVX-512BW with a ...");
    // A slot whose routine changed its label says so.
    EXPECT_NE(outcome.Out.find("Slot 02 held \"Morvik / MMX\" in the old run."), std::string::npos) << outcome.Out;
    EXPECT_EQ(Row(outcome.Out, 2).substr(6, 13), "Dellan / SSE2");
}

TEST_F(Compare, ColourMarksOnlyFasterAndSlowerAndOnlyWhenAsked) {
    Store("old.json",
          RunOf({{1, "measured", 1000, 1100}, {2, "measured", 900, 990}, {3, "measured", 800, 900}}).dump());
    Store("new.json",
          RunOf({{1, "measured", 900, 990}, {2, "measured", 1000, 1100}, {3, "measured", 800, 900}}).dump());
    const std::string coloured = CompareRuns("old.json", "new.json", CompareFormat::Text, true).Out;
    EXPECT_NE(Row(coloured, 1).find("\x1b[32mfaster\x1b[0m"), std::string::npos) << Row(coloured, 1);
    EXPECT_NE(Row(coloured, 2).find("\x1b[31mslower\x1b[0m"), std::string::npos) << Row(coloured, 2);
    EXPECT_EQ(Row(coloured, 3).find('\x1b'), std::string::npos) << Row(coloured, 3);
    // The escapes are all that colour adds: without them the text is the plain one.
    const std::string plain = CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out;
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    std::string stripped = coloured;
    for (std::size_t at; (at = stripped.find('\x1b')) != std::string::npos;)
        stripped.erase(at, stripped.find('m', at) - at + 1);
    EXPECT_EQ(stripped, plain);
}

TEST_F(Compare, KeysInAnyOrderAndUnknownKeysAreFine) {
    // Slots before the header, keys in no particular order, and keys this build does not know.
    const std::string text = R"({"slots": [{"steady": {"core": null, "tsc": 1000}, "status": "measured",
        "samples": {"tsc": [1100, 1101, 1102, 1103], "core": null, "later": [1]}, "label": "Morvik / MMX",
        "number": 1, "colour": "blue"}], "features": {"avx2": true}, "core_cycles": false, "cpu": "Test CPU",
        "os": "Linux", "date": "2026-12-21T01:35:14Z", "program": "New Quendle"})";
    Store("old.json", text);
    Store("new.json", RunOf({{1, "measured", 1000, 1100}}).dump());
    const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(Cells(Row(outcome.Out, 1)).substr(0, 16), "1000 1000 1.000 ") << outcome.Out;
}

TEST_F(Compare, AFileItCannotCompareIsNamedWithWhatIsWrong) {
    const std::string good = RunOf({{1, "measured", 1000, 1100}}).dump();
    const auto without = [](Json document, const char* key) {
        document.erase(key);
        return document.dump();
    };
    const auto withSlot = [](const Json& slot) {
        Json document = RunOf({});
        document["slots"].push_back(slot);
        return document.dump();
    };
    const Json measured = RunOf({{1, "measured", 1000, 1100}})["slots"][0];
    Json noSamples = measured;
    noSamples["samples"]["tsc"] = nullptr;
    Json textSample = measured;
    textSample["samples"]["tsc"][3] = "fast";
    Json slotZero = measured;
    slotZero["number"] = 0;
    Json oddStatus = measured;
    oddStatus["status"] = "quick";
    Json noStatus = measured;
    noStatus.erase("status");
    Json negative = measured;
    negative["steady"]["tsc"] = -3;
    Json twice = RunOf({{1, "measured", 1000, 1100}});
    twice["slots"].push_back(measured);
    Json other = RunOf({});
    other["program"] = "Other Bench";

    const std::string cut = good.substr(0, good.size() / 2);
    // Name, content (none for "missing"), what the message must say.
    const std::string cases[][3] = {
        {"missing", "", "quendle: new.json: no such file"},
        {"empty", " \n", "quendle: new.json: is empty"},
        {"cut short", cut, "quendle: new.json: is not valid JSON (damaged or cut short): at line 1, column "},
        {"not JSON", "New Quendle 1.30\n", "quendle: new.json: is not valid JSON (damaged or cut short): at line 1"},
        {"another program", other.dump(),
         "quendle: new.json: is not a run saved by quendle --json: its \"program\" is \"Other Bench\""},
        {"no program", without(RunOf({}), "program"), "is not a run saved by quendle --json: no \"program\" key"},
        {"a list", "[1, 2, 3]", "is not a run saved by quendle --json: no JSON object"},
        {"no slots", without(RunOf({}), "slots"), "is not a whole run: no \"slots\" key"},
        {"no date", without(RunOf({}), "date"), "is not a whole run: no \"date\" key"},
        {"a number for the os", [] { Json d = RunOf({}); d["os"] = 12; return d.dump(); }(),
         "is not a whole run: \"os\" is not text"},
        {"no status", withSlot(noStatus), "is not a whole run: entry 1 of \"slots\": no \"status\" key"},
        {"odd status", withSlot(oddStatus), "slot 1: status \"quick\" is none of measured, empty, n/a, bad boy"},
        {"slot 0", withSlot(slotZero), "entry 1 of \"slots\": slot number 0 is not between 1 and 99"},
        {"listed twice", twice.dump(), "is not a whole run: slot 1 is listed twice"},
        {"no samples", withSlot(noSamples), "slot 1: \"samples\".\"tsc\" is not a list of samples"},
        {"a sample of text", withSlot(textSample),
         "slot 1: \"samples\".\"tsc\" holds something that is not a number"},
        {"a negative figure", withSlot(negative), "slot 1: \"steady\".\"tsc\" is not a whole number"},
    };
    for (const auto& c : cases) {
        testdouble::Reset();
        Store("old.json", good);
        if (c[0] != "missing") Store("new.json", c[1]);
        for (CompareFormat format : {CompareFormat::Text, CompareFormat::Json}) {
            const CompareOutcome outcome = CompareRuns("old.json", "new.json", format, false);
            EXPECT_EQ(outcome.Status, 2) << c[0];
            EXPECT_EQ(outcome.Out, "") << c[0];
            EXPECT_NE(outcome.Err.find(c[2]), std::string::npos) << c[0] << ": " << outcome.Err;
            EXPECT_EQ(outcome.Err.rfind("quendle: new.json: ", 0), 0u) << c[0] << ": " << outcome.Err;
            EXPECT_EQ(outcome.Err.find('\n'), std::string::npos) << c[0];
        }
        // The faulty file is named in either place.
        const CompareOutcome swapped = CompareRuns("new.json", "old.json", CompareFormat::Text, false);
        EXPECT_EQ(swapped.Status, 2) << c[0];
        EXPECT_EQ(swapped.Err.rfind("quendle: new.json: ", 0), 0u) << c[0] << ": " << swapped.Err;
    }
}

TEST(CompareColour, OnlyOnAConsoleAndWithoutNoColor) {
    constexpr std::uint32_t Plain = platform::ENABLE_PROCESSED_OUTPUT;
    constexpr std::uint32_t Sequences = Plain | platform::ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    struct Case {
        const char* Name;
        bool Console;
        std::uint32_t Mode;
        const char* NoColour;
        ColourWay Way;
    };
    const Case cases[] = {
        {"a file or a pipe", false, Plain, nullptr, ColourWay::None},
        {"a terminal", true, Sequences, nullptr, ColourWay::Escapes},
        {"a console of text attributes", true, Plain, nullptr, ColourWay::Attributes},
        {"NO_COLOR set", true, Sequences, "1", ColourWay::None},
        {"NO_COLOR set on a console", true, Plain, "yes", ColourWay::None},
        {"NO_COLOR empty", true, Sequences, "", ColourWay::Escapes},
    };
    for (const Case& c : cases) {
        testdouble::Reset();
        auto& state = testdouble::Get();
        state.OutputIsConsole = c.Console;
        state.OutputMode = c.Mode;
        state.Console.SetTextAttribute(0x1E);
        const OutputColour colour = ChooseOutputColour(c.NoColour);
        EXPECT_EQ(colour.Way, c.Way) << c.Name;
        if (c.Way == ColourWay::Attributes) {
            EXPECT_EQ(colour.Attribute, 0x1E) << c.Name;
        }
    }
}

TEST_F(Compare, AConsoleOfTextAttributesShowsTheColoursAsAttributes) {
    Store("old.json",
          RunOf({{1, "measured", 1000, 1100}, {2, "measured", 900, 990}, {3, "measured", 800, 900}}).dump());
    Store("new.json",
          RunOf({{1, "measured", 900, 990}, {2, "measured", 1000, 1100}, {3, "measured", 800, 900}}).dump());
    const std::string plain = CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out;
    const std::string coloured = CompareRuns("old.json", "new.json", CompareFormat::Text, true).Out;
    auto& console = testdouble::Get().Console;
    ASSERT_TRUE(console.SetScreenBufferSize({90, 40}));
    console.SetTextAttribute(0x1E);  // yellow on blue: the background stays
    ASSERT_TRUE(WriteColouredText(coloured, {ColourWay::Attributes, 0x1E}));
    EXPECT_EQ(console.TextAttribute(), 0x1E);
    const std::vector<std::string> lines = Lines(plain);
    ASSERT_LE(lines.size(), 40u);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string shown = testdouble::RowText(static_cast<int>(row));
        EXPECT_EQ(shown.substr(0, lines[row].size()), lines[row]) << "the escapes are not written as text";
        const std::size_t faster = lines[row].find("faster"), slower = lines[row].find("slower");
        const bool tableRow = lines[row].rfind("  0", 0) == 0;
        for (std::size_t column = 0; column < lines[row].size(); ++column) {
            std::uint16_t expected = 0x1E;
            if (tableRow && faster != std::string::npos && column >= faster && column < faster + 6) expected = 0x1A;
            if (tableRow && slower != std::string::npos && column >= slower && column < slower + 6) expected = 0x1C;
            ASSERT_EQ(console.Cell(static_cast<int>(column), static_cast<int>(row)).Attributes, expected)
                << row << ", " << column << ": " << lines[row];
        }
    }
}

}  // namespace
