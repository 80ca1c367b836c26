// Batch mode over the test double: the options, and the two outputs of one pass.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "app/Batch.h"
#include "app/CommandLine.h"
#include "app/Driver.h"
#include "app/RunDocument.h"
#include "app/RunRecord.h"
#include "sysinfo/CpuIdentification.h"
#include "bench/SlotTable.h"
#include "platform/testdouble/TestDouble.h"
#include "platform/virtual/Cp437.h"
#include "ui/ClipboardReport.h"

namespace {

using namespace quendle;

// Every option --help names is a row the parser takes, and what runs alone has a runner;
// the options that only join another have none of their own.
TEST(CommandLine, TheUsageAndTheRunnersComeFromTheOptionRows) {
    const std::string usage = UsageText();
    struct Case {
        std::vector<const char*> Arguments;
        // The spaces around a name are part of the match: they tie it to the option's own row in
        // the usage text, where a bare "--json" would also be found in the --table row's "with
        // --csv or --json as".
        const char* Shown;  // as --help names it
        // False for an option that needs another one beside it: --budget alone and --csv alone
        // must still be shown by --help, yet parse to a refusal with no runner.
        bool Runs;
    };
    const Case cases[] = {
        {{"quendle"}, "  (no option)   ", true},
        {{"quendle", "--report"}, "  --report      ", true},
        {{"quendle", "--json"}, "  --json        ", true},
        {{"quendle", "--json", "--budget", "200"}, "  --budget MS   ", true},
        {{"quendle", "--budget", "200"}, "  --budget MS   ", false},
        {{"quendle", "--compare", "a", "b"}, "  --compare OLD.json NEW.json\n", true},
        {{"quendle", "--table", "a", "b"}, "  --table RUN.json RUN.json...\n", true},
        {{"quendle", "--table", "a", "b", "--csv"}, "with --csv or --json as", true},
        {{"quendle", "--csv"}, "with --csv or --json as", false},
        {{"quendle", "--routine", "a:x"}, "  --routine PATH:SYMBOL\n", true},
        {{"quendle", "--version"}, "  --version     ", true},
        {{"quendle", "-h"}, "  -h, --help    ", true},
        {{"quendle", "--help"}, "  -h, --help    ", true},
    };
    for (const Case& c : cases) {
        // The vector has no closing null pointer as a real argv does, so the count is the one
        // bound the parser gets.
        const CommandLine line = ParseCommandLine(static_cast<int>(c.Arguments.size()), c.Arguments.data());
        const std::string name = c.Arguments.size() > 1 ? c.Arguments[1] : "(none)";
        EXPECT_NE(usage.find(c.Shown), std::string::npos) << c.Shown;
        EXPECT_EQ(line.Run != nullptr, c.Runs) << name;
        // Ties the two results together: a line has a runner exactly when it is not refused.
        EXPECT_EQ(line.Mode == RunMode::Refused, !c.Runs) << name;
    }
    EXPECT_EQ(usage.find("--probe"), std::string::npos) << "the probes' options are hidden";
}

TEST(CommandLine, OneOptionOfTheTableOrARefusal) {
    struct Case {
        std::vector<const char*> Arguments;
        RunMode Mode;
        // Null means the row expects no refusal, and the loop then skips the text checks.
        const char* RefusalNames;  // what the refusal must name
        // Null here skips the check of both file names; a row that sets OldFile must set NewFile
        // too, as the two are compared together.
        const char* OldFile = nullptr;
        const char* NewFile = nullptr;
        std::uint32_t Steady = 0;  // the search
    };
    // The budget rows stand on both sides of each limit: 100 and 60000 are taken, 99 and 60001
    // refused. 4294967396 is there because, cut to 32 bits, it would be 100 and pass, so the range
    // must be checked on the full number. The --compare rows show that a file name may begin with
    // one dash, as "-a" does, while "--json" in the place of the second name is a missing file.
    const Case cases[] = {
        {{"quendle"}, RunMode::Interactive, nullptr},
        {{"quendle", "--help"}, RunMode::Help, nullptr},
        {{"quendle", "-h"}, RunMode::Help, nullptr},
        {{"quendle", "--version"}, RunMode::Version, nullptr},
        {{"quendle", "--report"}, RunMode::Report, nullptr},
        {{"quendle", "--json"}, RunMode::Json, nullptr},
        {{"quendle", "--json", "--budget", "2500"}, RunMode::Json, nullptr, nullptr, nullptr, 2500},
        {{"quendle", "--budget", "100", "--json"}, RunMode::Json, nullptr, nullptr, nullptr, 100},
        {{"quendle", "--json", "--budget", "60000"}, RunMode::Json, nullptr, nullptr, nullptr, 60000},
        {{"quendle", "--jsonx"}, RunMode::Refused, "'--jsonx'"},
        {{"quendle", "-H"}, RunMode::Refused, "'-H'"},
        {{"quendle", ""}, RunMode::Refused, "''"},
        {{"quendle", "--report", "--json"}, RunMode::Refused, "'--json'"},
        {{"quendle", "--help", "--help"}, RunMode::Refused, "'--help'"},
        {{"quendle", "--compare", "a.json", "b.json"}, RunMode::Compare, nullptr, "a.json", "b.json"},
        {{"quendle", "--compare", "a.json", "b.json", "--json"}, RunMode::CompareJson, nullptr, "a.json", "b.json"},
        {{"quendle", "--json", "--compare", "-a", "b"}, RunMode::CompareJson, nullptr, "-a", "b"},
        {{"quendle", "--compare"}, RunMode::Refused, "'--compare' takes two file names"},
        {{"quendle", "--compare", "a.json"}, RunMode::Refused, "'--compare' takes two file names"},
        {{"quendle", "--compare", "a.json", "--json"}, RunMode::Refused, "'--compare' takes two file names"},
        {{"quendle", "--compare", "a.json", "b.json", "c.json"}, RunMode::Refused, "'c.json'"},
        {{"quendle", "--compare", "a.json", "b.json", "--report"}, RunMode::Refused, "'--report'"},
        {{"quendle", "--report", "--compare", "a.json", "b.json"}, RunMode::Refused, "'--compare'"},
        {{"quendle", "--compare", "a", "b", "--compare", "c", "d"}, RunMode::Refused, "not '--compare' as well"},
        {{"quendle", "--compare", "a", "b", "--json", "--json"}, RunMode::Refused, "not '--json' as well"},
        {{"quendle", "--json", "--json"}, RunMode::Refused, "not '--json' as well"},
        {{"quendle", "--budget", "500"}, RunMode::Refused, "'--budget' goes with --json"},
        {{"quendle", "--json", "--budget"}, RunMode::Refused, "'--budget' takes a time in milliseconds"},
        {{"quendle", "--json", "--budget", "99"}, RunMode::Refused, "100 to 60000"},
        {{"quendle", "--json", "--budget", "60001"}, RunMode::Refused, "100 to 60000"},
        {{"quendle", "--json", "--budget", "99999999999"}, RunMode::Refused, "100 to 60000"},
        {{"quendle", "--json", "--budget", "4294967396"}, RunMode::Refused, "100 to 60000"},  // 2^32 + 100
        {{"quendle", "--json", "--budget", "5s"}, RunMode::Refused, "100 to 60000"},
        {{"quendle", "--json", "--budget", "-1"}, RunMode::Refused, "100 to 60000"},
        {{"quendle", "--report", "--budget", "500"}, RunMode::Refused, "not '--budget' as well"},
        {{"quendle", "--json", "--budget", "500", "--budget", "600"}, RunMode::Refused, "not '--budget' as well"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(static_cast<int>(c.Arguments.size()), c.Arguments.data());
        std::string shown;
        // Starts at 1 to leave the program name out; the rest of the line goes into each failure
        // message, since the rows have no names of their own.
        for (std::size_t i = 1; i < c.Arguments.size(); ++i) shown += std::string(" ") + c.Arguments[i];
        EXPECT_EQ(line.Mode, c.Mode) << shown;
        if (c.OldFile != nullptr) {
            EXPECT_STREQ(line.Files[0], c.OldFile) << shown;
            EXPECT_STREQ(line.Files[1], c.NewFile) << shown;
        }
        // SteadyMs is compared for --json alone; without --budget it must be 0, which the first
        // --json row expects by the default of Steady.
        if (c.Mode == RunMode::Json) {
            EXPECT_EQ(line.SteadyMs, c.Steady) << shown;
        }
        if (c.RefusalNames == nullptr) continue;
        // An ASSERT, because strstr below may not be given a null pointer.
        ASSERT_NE(line.Refusal, nullptr) << shown;
        EXPECT_NE(std::strstr(line.Refusal, c.RefusalNames), nullptr) << line.Refusal;
        EXPECT_NE(std::strstr(line.Refusal, "--help"), nullptr) << line.Refusal;
    }
}

// Each test starts with one finished pass on a freshly reset double. The order matters: the reset
// must come before StartUp, so that nothing an earlier test set in the double reaches the start or
// the pass. A test that changes the double in its own body therefore affects what it runs
// afterwards, not this first pass.
class BatchPass : public ::testing::Test {
protected:
    void SetUp() override {
        testdouble::Reset();
        StartUp();
        RunPassAndCapture();
    }
};

// Splits at each line feed and leaves it out: "a\nb\n" gives "a" and "b", with start ending at 4,
// the size. A tail without a line feed, as in "a\nb", is not returned and fails the check, since
// start stops at 2 of 3. Empty text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text ends with a line break";
    return lines;
}

TEST_F(BatchPass, ReportIsWhatCopyPutsOnTheClipboardInUtf8) {
    CopyCommand();
    const auto& clipboard = testdouble::Get().ClipboardText;
    ASSERT_FALSE(clipboard.empty());
    std::string expected;
    // Rebuilds the report from the clipboard's bytes: the closing null and the carriage returns
    // go, and each other byte is turned from code page 437 into UTF-8.
    for (std::uint8_t byte : clipboard) {
        if (byte == '\0' || byte == '\r') continue;
        // Taken before the conversion, because code page 437 also has a picture character for byte
        // 10, and the line break must stay a line break.
        if (byte == '\n') {
            expected += '\n';
            continue;
        }
        char utf8[4];
        // The converted bytes carry no closing null, so the length the conversion returns is what
        // bounds the append.
        expected.append(utf8, platform::Cp437ToUtf8(byte, utf8));
    }
    const std::string report = ReportText();
    EXPECT_EQ(report, expected);

    const std::vector<std::string> lines = Lines(report);
    // One line for each report row, plus the opening and closing code tags. An ASSERT, as fixed
    // line numbers are read below.
    ASSERT_EQ(lines.size(), ReportRowCount + 2);
    EXPECT_EQ(lines.front(), "[code]");
    EXPECT_EQ(lines.back(), "[/code]");
    EXPECT_EQ(lines[1].substr(0, 3), "┌");
    EXPECT_EQ(lines[7].substr(3, 16), "01 Morvik / MMX ");
}

// The steady figures in a short budget: the double's clock moves 1 ms a query.
std::string ShortJsonText() {
    // Must be set before RecordRun, which takes its time from this clock: a thousandth of the
    // frequency is 1 ms, so the budget runs out after a bounded number of queries, however fast
    // the machine is.
    testdouble::Get().PerformanceStep = testdouble::Get().PerformanceFrequency / 1000;
    // The warm-up is handed in ready made, settled after 12 steps, and the JSON test looks for
    // those same values under warm_up.
    return JsonText(RecordRun({true, 12, 3000}, true, SteadyBudgetMinMs));
}

TEST_F(BatchPass, JsonHasEveryKeyAndSixteenSlots) {
    // With exceptions turned off, malformed text gives a discarded value, so the ASSERT below
    // reports it instead of a throw.
    const nlohmann::json document = nlohmann::json::parse(ShortJsonText(), nullptr, false);
    ASSERT_FALSE(document.is_discarded());
    for (const char* key : {"program", "version", "date", "os", "cpu", "cpu_level", "features", "tsc_hz",
                            "core_cycles", "warm_up", "steady_ms", "search", "rounds", "slots"})
        EXPECT_TRUE(document.contains(key)) << key;
    EXPECT_EQ(document["version"], "1.30");
    for (const char* set : {"MMX", "SSE2", "SSE4.1", "AVX2", "AVX-512BW"})
        EXPECT_TRUE(document["features"][set].is_boolean()) << set;
    EXPECT_EQ(document["cpu_level"], CpuLevel);
    // The double's clock moves by its own steps, so the rate is computed, not told.
    EXPECT_TRUE(document["tsc_hz"].is_number_unsigned());
    EXPECT_FALSE(document["core_cycles"].get<bool>());  // the double has no core counter
    // The time measured, which is the time asked for (the double's clock moves 1 ms a look).
    EXPECT_GE(document["steady_ms"].get<std::uint32_t>(), SteadyBudgetMinMs);
    // A measurement may run over the budget, as it has to finish what it began, but not to twice
    // the time.
    EXPECT_LT(document["steady_ms"].get<std::uint32_t>(), 2 * SteadyBudgetMinMs);
    EXPECT_EQ(document["search"]["budget_ms"], SteadyBudgetMinMs);
    EXPECT_TRUE(document["search"]["bound"].is_null());
    // The smallest budget is used up by a single measurement. The checks on each slot's
    // measurements, chosen and agreeing below rest on this.
    EXPECT_EQ(document["search"]["measurements"], 1);
    EXPECT_EQ(document["search"]["ended"], "budget spent");
    EXPECT_EQ(document["warm_up"]["settled"], true);
    EXPECT_EQ(document["warm_up"]["steps"], 12);
    EXPECT_GE(document["rounds"]["count"].get<std::uint32_t>(), document["rounds"]["quiet"].get<std::uint32_t>());
    EXPECT_GT(document["rounds"]["wide_adds"].get<double>(), 0.0);
    EXPECT_GT(document["rounds"]["cycles_per_store"].get<double>(), 0.0);
    EXPECT_GE(document["rounds"]["load_stores"].get<double>(), document["rounds"]["load_stores_fastest"].get<double>());
    EXPECT_GT(document["rounds"]["load_stores_fastest"].get<double>(), 0.0);
    EXPECT_EQ(document["search"]["processors"], 0) << "the double's thread may run on one processor";
    EXPECT_EQ(document["rounds"]["high_priority"], true);
    const auto& slots = document["slots"];
    ASSERT_EQ(slots.size(), 16u);
    // The array counts from 0 and the slots from 1, so slots[0] must carry number 1; the messages
    // add 1 for the same reason.
    for (std::size_t s = 0; s < slots.size(); ++s) {
        const auto& slot = slots[s];
        EXPECT_EQ(slot["number"], s + 1);
        EXPECT_EQ(slot["label"], SlotTable[s].Label);
        EXPECT_EQ(slot["size"], SlotTable[s].ProcSize);
        ASSERT_EQ(slot["readings"].size(), 4u);
        if (SlotTable[s].Code == nullptr) {
            EXPECT_EQ(slot["status"], "empty") << s + 1;
            // A free slot keeps the same shape as a measured one: four readings and every steady
            // key are there, each null.
            for (const auto& reading : slot["readings"]) EXPECT_TRUE(reading.is_null()) << s + 1;
            for (const auto& [key, value] : slot["steady"].items()) EXPECT_TRUE(value.is_null()) << s + 1 << key;
            continue;
        }
        // Both conditions must hold: the set's bit is usable and the processor's level reaches the
        // slot's. A usable set with too low a level still reads n/a.
        const bool runs = Has(UsableInstructionSets, SlotTable[s].Feature) && CpuLevel >= SlotTable[s].RequiredLevel;
        // The features object need not have a key for each slot's set. The default of true then
        // stands in, and the check passes only if that set's bit is usable.
        EXPECT_EQ(document["features"].value(InstructionSetName(SlotTable[s].Feature), true),
                  Has(UsableInstructionSets, SlotTable[s].Feature));
        if (!runs) {
            EXPECT_EQ(slot["status"], "n/a") << s + 1;
            continue;
        }
        EXPECT_EQ(slot["status"], "measured") << s + 1;
        // Each reading is the pass's own count for the slot.
        for (std::uint32_t k = 0; k < RunsPerSlot; ++k) {
            // Stops at a null reading before it is compared with the count.
            ASSERT_TRUE(slot["readings"][k].is_number_unsigned()) << s + 1;
            EXPECT_EQ(slot["readings"][k], PassResults[s].Count[k]) << s + 1 << " test " << k + 1;
        }
        const auto& steady = slot["steady"];
        EXPECT_GT(steady["tsc"].get<std::uint32_t>(), 0u) << s + 1;
        EXPECT_GT(steady["chain"].get<std::uint32_t>(), 0u) << s + 1;
        EXPECT_TRUE(steady["core"].is_null()) << s + 1;
        EXPECT_TRUE(steady["quiet"].is_boolean()) << s + 1;
        // The share is a fraction, so it is also held to 1 at most below; the other two have no
        // upper bound here.
        for (const char* key : {"contention", "quiet_share", "uncertainty"})
            EXPECT_GE(steady[key].get<double>(), 0.0) << s + 1 << key;
        EXPECT_LE(steady["quiet_share"].get<double>(), 1.0) << s + 1;
        EXPECT_GE(steady["calls_per_batch"].get<std::uint32_t>(), 1u) << s + 1;
        EXPECT_GE(steady["batches"].get<std::uint32_t>(), 16u) << s + 1;
        // One measurement: it timed the slot, and its figure is the one shown.
        EXPECT_EQ(steady["measurements"], 1) << s + 1;
        EXPECT_EQ(steady["chosen"], 1) << s + 1;
        EXPECT_EQ(steady["agreeing"], steady["quiet_in"]) << s + 1 << ": one measurement agrees where it is quiet";
        EXPECT_TRUE(steady["follows_load_stores"].is_boolean()) << s + 1;
        EXPECT_EQ(steady["blocks"].size(), SteadyBlocks) << s + 1;
    }
}

// A user without the right to raise the priority is measured all the same, and told so.
TEST_F(BatchPass, JsonTellsWhenTheRaiseOfThePriorityWasRefused) {
    // The fixture's pass is already over, so the refusal meets the recorded run alone. The figures
    // must still be numbers, and the priority class must read normal afterwards.
    testdouble::Get().RefuseHighPriority = true;
    const nlohmann::json document = nlohmann::json::parse(ShortJsonText(), nullptr, false);
    ASSERT_FALSE(document.is_discarded());
    EXPECT_EQ(document["rounds"]["high_priority"], false);
    EXPECT_TRUE(document["slots"][0]["steady"]["tsc"].is_number_unsigned());
    EXPECT_EQ(testdouble::Get().PriorityClass, platform::NORMAL_PRIORITY_CLASS);
}

TEST_F(BatchPass, JsonTellsTheSlotsAProcessorCannotRun) {
    // A processor with everything up to SSE4.2 but no AVX2 and no AVX-512BW.
    const InstructionSetBits machine = UsableInstructionSets;
    UsableInstructionSets = BitOf(InstructionSet::None) | BitOf(InstructionSet::Mmx) | BitOf(InstructionSet::Sse2) |
                            BitOf(InstructionSet::Sse41);
    CpuLevel = 7;
    // SetUp's pass has already run, so the row count goes back to its starting value before the
    // second one.
    ReportRowCount = ReportRowsAtStart;
    // Has to run again after the sets are narrowed: the readings come from the pass, and the
    // fixture's was made with the full set.
    RunPassAndCapture();
    const nlohmann::json document = nlohmann::json::parse(ShortJsonText(), nullptr, false);
    UsableInstructionSets = machine;
    ASSERT_FALSE(document.is_discarded());
    EXPECT_EQ(document["features"]["AVX2"], false);
    EXPECT_EQ(document["features"]["AVX-512BW"], false);
    EXPECT_EQ(document["features"]["SSE4.1"], true);
    for (int s = 0; s < 16; ++s) {
        const auto& slot = document["slots"][static_cast<std::size_t>(s)];
        const InstructionSet set = SlotTable[static_cast<std::size_t>(s)].Feature;
        const bool missing = set == InstructionSet::Avx2 || set == InstructionSet::Avx512Bw;
        // Looks only at slots whose set was taken away. These must have neither pass readings nor
        // a steady figure.
        if (!missing) continue;
        EXPECT_EQ(slot["status"], "n/a") << s + 1;
        for (const auto& reading : slot["readings"]) EXPECT_TRUE(reading.is_null()) << s + 1;
        EXPECT_TRUE(slot["steady"]["tsc"].is_null()) << s + 1;
    }
    // The counterpart: slot 4 needs a set that was left in, so the pass still measures what it
    // can.
    EXPECT_EQ(document["slots"][3]["status"], "measured");  // SSE4.1
}

// The writer formats a record made by hand: it measures nothing itself, and what it writes
// the reader takes back, key for key.
TEST(RunRecordJson, TheWriterOnlyFormatsTheRecordAndTheReaderTakesItBack) {
    // No fixture here, so no start-up and no pass: all the figures in the text must come from the
    // record below.
    testdouble::Reset();
    // Zeroed throughout, so a slot that gets no result below counts as empty.
    RunRecord run{};
    run.WarmUp = {true, 3, 1000};
    run.Table = SlotTable;
    run.Steady = true;
    run.TscHz = 2'000'000'000;
    // Index 1 is slot 2. Results and Figures share the index, so the readings and the steady
    // figure below belong to the same slot.
    run.Results[1] = {4, {StatusMeasured, StatusMeasured, StatusMeasured, StatusMeasured}, {901, 902, 903, 904}};
    run.Results[5] = {4, {StatusNotAvailable, StatusNotAvailable, StatusNotAvailable, StatusNotAvailable}, {}};
    SteadyFigure& figure = run.Figures[1];
    figure.Measured = true;
    figure.TscPerCall = 900;
    figure.ChainPerCall = 950;
    figure.Quiet = true;
    figure.Uncertainty = 0.002;
    run.Search.Measurements = 2;
    run.Search.MeasuredMs = 2000;
    // The double's clock moves when it is queried, so an unchanged count after JsonText shows that
    // the writer did not look at it.
    const std::int64_t clock = testdouble::Get().PerformanceCount;
    const std::string text = JsonText(run);
    EXPECT_EQ(testdouble::Get().PerformanceCount, clock) << "nothing was timed";

    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(document.is_discarded());
    EXPECT_EQ(document["tsc_hz"], 2'000'000'000u);
    EXPECT_EQ(document["steady_ms"], 2000u);
    EXPECT_EQ(document["warm_up"]["steps"], 3u);
    EXPECT_EQ(document["slots"][1]["readings"], nlohmann::json({901, 902, 903, 904}));
    EXPECT_EQ(document["slots"][1]["steady"]["tsc"], 900u);
    EXPECT_EQ(document["slots"][5]["status"], "n/a");

    // Puts the text into the double's files under the name the reader is given, so the round trip
    // needs no real disk.
    testdouble::Get().Files["run.json"].Bytes.assign(text.begin(), text.end());
    RunDocument back{};
    ASSERT_EQ(ReadRunDocument("run.json", back), "");
    // The reader keeps the slots by number.
    EXPECT_EQ(back.Slots[2].Status, RunStatus::Measured);
    EXPECT_EQ(back.Slots[2].Steady.Tsc, 900u);
    EXPECT_EQ(back.Slots[2].Steady.Chain, 950u);
    EXPECT_TRUE(back.Slots[2].Steady.Quiet);
    EXPECT_EQ(back.Slots[6].Status, RunStatus::NotAvailable);
    // The slot table has a routine for slot 1, but the record holds no result for it: the status
    // follows the results, not the table.
    EXPECT_EQ(back.Slots[1].Status, RunStatus::Empty);
}

}  // namespace
