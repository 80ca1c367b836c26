// --compare over small documents written by the tests into the double's file system.
// Over 400 lines: a case for each verdict rule and each fault a file may have.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/Compare.h"
#include "app/PrintableText.h"
#include "platform/testdouble/TestDouble.h"
#include "tests/TextAndBytes.h"

namespace {

using namespace quendle;
using Json = nlohmann::json;

// A slot of a fixture: its figure in add-chain cycles, whether the run found it quiet,
// and the figure's uncertainty.
struct SlotFixture {
    // RunOf files the fixture under this number, 1 to 16; one outside that range would be left out
    // of the run without a word. Where two fixtures share a number, the later one in the list
    // wins.
    int Number;
    const char* Status;
    // Read for a slot whose status is "measured" alone; the other states carry 0 here and their
    // entry gets no steady figures at all.
    std::uint64_t Chain;
    bool Quiet = true;
    // Small on purpose: two runs at 0.002 give 3 x hypot(0.002, 0.002) = 0.0085, less than the 3 %
    // floor, so a fixture left at this default is judged with a limit of 3.0 %.
    double Uncertainty = 0.002;
    // Most tests leave the same label on several slots of a run, and their expected rows still
    // pair each number with itself. A test about finding a routine by its label has to set labels
    // that differ.
    const char* Label = "Morvik / MMX";
};

// Core figures, where a fixture has them, are the chain ones plus this; time-stamp ones
// the chain ones less this.
constexpr std::uint64_t CoreOffset = 7, TscOffset = 100;

// Builds the "steady" object of one measured slot from the chain figure alone, so that a test can
// tell by the number which clock was read: a chain figure of 1000 has 1007 for core and 900 for
// tsc. Without core both core keys are there but null. The core uncertainty is half the chain one,
// which makes the two clocks give different limits too.
Json SteadyOf(const SlotFixture& slot, bool core) {
    // The figures are unsigned: 5 less 100 would wrap round to a huge number, so a chain figure up
    // to 100 gets a tsc of 0.
    return {{"tsc", slot.Chain > TscOffset ? slot.Chain - TscOffset : 0},
            {"core", core ? Json(slot.Chain + CoreOffset) : Json()},
            {"chain", slot.Chain},
            {"quiet", slot.Quiet},
            {"contention", slot.Quiet ? 0.01 : 0.6},
            {"quiet_share", slot.Quiet ? 0.9 : 0.05},
            {"uncertainty", slot.Uncertainty},
            {"core_uncertainty", core ? Json(slot.Uncertainty / 2) : Json()},
            {"calls_per_batch", 20},
            {"batches", 4000},
            {"blocks", Json::array({1000.0, 1001.0, nullptr})}};
}

// A whole run: the fixture's slots, every other one of the 16 empty.
Json RunOf(const std::vector<SlotFixture>& slots, bool core = false, const char* os = "Linux 6.1, 64-bit",
           const char* cpu = "Test CPU") {
    // Slots are appended in the order of their numbers, so in the finished run slots[0] is slot 1
    // and slots[7] is slot 8. Tests that edit an entry after the fact rely on that.
    Json list = Json::array();
    for (int number = 1; number <= 16; ++number) {
        // Starts as an empty slot with a label of its own and is replaced whole when the caller
        // gave a fixture for this number, label included.
        SlotFixture slot{number, "empty", 0};
        slot.Label = "Here can be your advertisement";
        for (const SlotFixture& given : slots)
            if (given.Number == number) slot = given;
        // The JSON library makes an object of a braced list whose elements are all pairs that
        // start with a string, and an array of any other list. That is why the entry is an object
        // and its readings, four nulls, are an array.
        Json entry = {
            {"number", number},
            {"label", slot.Label},
            {"size", 25},
            {"status", slot.Status},
            {"readings", {nullptr, nullptr, nullptr, nullptr}},
            {"steady", nullptr},
        };
        // The text is compared through std::string, since == on two char pointers would compare
        // addresses. Slots in any other state keep the null for "steady" set above.
        if (std::string(slot.Status) == "measured") {
            entry["readings"] = {slot.Chain, slot.Chain, slot.Chain, slot.Chain};
            entry["steady"] = SteadyOf(slot, core);
        }
        list.push_back(entry);
    }
    // A fixed date and clock rate keep the output the same from one test run to the next.
    // "core_cycles" says what the run claims; tests that want a claim the slots do not bear out
    // change the slots afterwards.
    return {{"program", "New Quendle"}, {"version", "1.30"},  {"date", "2026-12-21T01:35:14Z"},
            {"os", os},                 {"cpu", cpu},          {"cpu_level", 7},
            {"tsc_hz", 2596172021u},    {"core_cycles", core}, {"slots", list}};
}

// Replaces the whole content, so a second Store under the same name is a new version of the file.
// Tests that compare several pairs in a loop use the same two names again in this way.
void Store(const std::string& name, const std::string& text) {
    testdouble::Get().Files[name].Bytes.assign(text.begin(), text.end());
}

using testtext::Characters;
using testtext::Lines;

// A table row by its number: the line that starts "  07  ".
std::string Row(const std::string& text, int number) {
    // Slot 7 gives "  07  " and slot 16 gives "  16  ": six columns, after which the label begins.
    // The trailing spaces keep other lines that happen to open with a number from matching.
    const std::string start = (number < 10 ? "  0" : "  ") + std::to_string(number) + "  ";
    for (const std::string& line : Lines(text))
        if (line.rfind(start, 0) == 0) return line;
    // An empty string means the table has no such row. Callers use it both ways: to prove that a
    // slot is left out and to stop before they read cells.
    return {};
}

// Words after the label column, one space apart.
std::string Cells(const std::string& row) {
    // The label column ends at 36: 6 columns of number and 30 of label. The cut is by bytes, so it
    // suits rows whose label is ASCII. The size is looked at first because substr throws when it
    // starts past the end.
    std::istringstream in(row.size() > 36 ? row.substr(36) : std::string());
    std::string cells, word;
    while (in >> word) cells += (cells.empty() ? "" : " ") + word;
    // Joining with single spaces frees the expected texts from the column widths: "1000   900
    // 0.900" and a narrower layout compare alike.
    return cells;
}

// Fixture for the tests that read run files. It holds no state of its own: the files live in the
// global test double, which outlasts a test.
class Compare : public ::testing::Test {
protected:
    // Without this a file stored by one test would still be there for the next, and a test for a
    // missing file would depend on the order of the tests.
    void SetUp() override { testdouble::Reset(); }
};

// Puts one verdict rule in each slot of a single pair of runs and checks the text table and the
// JSON document against the same expectations, so the two forms cannot drift apart unseen.
TEST_F(Compare, EachVerdictWithItsFiguresRatioAndLimit) {
    struct Case {
        const char* Name;
        SlotFixture Old, New;  // numbers are set below
        // Compared as one string after Cells has squeezed the spaces. A slot that was not measured
        // on both sides has no ratio and no limit, so its string is shorter: "1000 n/a n/a" is
        // old, new, verdict.
        const char* Cells;     // old, new, ratio, limit, verdict
        const char* Verdict;
    };
    // The wider limit is 3 x hypot(0.02, 0.02) = 0.0849, shown as 8.5 %: 1080 against 1000 is
    // inside it and 1090 is outside. At the floor of 3 % the pairs are 1029, which is 2.9 % off,
    // and 969, which is 3.1 % off. A star follows the figure of a run that was not quiet.
    const Case cases[] = {
        {"faster", {0, "measured", 1000}, {0, "measured", 900}, "1000 900 0.900 3.0 % faster", "faster"},
        {"slower", {0, "measured", 900}, {0, "measured", 1000}, "900 1000 1.111 3.0 % slower", "slower"},
        {"the same figure", {0, "measured", 1000}, {0, "measured", 1000}, "1000 1000 1.000 3.0 % same", "same"},
        {"within 3 %", {0, "measured", 1000}, {0, "measured", 1029}, "1000 1029 1.029 3.0 % same", "same"},
        {"just beyond 3 %", {0, "measured", 1000}, {0, "measured", 969}, "1000 969 0.969 3.0 % faster", "faster"},
        {"noisy runs widen the limit", {0, "measured", 1000, true, 0.02}, {0, "measured", 1080, true, 0.02},
         "1000 1080 1.080 8.5 % same", "same"},
        {"beyond the wider limit", {0, "measured", 1000, true, 0.02}, {0, "measured", 1090, true, 0.02},
         "1000 1090 1.090 8.5 % slower", "slower"},
        {"the old run not quiet", {0, "measured", 1000, false}, {0, "measured", 800},
         "1000* 800 0.800 3.0 % unsure (noisy)", "unsure (noisy)"},
        {"the new run not quiet", {0, "measured", 800}, {0, "measured", 1000, false},
         "800 1000* 1.250 3.0 % unsure (noisy)", "unsure (noisy)"},
        {"old figure 0", {0, "measured", 0}, {0, "measured", 5}, "0 5 - 3.0 % slower", "slower"},
        {"n/a in the new run", {0, "measured", 1000}, {0, "n/a", 0}, "1000 n/a n/a", "n/a"},
        {"n/a in the old run", {0, "n/a", 0}, {0, "measured", 900}, "n/a 900 n/a", "n/a"},
        {"bad boy in the new run", {0, "measured", 1000}, {0, "bad boy", 0}, "1000 bad boy bad boy", "bad boy"},
        {"measured only in the old run", {0, "measured", 1000}, {0, "empty", 0}, "1000 - only old", "only old"},
        {"measured only in the new run", {0, "empty", 0}, {0, "measured", 900}, "- 900 only new", "only new"},
    };
    std::vector<SlotFixture> old, now;
    int number = 1;
    for (const Case& c : cases) {
        old.push_back(c.Old);
        now.push_back(c.New);
        // Both sides get the same number, counted from 1 in table order, so case i is slot i + 1
        // below. The 15 cases leave slot 16 empty, as the check for a missing row needs; a further
        // case would take that slot.
        old.back().Number = now.back().Number = number++;
    }
    // Another processor: the slots are not each other's controls here. Slot 16 is empty
    // in both runs and has no row.
    Store("old.json", RunOf(old).dump());
    Store("new.json", RunOf(now, false, "Linux 6.1, 64-bit", "Other CPU").dump());

    const CompareOutcome text = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Err, "");
    const CompareOutcome json = CompareRuns("old.json", "new.json", CompareFormat::Json, false);
    ASSERT_EQ(json.Status, 0) << json.Err;
    // With false as the last argument a parse error gives a discarded value instead of an
    // exception, so the assertion can print the faulty output.
    const Json document = Json::parse(json.Out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.Out;
    // The JSON leaves out slot 16 as well. Since the 15 others have no gap between them, the index
    // in this list is the slot number less 1.
    ASSERT_EQ(document["slots"].size(), std::size(cases));
    EXPECT_EQ(Row(text.Out, 16), "") << "a slot empty in both runs has no row";

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string row = Row(text.Out, static_cast<int>(i + 1));
        // Stops at a missing row and prints the whole table, since the checks after it would then
        // say nothing useful about an empty string.
        ASSERT_NE(row, "") << c.Name << "\n" << text.Out;
        EXPECT_EQ(Cells(row), c.Cells) << c.Name;
        const Json& slot = document["slots"][i];
        EXPECT_EQ(slot["number"], i + 1) << c.Name;
        EXPECT_EQ(slot["verdict"], c.Verdict) << c.Name;
        // A slot counts as tested when both runs measured it, noisy or not. The limit hangs on
        // this alone, while the ratio also needs an old figure to divide by: with an old figure of
        // 0 it is null.
        const bool tested = std::string(c.Old.Status) == "measured" && std::string(c.New.Status) == "measured";
        EXPECT_EQ(slot["limit"].is_number(), tested) << c.Name;
        EXPECT_EQ(slot["ratio"].is_number(), tested && c.Old.Chain != 0) << c.Name;
        // The shift comes from the other slots as controls, and the second run's processor is
        // another one, so there is none to report in any case.
        EXPECT_TRUE(slot["shift"].is_null()) << c.Name;
        EXPECT_EQ(slot["old"]["status"], c.Old.Status) << c.Name;
        EXPECT_EQ(slot["new"]["status"], c.New.Status) << c.Name;
        if (tested) {
            EXPECT_EQ(slot["old"]["quiet"], c.Old.Quiet) << c.Name;
            // The chain figure is expected because neither run has core cycles; with them "steady"
            // would be 7 higher.
            EXPECT_EQ(slot["new"]["steady"], c.New.Chain) << c.Name;
        }
    }
    // The limits are written as fractions: 0.03 is the floor for the add chain that the table
    // shows as 3.0 %, and the factor of 3 is what turns the two uncertainties into a limit.
    EXPECT_EQ(document["clock"], "chain");
    EXPECT_EQ(document["min_change"], 0.03);
    EXPECT_EQ(document["noise_factor"], 3.0);
    EXPECT_EQ(document["old"]["file"], "old.json");
    EXPECT_EQ(document["new"]["date"], "2026-12-21T01:35:14Z");
    // JSON goes to other programs, so it must hold no colour escape.
    EXPECT_EQ(json.Out.find('\x1b'), std::string::npos);
}

// Checks that a change shared by the other slots is put down to the machine and not to the
// routine, and that this holds between runs of one processor alone.
TEST_F(Compare, OnOneProcessorTheOtherQuietSlotsAreControls) {
    struct Case {
        const char* Name;
        // Applied to an old figure of 1000, so a factor reads as the new figure: 1.1 is 1100.
        std::vector<double> Factors;  // new / old per slot 1..5
        const char* NewCpu;
        std::vector<std::string> Verdicts;
    };
    // Take the third case: slot 1 went from 1000 to 1300 while the others went to 1100, so it
    // moved 1.3 / 1.1 = 1.18 against them and stays slower. For slot 2 the others stand at 1.3,
    // 1.1, 1.1 and 1.1 with a median of 1.1, just what it did itself, so it is unsure. A slot that
    // kept its figure, as in the fourth case, is the same whatever the others did.
    const Case cases[] = {
        {"one routine slower", {1.1, 1.0, 1.0, 1.0, 1.0}, "Test CPU", {"slower", "same", "same", "same", "same"}},
        {"the whole machine slower", {1.1, 1.1, 1.1, 1.1, 1.1}, "Test CPU",
         {"unsure (shift)", "unsure (shift)", "unsure (shift)", "unsure (shift)", "unsure (shift)"}},
        {"one routine slower than the slower machine", {1.3, 1.1, 1.1, 1.1, 1.1}, "Test CPU",
         {"slower", "unsure (shift)", "unsure (shift)", "unsure (shift)", "unsure (shift)"}},
        {"one routine held its speed", {1.0, 1.1, 1.1, 1.1, 1.1}, "Test CPU",
         {"same", "unsure (shift)", "unsure (shift)", "unsure (shift)", "unsure (shift)"}},
        {"another processor", {1.1, 1.1, 1.1, 1.1, 1.1}, "Other CPU", {"slower", "slower", "slower", "slower", "slower"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<SlotFixture> old, now;
        for (int s = 1; s <= 5; ++s) {
            old.push_back({s, "measured", 1000});
            // The cast cuts off the fraction, so the factors are chosen to give whole figures:
            // 1000 x 1.3 is 1300. Slots count from 1 and the factors from 0.
            now.push_back({s, "measured", static_cast<std::uint64_t>(1000 * c.Factors[static_cast<std::size_t>(s - 1)])});
        }
        Store("old.json", RunOf(old).dump());
        Store("new.json", RunOf(now, false, "Linux 6.1, 64-bit", c.NewCpu).dump());
        const CompareOutcome json = CompareRuns("old.json", "new.json", CompareFormat::Json, false);
        ASSERT_EQ(json.Status, 0) << json.Err;
        const Json document = Json::parse(json.Out);
        for (std::size_t s = 0; s < 5; ++s) EXPECT_EQ(document["slots"][s]["verdict"], c.Verdicts[s]) << "slot " << s + 1;
        // The old run has the default processor, "Test CPU". Where the new one names another, the
        // shift must be null, not 0, which would claim that the controls had been looked at and
        // stood still.
        EXPECT_EQ(document["slots"][0]["shift"].is_number(), std::string(c.NewCpu) == "Test CPU");
    }
    // Fewer than two quiet controls: the slot stands on its own.
    Store("old.json", RunOf({{1, "measured", 1000}, {2, "measured", 1000}, {3, "measured", 1000, false}}).dump());
    // Slot 3 was not quiet in the old run, so slots 1 and 2 have just each other. One control that
    // moved by the same 10 % would otherwise make both of them unsure.
    Store("new.json", RunOf({{1, "measured", 1100}, {2, "measured", 1100}, {3, "measured", 1100}}).dump());
    const CompareOutcome text = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    EXPECT_EQ(Cells(Row(text.Out, 1)), "1000 1100 1.100 3.0 % slower") << text.Out;
    // Slot 3 has two quiet controls that moved as it did, yet its own noise is the reason given:
    // that verdict comes before the one for a shift.
    EXPECT_EQ(Cells(Row(text.Out, 3)), "1000* 1100 1.100 3.0 % unsure (noisy)") << text.Out;
}

// A core shared with another program slows the load-store steps and the routines that depend on
// them, which the other slots as controls may not show. The cases leave out one condition at a
// time to prove that each is needed for the doubt.
TEST_F(Compare, ASlotThatFollowsTheLoadStoreStepsIsUnsureWhereOneRunsCoreWasShared) {
    // Slot 1 10 % slower, two others as before; the load-store steps' fastest of each run
    // (0: a run that does not say), and whether slot 1 followed them in the old run.
    struct Case {
        const char* Name;
        // A step ratio of 8300 / 7300 = 1.137 is beyond 3 %, 7500 / 7300 = 1.027 is within it. The
        // first two cases swap the figures: it does not matter which of the runs was the slow one.
        double OldSteps, NewSteps;
        bool Follows;
        const char* NewCpu;
        const char* Verdict;
    };
    const Case cases[] = {
        {"a sibling through the new run", 7300.0, 8300.0, true, "Test CPU", "unsure (shift)"},
        {"through the old one", 8300.0, 7300.0, true, "Test CPU", "unsure (shift)"},
        {"steps within 3 %", 7300.0, 7500.0, true, "Test CPU", "slower"},
        {"a slot that does not follow them", 7300.0, 8300.0, false, "Test CPU", "slower"},
        {"an older run", 0.0, 8300.0, true, "Test CPU", "slower"},
        {"another processor", 7300.0, 8300.0, true, "Other CPU", "slower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Slots 2 and 3 are quiet and unchanged, so as controls they speak for a real change of
        // slot 1. An unsure verdict here can therefore come from the load-store steps alone.
        Json old = RunOf({{1, "measured", 1000}, {2, "measured", 1000}, {3, "measured", 1000}});
        Json now = RunOf({{1, "measured", 1100}, {2, "measured", 1000}, {3, "measured", 1000}}, false,
                         "Linux 6.1, 64-bit", c.NewCpu);
        // Set in the old run alone: one run that saw the slot follow the steps is enough, and the
        // new run does not carry the key.
        old["slots"][0]["steady"]["follows_load_stores"] = c.Follows;
        // For 0 the whole "rounds" object stays out, as in a run that does not say. Such a file
        // has to load, and nothing may be concluded from the missing figure.
        if (c.OldSteps > 0.0) old["rounds"] = {{"load_stores_fastest", c.OldSteps}};
        now["rounds"] = {{"load_stores_fastest", c.NewSteps}};
        Store("old.json", old.dump());
        Store("new.json", now.dump());
        const CompareOutcome json = CompareRuns("old.json", "new.json", CompareFormat::Json, false);
        ASSERT_EQ(json.Status, 0) << json.Err;
        EXPECT_EQ(Json::parse(json.Out)["slots"][0]["verdict"], c.Verdict);
        const CompareOutcome text = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
        // The note belongs to the doubt: it has to stand in the text where the verdict is unsure
        // and must be absent where the slot is simply slower.
        const bool shared = std::string(c.Verdict) == "unsure (shift)";
        // The figures are put in without their fraction, 7300 and not 7300.0, the old run's first.
        const std::string note = "Slot 01: the load-store steps ran at best " +
                                 std::to_string(static_cast<int>(c.OldSteps)) + " and " +
                                 std::to_string(static_cast<int>(c.NewSteps)) + ": the core was shared.";
        EXPECT_EQ(text.Out.find(note) != std::string::npos, shared) << text.Out;
    }
}

// Walks through the four ways in which two runs can have the core counter or lack it. Cycles of
// different clocks cannot be compared, so a single run without it sends the whole comparison to
// the add chain.
TEST_F(Compare, CoreCyclesOnlyWhereBothRunsHaveThem) {
    const std::vector<SlotFixture> old{{1, "measured", 1000}}, now{{1, "measured", 900}};
    struct Case {
        bool OldCore, NewCore;
        // The expected second line of the output. The cells show that the figures were really
        // taken from that clock: 1007 and 907 are the core ones, 1000 and 900 the chain ones. The
        // ratio follows, 907 / 1007 = 0.901, and the floor is 2 % for the core counter against 3
        // %.
        const char* Clock;
        const char* Cells;
    };
    // The heading says which run lacks the core counter.
    for (const Case c :
         {Case{true, true, "(counted by the processor's counter in both runs)", "1007 907 0.901 2.0 % faster"},
          Case{true, false, "(timed by a chain of dependent adds: the new run has no core counter)",
               "1000 900 0.900 3.0 % faster"},
          Case{false, true, "(timed by a chain of dependent adds: the old run has no core counter)",
               "1000 900 0.900 3.0 % faster"},
          Case{false, false, "(timed by a chain of dependent adds: neither run has a core counter)",
               "1000 900 0.900 3.0 % faster"}}) {
        Store("old.json", RunOf(old, c.OldCore).dump());
        Store("new.json", RunOf(now, c.NewCore).dump());
        const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        const std::vector<std::string> lines = Lines(outcome.Out);
        ASSERT_FALSE(lines.empty());
        // Needed before lines[1] is read: an index past the end of a vector is undefined
        // behaviour, not a failed test.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.Clock);
        EXPECT_EQ(Cells(Row(outcome.Out, 1)), c.Cells) << c.Clock;
    }
    // A run that says it has core cycles but lacks them for a slot both measured.
    Json partial = RunOf(old, true);
    // "core_cycles" stays true, so the run's claim and its slot now disagree. The slot decides,
    // and the heading names it, because the claim alone would give a comparison with no figure.
    partial["slots"][0]["steady"]["core"] = nullptr;
    Store("old.json", partial.dump());
    Store("new.json", RunOf(now, true).dump());
    const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Json, false);
    EXPECT_EQ(Json::parse(outcome.Out)["clock"], "chain");
    EXPECT_EQ(Lines(CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out)[1],
              "(timed by a chain of dependent adds: the old run has no core cycles for slot 01)");
    // Now both files lack the figure, and the heading no longer names one run or one slot.
    Store("new.json", partial.dump());
    EXPECT_EQ(Lines(CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out)[1],
              "(timed by a chain of dependent adds: neither run has core cycles for every slot)");
    // new.json is still the partial run, while the old one has no counter at all. The two
    // different lacks share one wording.
    Store("old.json", RunOf(old).dump());
    EXPECT_EQ(Lines(CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out)[1],
              "(timed by a chain of dependent adds: neither run has core cycles for every slot)");
}

// Both runs count core cycles; the old run lacks them for "Routine X" in its slot 2, the
// new run has the routine in slot 3 with them. The rows pair the routine by its label, and
// the clock is chosen over those pairs: the add chain, where the figures are the same.
TEST_F(Compare, TheClockIsChosenOverThePairsCompared) {
    // The same fixture serves both runs. RunOf copies what it needs, so changing the number
    // further down leaves the run already built as it was.
    SlotFixture x{2, "measured", 1000};
    x.Label = "Routine X";
    Json old = RunOf({{1, "measured", 500}, x}, true);
    // The figure and its uncertainty go together: a core figure without its uncertainty would make
    // the file one that is refused.
    old["slots"][1]["steady"]["core"] = nullptr;
    old["slots"][1]["steady"]["core_uncertainty"] = nullptr;
    x.Number = 3;
    Store("old.json", old.dump());
    Store("new.json", RunOf({{1, "measured", 500}, x}, true).dump());
    const CompareOutcome text = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(text.Status, 0) << text.Err;
    // Slot 03 is the row's number, which is the new run's. The figure is missing in the old run,
    // where the routine sat in slot 02, but a reader finds the row by the number in the table.
    EXPECT_EQ(Lines(text.Out)[1], "(timed by a chain of dependent adds: the old run has no core cycles for slot 03)");
    EXPECT_EQ(Cells(Row(text.Out, 3)), "1000 1000 1.000 3.0 % same") << text.Out;
    EXPECT_NE(text.Out.find("Slot 03 was slot 02 in the old run."), std::string::npos) << text.Out;
    const Json json = Json::parse(CompareRuns("old.json", "new.json", CompareFormat::Json, false).Out);
    EXPECT_EQ(json["clock"], "chain");
    // The list holds slots 1 and 3, as the new run's slot 2 is empty and the old one's was paired
    // with slot 3. Index 1 is therefore slot 3.
    EXPECT_EQ(json["slots"][1]["verdict"], "same");
    // 1000 is the chain figure; 1007 would mean that the side was still read from the core
    // counter.
    EXPECT_EQ(json["slots"][1]["old"]["steady"], 1000);
}

// Each side in --json gives the figure and the uncertainty that the limit was made of;
// where a run did not count core cycles for a slot that is not compared, it has none.
TEST_F(Compare, EachSideInJsonIsOfTheClockRead) {
    // On the core counter this uncertainty is halved to 0.005, and two of those give 3 x
    // hypot(0.005, 0.005) = 0.0212. That lies just above the 2 % floor, so the limit really comes
    // from the uncertainties and the check below can fail.
    SlotFixture noisier{1, "measured", 1000, true, 0.01};
    Json old = RunOf({noisier, {2, "measured", 700}, {3, "measured", 900}}, true);
    old["slots"][2]["steady"]["core"] = nullptr;  // slot 3 only old: not compared
    old["slots"][2]["steady"]["core_uncertainty"] = nullptr;
    Store("old.json", old.dump());
    Store("new.json", RunOf({{1, "measured", 1000, true, 0.01}, {2, "measured", 700}}, true).dump());
    const Json json = Json::parse(CompareRuns("old.json", "new.json", CompareFormat::Json, false).Out);
    // The clock is still the core counter although slot 3 has no core figure: a slot that one run
    // alone measured is not compared and has no say in the choice.
    ASSERT_EQ(json["clock"], "core");
    const Json& first = json["slots"][0];
    EXPECT_EQ(first["old"]["steady"], 1007);
    EXPECT_DOUBLE_EQ(first["old"]["uncertainty"].get<double>(), 0.005);
    EXPECT_DOUBLE_EQ(first["new"]["uncertainty"].get<double>(), 0.005);
    // The limit from those: 3 x hypot(0.005, 0.005).
    EXPECT_NEAR(first["limit"].get<double>(), 3 * std::hypot(first["old"]["uncertainty"].get<double>(),
                                                              first["new"]["uncertainty"].get<double>()), 1e-12);
    const Json& third = json["slots"][2];
    EXPECT_EQ(third["verdict"], "only old");
    // Null, not the chain figure of 900, which would stand under the wrong clock. The table writes
    // "no core" in its place.
    EXPECT_TRUE(third["old"]["steady"].is_null());
    EXPECT_TRUE(third["old"]["uncertainty"].is_null());
    const std::string text = CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out;
    EXPECT_EQ(Cells(Row(text, 3)), "no core - only old") << text;
}

// A run that claims an uncertainty no limit can hold is unsure, not the same; an old
// figure of 0 reads slower by the footnote's rule.
TEST_F(Compare, TheEdgesOfTheRulesFollowTheFootnote) {
    // 3 x 1e308 is more than a double can hold, so the first limit becomes infinite. The third is
    // 3 x hypot(0.3, 0.002) = 0.90, still below 100 %, and that is why 1500 against 1000, a change
    // of 50 %, counts as the same.
    Store("old.json", RunOf({{1, "measured", 1000, true, 1e308}, {2, "measured", 0}, {3, "measured", 1000, true, 0.3}})
                          .dump());
    Store("new.json", RunOf({{1, "measured", 1000}, {2, "measured", 5}, {3, "measured", 1500}}).dump());
    const CompareOutcome text = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(text.Status, 0) << text.Err;
    // The figures are equal, yet the verdict must not be "same": with an infinite limit every
    // change would pass for none.
    EXPECT_EQ(Cells(Row(text.Out, 1)), "1000 1000 1.000 inf % unsure (noisy)") << text.Out;
    EXPECT_EQ(Cells(Row(text.Out, 2)), "0 5 - 3.0 % slower") << text.Out;
    EXPECT_EQ(Cells(Row(text.Out, 3)), "1000 1500 1.500 90.0 % same") << text.Out;
    EXPECT_NE(text.Out.find("A Limit of 100 % or more bounds nothing: unsure (noisy)."), std::string::npos);
    EXPECT_NE(text.Out.find("New/Old - (an old figure of 0) lies beyond any Limit: slower; same where both are 0."),
              std::string::npos);
    const Json json = Json::parse(CompareRuns("old.json", "new.json", CompareFormat::Json, false).Out);
    EXPECT_EQ(json["slots"][0]["verdict"], "unsure (noisy)");
    // JSON has no way to write infinity, so the limit is null there while the table says "inf %".
    EXPECT_TRUE(json["slots"][0]["limit"].is_null()) << "no JSON number is infinite";
    EXPECT_EQ(json["slots"][1]["verdict"], "slower");
    EXPECT_TRUE(json["slots"][1]["ratio"].is_null());
}

// The footnote is where a reader learns the rules, so each phrase stands for one of them. A phrase
// is searched for as it is and would not be found if a change of the wording broke it over two
// lines.
TEST_F(Compare, TheFootnoteStatesEveryRule) {
    Store("old.json", RunOf({{1, "measured", 1000}}).dump());
    Store("new.json", RunOf({{1, "measured", 1000}}).dump());
    const std::string text = CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out;
    for (const char* rule : {"2 % (core counter) or 3 % (add chain)", "3 times the two", "unsure (noisy)", "unsure (shift)",
                             "median New/Old", "only old, only new", "*: the run found no quiet stretch"})
        EXPECT_NE(text.find(rule), std::string::npos) << rule;
}

// Gives the header and a row texts far too long for the width, to see that they are cut and not
// wrapped, and that each run's own date, name, processor and system appear.
TEST_F(Compare, HeaderShowsBothRunsAndEveryLineFitsNinetyColumns) {
    const std::string longOs(150, 'o');
    const std::string longName = std::string(100, 'n') + ".json";
    // A fixture keeps the pointer and not the text, so this string has to stay alive and unchanged
    // until both runs are built.
    const std::string longLabel = "Quendle / AVX-512BW with a label of forty-five";
    Json old = RunOf({{1, "measured", 1000, true, 0.002, longLabel.c_str()}, {2, "measured", 500}}, true,
                     longOs.c_str());
    Json now = RunOf({{1, "measured", 999, true, 0.002, longLabel.c_str()},
                      {2, "measured", 500, true, 0.002, "Dellan / SSE2"}});
    now["date"] = "2027-01-02T03:04:05Z";
    now["cpu"] = "AMD EPYC with 16 logical core(s) with SSE4.2";
    Store(longName, old.dump());
    Store("new.json", now.dump());
    // Colour is asked for, but 999 against 1000 and 500 against 500 are both "same" and get none,
    // so no escape adds to the length of a row.
    const CompareOutcome outcome = CompareRuns(longName.c_str(), "new.json", CompareFormat::Text, true);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    for (const std::string& line : Lines(outcome.Out)) EXPECT_LE(Characters(line), 90u) << line;
    // The name is cut, so just its beginning is looked for, right after the old run's date. That
    // also ties each date to its own file.
    EXPECT_NE(outcome.Out.find("2026-12-21T01:35:14Z  nnnn"), std::string::npos) << outcome.Out;
    EXPECT_NE(outcome.Out.find("2027-01-02T03:04:05Z  new.json"), std::string::npos) << outcome.Out;
    EXPECT_NE(outcome.Out.find("CPU : AMD EPYC with 16 logical core(s) with SSE4.2"), std::string::npos);
    EXPECT_NE(outcome.Out.find("OS  : Linux 6.1, 64-bit"), std::string::npos);
    EXPECT_NE(outcome.Out.find("OS  : oooo"), std::string::npos);
    // The label column takes 30 columns from the sixth on: 27 of the label and three dots. The cut
    // has to keep that width or the figures after it would move.
    EXPECT_EQ(Row(outcome.Out, 1).substr(6, 30), "Quendle / AVX-512BW with a ...");
    // A slot whose routine changed its label says so.
    EXPECT_NE(outcome.Out.find("Slot 02 held \"Morvik / MMX\" in the old run."), std::string::npos) << outcome.Out;
    // The row carries the label of the new run; what the slot held before is told in the note
    // alone.
    EXPECT_EQ(Row(outcome.Out, 2).substr(6, 13), "Dellan / SSE2");
}

// The two runs name different processors, so the slots are no controls and each verdict follows
// from its own figures: 0.900 faster, 1.111 slower, 1.000 same.
TEST_F(Compare, ColourMarksOnlyFasterAndSlowerAndOnlyWhenAsked) {
    Store("old.json",
          RunOf({{1, "measured", 1000}, {2, "measured", 900}, {3, "measured", 800}}, false, "Linux", "Old CPU").dump());
    Store("new.json",
          RunOf({{1, "measured", 900}, {2, "measured", 1000}, {3, "measured", 800}}).dump());
    const std::string coloured = CompareRuns("old.json", "new.json", CompareFormat::Text, true).Out;
    // The escapes enclose just the word, green for faster and red for slower, and the reset
    // follows at once, so that the colour cannot run on into the next line.
    EXPECT_NE(Row(coloured, 1).find("\x1b[32mfaster\x1b[0m"), std::string::npos) << Row(coloured, 1);
    EXPECT_NE(Row(coloured, 2).find("\x1b[31mslower\x1b[0m"), std::string::npos) << Row(coloured, 2);
    EXPECT_EQ(Row(coloured, 3).find('\x1b'), std::string::npos) << Row(coloured, 3);
    // The escapes are all that colour adds: without them the text is the plain one.
    const std::string plain = CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out;
    // Checked first: if the plain text had escapes of its own, the comparison after the stripping
    // would prove less.
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    std::string stripped = coloured;
    // Each pass removes one sequence, from its escape to the "m" that ends it: 5 bytes for the
    // green one, 4 for the reset. The loop ends when no escape is left.
    for (std::size_t at; (at = stripped.find('\x1b')) != std::string::npos;)
        stripped.erase(at, stripped.find('m', at) - at + 1);
    EXPECT_EQ(stripped, plain);
}

// Writes a run by hand to show that the reader goes by the names of the keys and not by their
// place. It leaves out "version", "cpu_level" and "tsc_hz", and in slot 1 "size" and "readings",
// so those are not required either.
TEST_F(Compare, KeysInAnyOrderAndUnknownKeysAreFine) {
    // Slots before the header, keys in no particular order, and keys this build does not know.
    Json run = RunOf({{1, "measured", 1000}});
    std::string slots = run["slots"].dump();
    const std::string first = R"({"steady": {"uncertainty": 0.001, "later": [1], "quiet": true, "contention": 0,
        "chain": 1000, "core": null, "tsc": 990}, "status": "measured", "label": "Morvik / MMX", "number": 1,
        "colour": "blue"})";
    // The library writes the keys of an object in alphabetical order, so each entry begins with
    // "label" and the first match is the border between slots 1 and 2. One past it stands the
    // comma: what is kept is slots 2 to 16 with the closing bracket, behind the new first entry.
    slots = "[" + first + slots.substr(slots.find("},{\"label\"") + 1);
    const std::string text = R"({"slots": )" + slots + R"(, "features": {"avx2": true}, "core_cycles": false,
        "cpu": "Test CPU", "os": "Linux", "date": "2026-12-21T01:35:14Z", "program": "New Quendle"})";
    Store("old.json", text);
    Store("new.json", RunOf({{1, "measured", 1000}}).dump());
    const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(Cells(Row(outcome.Out, 1)), "1000 1000 1.000 3.0 % same") << outcome.Out;
}

// Each case is one good run with one fault in it, so the message can come from that fault alone.
// The expected text names the place from the outside in: file, slot or entry, object, key. An
// entry whose number cannot be used is named by its place in the list instead.
TEST_F(Compare, AFileItCannotCompareIsNamedWithWhatIsWrong) {
    const std::string good = RunOf({{1, "measured", 1000}}).dump();
    // The document is taken by value, so the key is removed from a copy.
    const auto without = [](Json document, const char* key) {
        document.erase(key);
        return document.dump();
    };
    // The good run with its first slot changed by edit.
    const auto withFirst = [](auto edit) {
        Json document = RunOf({{1, "measured", 1000}});
        // The edit gets a reference into the document, so what it changes is in the text dumped
        // next.
        edit(document["slots"][0]);
        return document.dump();
    };
    const auto withSlots = [](std::size_t count) {
        Json document = RunOf({{1, "measured", 1000}});
        Json slots = Json::array();
        // Past 16 the list starts again: with 17, the last entry repeats slot 1. The expected
        // message speaks of the count and not of a slot listed twice, so the count has to be
        // checked first.
        for (std::size_t i = 0; i < count; ++i) slots.push_back(document["slots"][i % 16]);
        document["slots"] = slots;
        return document.dump();
    };
    Json twice = RunOf({{1, "measured", 1000}});
    // The list keeps its 16 entries, which gets it past the check of the count; slot 2 is gone and
    // slot 1 stands there twice.
    twice["slots"][1] = twice["slots"][0];
    Json other = RunOf({});
    other["program"] = "Other Bench";

    // Half the text ends inside the list of slots, as after a write that was broken off.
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
        {"15 slots", withSlots(15), "is not a whole run: \"slots\" lists 15 slots, not 16"},
        {"no slot at all", withSlots(0), "is not a whole run: \"slots\" lists 0 slots, not 16"},
        {"17 slots", withSlots(17), "is not a whole run: \"slots\" lists 17 slots, not 16"},
        {"no status", withFirst([](Json& s) { s.erase("status"); }),
         "is not a whole run: entry 1 of \"slots\": no \"status\" key"},
        {"odd status", withFirst([](Json& s) { s["status"] = "quick"; }),
         "slot 1: status \"quick\" is none of measured, empty, n/a, bad boy"},
        {"slot 0", withFirst([](Json& s) { s["number"] = 0; }),
         "entry 1 of \"slots\": slot number 0 is not between 1 and 16"},
        {"slot 17", withFirst([](Json& s) { s["number"] = 17; }),
         "entry 1 of \"slots\": slot number 17 is not between 1 and 16"},
        {"listed twice", twice.dump(), "is not a whole run: slot 1 is listed twice"},
        {"measured without a steady figure", withFirst([](Json& s) { s.erase("steady"); }),
         "slot 1: no \"steady\" key"},
        {"a steady figure of null", withFirst([](Json& s) { s["steady"] = nullptr; }),
         "slot 1: \"steady\" is not an object"},
        {"no steady.tsc", withFirst([](Json& s) { s["steady"].erase("tsc"); }),
         "slot 1: \"steady\": no \"tsc\" key"},
        {"steady.tsc null", withFirst([](Json& s) { s["steady"]["tsc"] = nullptr; }),
         "slot 1: \"steady\": \"tsc\" is not a whole number"},
        {"a negative figure", withFirst([](Json& s) { s["steady"]["chain"] = -3; }),
         "slot 1: \"steady\": \"chain\" is negative (-3), not a whole number of 0 or more"},
        {"a negative tsc", withFirst([](Json& s) { s["steady"]["tsc"] = -5; }),
         "slot 1: \"steady\": \"tsc\" is negative (-5), not a whole number of 0 or more"},
        {"a fraction", withFirst([](Json& s) { s["steady"]["tsc"] = 2.5; }),
         "slot 1: \"steady\": \"tsc\" is not a whole number"},
        {"a negative core figure", withFirst([](Json& s) { s["steady"]["core"] = -1.5; }),
         "slot 1: \"steady\": \"core\" is negative (-1.5), not a whole number of 0 or more"},
        {"a negative slot number", withFirst([](Json& s) { s["number"] = -1; }),
         "entry 1 of \"slots\": \"number\" is negative (-1), not a whole number of 0 or more"},
        {"no quiet mark (an older run)", withFirst([](Json& s) { s["steady"].erase("quiet"); }),
         "slot 1: \"steady\": no \"quiet\" key"},
        {"a quiet mark of text", withFirst([](Json& s) { s["steady"]["quiet"] = "yes"; }),
         "slot 1: \"steady\": \"quiet\" is not true or false"},
        {"a negative uncertainty", withFirst([](Json& s) { s["steady"]["uncertainty"] = -0.1; }),
         "slot 1: \"steady\": \"uncertainty\" is negative (-0.1), not a number of 0 or more"},
        {"an uncertainty of text", withFirst([](Json& s) { s["steady"]["uncertainty"] = "small"; }),
         "slot 1: \"steady\": \"uncertainty\" is not a number of 0 or more"},
        {"core of text", withFirst([](Json& s) { s["steady"]["core"] = "many"; }),
         "slot 1: \"steady\": \"core\" is not a whole number"},
        {"a key twice", [&] {
             std::string text = good;
             // A Json object can hold a key once, so the second one has to be put into the text.
             // The last closing brace is the document's own, and the key goes in just before it.
             text.insert(text.rfind('}'), R"(,"slots":[])");
             return text;
         }(),
         "quendle: new.json: has the key \"slots\" twice in one object"},
        {"a key twice in a slot", [&] {
             std::string text = good;
             // The first match is in slot 1. The two numbers differ, so a reader that quietly took
             // one of them would be using a figure the file contradicts.
             text.insert(text.find(R"("number":1)"), R"("number":2,)");
             return text;
         }(),
         "has the key \"number\" twice in one object"},
        {"nested 50 000 deep", "{\"program\": " + std::string(50000, '[') + std::string(50000, ']') + "}",
         "quendle: new.json: is nested more than 32 levels deep: no run saved with --json"},
        {"core without its uncertainty", withFirst([](Json& s) { s["steady"]["core"] = 1007; }),
         "slot 1: \"steady\": \"core_uncertainty\" is not a number of 0 or more"},
        {"a following of text", withFirst([](Json& s) { s["steady"]["follows_load_stores"] = "yes"; }),
         "slot 1: \"steady\": \"follows_load_stores\" is not true or false"},
        {"the load-store steps' fastest of text",
         [] {
             // No slot is measured here: the figure is checked for its type even where no verdict
             // would need it.
             Json d = RunOf({});
             d["rounds"] = {{"load_stores_fastest", "fast"}};
             return d.dump();
         }(),
         "is not a whole run: \"rounds\": \"load_stores_fastest\" is not a number of 0 or more"},
    };
    for (const auto& c : cases) {
        // Also removes the new.json of the case before, without which the case "missing" would
        // find a file.
        testdouble::Reset();
        Store("old.json", good);
        if (c[0] != "missing") Store("new.json", c[1]);
        // The fault has to be reported alike for both formats: status 2, nothing on the output and
        // the reason in Err, so that a script reading the JSON never gets half a document.
        for (CompareFormat format : {CompareFormat::Text, CompareFormat::Json}) {
            const CompareOutcome outcome = CompareRuns("old.json", "new.json", format, false);
            EXPECT_EQ(outcome.Status, 2) << c[0];
            EXPECT_EQ(outcome.Out, "") << c[0];
            EXPECT_NE(outcome.Err.find(c[2]), std::string::npos) << c[0] << ": " << outcome.Err;
            // The message begins with the program and the file at fault, not with the first file
            // given, and has no line break: it is a single line the caller can print as it stands.
            EXPECT_EQ(outcome.Err.rfind("quendle: new.json: ", 0), 0u) << c[0] << ": " << outcome.Err;
            EXPECT_EQ(outcome.Err.find('\n'), std::string::npos) << c[0];
        }
        // The faulty file is named in either place.
        const CompareOutcome swapped = CompareRuns("new.json", "old.json", CompareFormat::Text, false);
        // With the places exchanged the faulty file is the old run, so this shows that the name
        // goes with the file and not with its position.
        EXPECT_EQ(swapped.Status, 2) << c[0];
        EXPECT_EQ(swapped.Err.rfind("quendle: new.json: ", 0), 0u) << c[0] << ": " << swapped.Err;
    }
}

// What the platform says of a file it could not open: the message names that one reason.
TEST_F(Compare, AFileThatCannotBeOpenedIsNamedWithWhy) {
    using platform::OpenFault;
    struct Case {
        OpenFault Fault;
        // What kind of thing the name stands for. The message must follow the fault and not guess
        // from this, apart from a folder, which is named as one.
        std::uint32_t Attributes;
        const char* Reason;
    };
    // The pairs are chosen so that one half could mislead: a device without the right to read it
    // is not called a pipe with nothing to read, and a link that leads nowhere is "no such file".
    // The last pair goes the other way: for a folder the refusal matters less than what it is.
    const Case cases[] = {
        {OpenFault::NoRight, 0, "cannot be opened: no right to read it"},
        {OpenFault::NoRight, platform::FILE_ATTRIBUTE_DEVICE, "cannot be opened: no right to read it"},
        {OpenFault::NothingToRead, platform::FILE_ATTRIBUTE_DEVICE,
         "cannot be opened: a pipe with nothing to read within 3 s"},
        {OpenFault::InUse, 0, "cannot be opened: another program holds it"},
        {OpenFault::Missing, platform::FILE_ATTRIBUTE_REPARSE_POINT, "no such file"},
        {OpenFault::Other, 0, "cannot be opened"},
        {OpenFault::NoRight, platform::FILE_ATTRIBUTE_DIRECTORY, "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        testdouble::Reset();
        Store("old.json", RunOf({{1, "measured", 1000}}).dump());
        // The file has to be there before its refusal and attributes are set, and it is empty, so
        // a reader that ignored the refusal would say "is empty" and fail the test.
        Store("new.json", "");
        testdouble::Get().Files["new.json"].Refuses = c.Fault;
        testdouble::Get().Files["new.json"].Attributes = c.Attributes;
        const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
        EXPECT_EQ(outcome.Status, 2) << c.Reason;
        // The whole message is compared, not searched: "cannot be opened" for the fault without a
        // known reason must have nothing after it.
        EXPECT_EQ(outcome.Err, std::string("quendle: new.json: ") + c.Reason);
    }
}

// Every byte of a reason that comes from the file, the parser's quote of it among them,
// is in printable form: the reason is a fixed point of the printable rule.
TEST_F(Compare, WhatAReasonQuotesOfTheFileIsPrintable) {
    // Whatever its name says, this is a run without fault; it is the other file of each
    // comparison.
    const std::string keyTwice = RunOf({{1, "measured", 1000}}).dump();
    // The literals are split after \x9b and the like because a hex escape takes in all hex digits
    // that follow: "\x9b2" would be one number too large for a char. The bytes C2 9B are the
    // character U+009B, which some terminals obey as a control, and FF cannot occur in UTF-8. EF
    // BF BD is the replacement character expected in their place.
    const std::string cases[][2] = {
        {"{\"program\":\"\xc2\x9b" "2J\xc2\x9d" "0;pwned\xff\"}",
         "last read: '\"\xEF\xBF\xBD" "2J\xEF\xBF\xBD" "0;pwned\xEF\xBF\xBD'"},
        {"{\"program\":\"\x1b[2J\xff\"}", "last read: '\"<U+001B>"},
        {"{\"program\" \x1b[2J}", "at line 1, column 12: "},
        {"{\"program\": 1}\xc2\x9d\xff", "at line 1, column "},
        {"{\"program\":\"\\u009b2J\\u001b]0;x\\u0007\"}", "its \"program\" is \"\xEF\xBF\xBD" "2J\\u001b]0;x\\u0007\""},
        {"{\"\xc2\x9b" "k\": 1, \"\xc2\x9bk\": 2}", "has the key \"\xEF\xBF\xBDk\" twice in one object"},
        {"{\"\\u001bk\": 1, \"\\u001bk\": 2}", "has the key \"^[k\" twice in one object"},
    };
    for (const auto& c : cases) {
        testdouble::Reset();
        Store("old.json", keyTwice);
        Store("new.json", c[0]);
        const CompareOutcome outcome = CompareRuns("new.json", "old.json", CompareFormat::Text, false);
        EXPECT_EQ(outcome.Status, 2) << outcome.Err;
        // The content goes through Printable here as well, or a failing test would send the
        // controls it is about to the terminal.
        EXPECT_NE(outcome.Err.find(c[1]), std::string::npos) << Printable(c[0]) << ": " << outcome.Err;
        EXPECT_EQ(Printable(outcome.Err), outcome.Err);
        for (const unsigned char byte : outcome.Err) EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && byte != 0xFF);
        // Needs a check of its own: both bytes of such a character are above 0x20, so the loop
        // over single bytes lets them pass.
        for (const char* c1 : {"\xc2\x9b", "\xc2\x9d"}) EXPECT_EQ(outcome.Err.find(c1), std::string::npos);
    }
}

// Run files come from other people's machines: whatever they hold, the table shows it in
// printable form, in its columns, and nothing in it reaches the terminal as a control.
TEST_F(Compare, WhatARunsFileSaysIsShownPrintableAndInItsColumns) {
    std::string thirtyHan;
    // Three bytes and two columns each, so 30 of them need 60 columns, twice the label's width.
    // Bytes, characters and columns all differ, and just a count of columns keeps the table
    // straight.
    for (int i = 0; i < 30; ++i) thirtyHan += "\xe4\xb8\xad";
    Json old = RunOf({{1, "measured", 1000}, {2, "measured", 500}});
    // Every text of the header holds controls: here an escape sequence that ends in a bell and one
    // that clears the screen, below a carriage return with one that moves the cursor up, which
    // could overwrite a line already shown.
    old["os"] = "Linux\x1b]52;c;aGk=\x07\x1b[2J";
    old["cpu"] = "CPU \xc2\x9b" "31m red";
    old["date"] = "2026\r\x1b[1A";
    Store("old.json", old.dump());
    Store("new.json",
          RunOf({{1, "measured", 1000, true, 0.002, "Line\nbreak"}, {2, "measured", 500, true, 0.002, thirtyHan.c_str()}})
              .dump());
    const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    for (const std::string& line : Lines(outcome.Out)) {
        EXPECT_LE(DisplayWidth(line), 90u) << line;
        for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "a control in: " << line;
        // The test of single bytes above does not see this one, as its two bytes are each above
        // 0x20.
        EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
    }
    EXPECT_NE(outcome.Out.find("OS  : Linux^[]52;c;aGk=^G^[[2J"), std::string::npos) << outcome.Out;
    // A control appears as a caret and a letter, ^M for the carriage return and ^[ for the escape.
    // The bracket after it belongs to the file's text and stays, which gives "^[[1A".
    EXPECT_NE(outcome.Out.find("Old  2026^M^[[1A  old.json"), std::string::npos) << outcome.Out;
    // The label's line break does not split its row; wide characters count two columns.
    EXPECT_EQ(Row(outcome.Out, 1).substr(6, 30), "Line^Jbreak                   ");
    EXPECT_EQ(Cells(Row(outcome.Out, 1)).substr(0, 9), "1000 1000");
    // Row 2 is measured by its width on the screen and not through Cells, which cuts after 36
    // bytes and would land inside the wide label.
    EXPECT_EQ(DisplayWidth(Row(outcome.Out, 2)), DisplayWidth(Row(outcome.Out, 1))) << Row(outcome.Out, 2);
    // The JSON keeps the texts as they are, every character past ASCII as an escape, so
    // that a C1 control is no control on a terminal either.
    const CompareOutcome json = CompareRuns("old.json", "new.json", CompareFormat::Json, false);
    ASSERT_EQ(json.Status, 0) << json.Err;
    // The line feeds are those of the layout; one inside a text is written as an escape.
    for (const unsigned char byte : json.Out) ASSERT_TRUE(byte < 0x80 && (byte >= 0x20 || byte == '\n')) << json.Out;
    const Json document = Json::parse(json.Out);
    // Read back, the escapes give the file's own bytes, and the label has all its 30 characters:
    // making it printable and cutting it is the table's affair and must not reach the data.
    EXPECT_EQ(document["old"]["cpu"], "CPU \xc2\x9b" "31m red");
    EXPECT_EQ(document["slots"][1]["label"], thirtyHan);
}

TEST_F(Compare, AFileNameThatIsNoUtf8IsKeptAndNothingAborts) {
    // The byte E9 followed by an ASCII letter is no UTF-8. The JSON library throws when it has to
    // write such a string, so the name must be turned into something else before it gets there.
    const std::string name = "r\xe9sum\xe9.json";
    Store(name, RunOf({{1, "measured", 1000}}).dump());
    Store("new.json", RunOf({{1, "measured", 1000}}).dump());
    const CompareOutcome json = CompareRuns(name.c_str(), "new.json", CompareFormat::Json, false);
    ASSERT_EQ(json.Status, 0) << json.Err;
    const Json document = Json::parse(json.Out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.Out;
    // Each odd byte has become four ASCII characters, a backslash, an x and two hex digits, so the
    // name can still be recognised and the document is valid.
    EXPECT_EQ(document["old"]["file"], "r\\xE9sum\\xE9.json");
    const CompareOutcome text = CompareRuns(name.c_str(), "new.json", CompareFormat::Text, false);
    EXPECT_NE(text.Out.find("r\\xE9sum\\xE9.json"), std::string::npos) << text.Out;
    // JSON is UTF-8: a file whose text is not is refused, not half read.
    std::string raw = RunOf({{1, "measured", 1000}}).dump();
    // F6 alone is no UTF-8 either. It takes the place of one letter inside a label, so nothing but
    // the encoding is wrong with the file.
    raw.replace(raw.find("Morvik"), 6, "M\xf6rvik");
    Store("odd.json", raw);
    const CompareOutcome odd = CompareRuns("odd.json", "new.json", CompareFormat::Json, false);
    EXPECT_EQ(odd.Status, 2);
    EXPECT_NE(odd.Err.find("is not valid JSON"), std::string::npos) << odd.Err;
    // A name with a control in a message: printable too.
    const CompareOutcome missing = CompareRuns("gone\x1b[2J.json", "new.json", CompareFormat::Text, false);
    EXPECT_EQ(missing.Status, 2);
    // This name comes from the command line and not from a file, yet it is quoted by the same
    // rule: the escape is shown as ^[ and the rest as it is.
    EXPECT_EQ(missing.Err, "quendle: gone^[[2J.json: no such file");
}

// A suite of its own name, since GoogleTest does not allow TEST and TEST_F in one suite. It has no
// fixture to reset the double, so the loop does that for each case.
TEST(CompareColour, OnlyOnAConsoleAndWithoutNoColor) {
    constexpr std::uint32_t Plain = platform::ENABLE_PROCESSED_OUTPUT;
    constexpr std::uint32_t Sequences = Plain | platform::ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    struct Case {
        const char* Name;
        bool Console;
        std::uint32_t Mode;
        // What the environment variable holds; null means it is not set. Any text in it turns
        // colour off, "1" as well as "yes", while an empty one counts as not set.
        const char* NoColour;
        ColourWay Way;
    };
    // Whether it is a console decides first, then the variable, then the mode: with virtual
    // terminal processing on, the escapes are understood, without it the colours have to be set as
    // attributes.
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
        // Set before the choice is made, which has to read it: it is the colour the writer goes
        // back to after a coloured word.
        state.Console.SetTextAttribute(0x1E);
        const OutputColour colour = ChooseOutputColour(c.NoColour);
        EXPECT_EQ(colour.Way, c.Way) << c.Name;
        if (c.Way == ColourWay::Attributes) {
            EXPECT_EQ(colour.Attribute, 0x1E) << c.Name;
        }
    }
}

// Sends the coloured text, escapes and all, to a console that does not understand them, then
// compares each cell's text and colour with the plain output.
TEST_F(Compare, AConsoleOfTextAttributesShowsTheColoursAsAttributes) {
    Store("old.json",
          RunOf({{1, "measured", 1000}, {2, "measured", 900}, {3, "measured", 800}}, false, "Linux", "Old CPU").dump());
    Store("new.json",
          RunOf({{1, "measured", 900}, {2, "measured", 1000}, {3, "measured", 800}}).dump());
    const std::string plain = CompareRuns("old.json", "new.json", CompareFormat::Text, false).Out;
    const std::string coloured = CompareRuns("old.json", "new.json", CompareFormat::Text, true).Out;
    auto& console = testdouble::Get().Console;
    // 90 columns are the width the table keeps to, and 40 rows hold it whole. If it wrapped or
    // scrolled, line n of the text would no longer be row n of the console.
    ASSERT_TRUE(console.SetScreenBufferSize({90, 40}));
    console.SetTextAttribute(0x1E);  // yellow on blue: the background stays
    ASSERT_TRUE(WriteColouredText(coloured, {ColourWay::Attributes, 0x1E}));
    // The attribute has to be back where it was, or whatever is written next would come out in the
    // colour of the last verdict.
    EXPECT_EQ(console.TextAttribute(), 0x1E);
    const std::vector<std::string> lines = Lines(plain);
    ASSERT_LE(lines.size(), 40u);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string shown = testdouble::RowText(static_cast<int>(row));
        // The console's row may be longer than the line, so just the line's length is compared.
        EXPECT_EQ(shown.substr(0, lines[row].size()), lines[row]) << "the escapes are not written as text";
        const std::size_t faster = lines[row].find("faster"), slower = lines[row].find("slower");
        // The header and the footnote may also speak of faster and slower but stay uncoloured. The
        // rows of slots 1 to 3 begin with "  0", which tells them apart.
        const bool tableRow = lines[row].rfind("  0", 0) == 0;
        for (std::size_t column = 0; column < lines[row].size(); ++column) {
            std::uint16_t expected = 0x1E;
            // The low four bits are the letters' colour and the next ones the background: 1E
            // becomes 1A, light green, or 1C, light red, and the 1 for blue stays. Both words have
            // 6 letters, hence the 6.
            if (tableRow && faster != std::string::npos && column >= faster && column < faster + 6) expected = 0x1A;
            if (tableRow && slower != std::string::npos && column >= slower && column < slower + 6) expected = 0x1C;
            // An assertion and not an expectation: one shifted column would otherwise report a
            // failure for nearly each cell that follows.
            ASSERT_EQ(console.Cell(static_cast<int>(column), static_cast<int>(row)).Attributes, expected)
                << row << ", " << column << ": " << lines[row];
        }
    }
}

}  // namespace

namespace {

// Pairs slots by label where the number alone would compare two different routines: by number,
// slot 8 would read 500 against 700 and come out slower.
TEST_F(Compare, ARoutineIsFoundByItsLabelWhicheverSlotItTook) {
    // The same routine of a library in slot 8, then in slot 9 after another one.
    SlotFixture mine{8, "measured", 500};
    mine.Label = "Mine / SSE2";
    SlotFixture other{8, "measured", 700};
    other.Label = "Theirs / AVX2";
    // Copied after the label was set, so the two differ in the number alone.
    SlotFixture mineLater = mine;
    mineLater.Number = 9;
    Store("old.json", RunOf({{1, "measured", 1000}, mine}).dump());
    Store("new.json", RunOf({{1, "measured", 1000}, other, mineLater}).dump());
    const CompareOutcome outcome = CompareRuns("old.json", "new.json", CompareFormat::Text, false);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(Cells(Row(outcome.Out, 1)), "1000 1000 1.000 3.0 % same");
    // The old run did measure something in slot 8, but that routine has been paired with slot 9
    // and must not serve a second time, so nothing is left to compare this one with.
    EXPECT_EQ(Cells(Row(outcome.Out, 8)), "- 700 only new");
    EXPECT_EQ(Cells(Row(outcome.Out, 9)), "500 500 1.000 3.0 % same");
    EXPECT_NE(outcome.Out.find("Slot 09 was slot 08 in the old run."), std::string::npos) << outcome.Out;
    // The note that a slot held another routine would be misleading here: the old one is not gone,
    // and the note on slot 09 already says where it went.
    EXPECT_EQ(outcome.Out.find("held"), std::string::npos) << outcome.Out;
}

// "routine" is optional, as the other runs of these tests have none. Where it is there, a value of
// the wrong type is a fault like any other and the file is refused.
TEST_F(Compare, TheRoutineKeyIsCheckedWhereARunHasIt) {
    Json run = RunOf({{8, "measured", 500}});
    run["slots"][7]["routine"] = {{"file", "./mine.so"}, {"symbol", "widen"}, {"mod_64", 0}};
    Store("good.json", run.dump());
    // The same file on both sides is allowed, and is enough to show that the key is accepted in
    // either place.
    EXPECT_EQ(CompareRuns("good.json", "good.json", CompareFormat::Text, false).Status, 0);
    // good.json was written before this change and keeps its number, so the fault is in bad.json
    // alone.
    run["slots"][7]["routine"]["mod_64"] = "zero";
    Store("bad.json", run.dump());
    const CompareOutcome bad = CompareRuns("bad.json", "good.json", CompareFormat::Text, false);
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("slot 8: \"routine\": \"mod_64\" is not a whole number"), std::string::npos) << bad.Err;
}

}  // namespace
