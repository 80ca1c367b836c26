/*
 * Runs one measuring pass without a user and turns what it found into text on standard output.
 * RunBatch sets the order: the in-memory console, start-up, admission of the routines, warm-up,
 * the pass, and then the record of the run. Formatting comes after that and measures nothing: the
 * report is read back from the shared ReportBuffer, while the JSON is built from the RunRecord and
 * the system lines that the program keeps as globals. Both forms end as one UTF-8 string for
 * WriteStandardOutput, whose answer becomes the exit status.
 */
#include "app/Batch.h"

#include <array>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "app/Driver.h"
#include "app/PrintableText.h"
#include "app/RunRecord.h"
#include "app/Routines.h"
#include "app/RunKeys.h"
#include "sysinfo/CpuIdentification.h"
#include "sysinfo/OsDescription.h"
#include "bench/SlotTable.h"
#include "bench/SteadyFigure.h"
#include "bench/SteadySearch.h"
#include "bench/WarmUp.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "ui/ClipboardReport.h"

namespace quendle {

namespace {

// Console text, which is in the OEM code page, as UTF-8.
std::string Utf8Of(const char* text, std::size_t length) {
    // Room for 2048 bytes, which is 512 characters at UTF-8's longest form of four bytes. Callers
    // therefore pass one line or label at a time, not a whole report.
    std::array<char, 4 * 512> out{};
    if (length == 0) return {};
    const std::uint32_t n = platform::OemTextToUtf8(text, static_cast<std::uint32_t>(length), out.data(),
                                                    static_cast<std::uint32_t>(out.size()));
    return std::string(out.data(), n);
}

std::string Utf8Of(const char* text) { return Utf8Of(text, std::strlen(text)); }

// A status without a case here falls to the default and is written as BadBoy, so a new status
// needs its own case.
constexpr const char* StatusName(SlotStatus status) {
    switch (status) {
    case StatusMeasured: return keys::Measured;
    case StatusEmpty: return keys::Empty;
    case StatusNotAvailable: return keys::NotAvailable;
    default: return keys::BadBoy;
    }
}

std::string IsoDateTime() {
    // The trailing Z claims UTC, which GetSystemTime delivers; local time would make the stamp
    // wrong. Fields are padded with zeros, so 7:09:02 becomes T07:09:02Z.
    platform::SYSTEMTIME now{};
    platform::GetSystemTime(&now);
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

// A slot's steady figure and how its search ended; where it was not measured, the same
// keys, all null.
nlohmann::json SteadyJson(const SteadyFigure* figure, const SlotSearch* search) {
    // One operand of the conditional is a temporary, so the result is a copy, and binding it to a
    // const reference keeps it alive until the function returns. The same holds for s.
    const SteadyFigure& f = figure != nullptr ? *figure : SteadyFigure{};
    const SlotSearch& s = search != nullptr ? *search : SlotSearch{};
    // Without a core clock the two core values become null, so a reader can tell "not known" from
    // a real zero.
    const auto withCore = [&](auto value) { return f.HasCore ? nlohmann::json(value) : nlohmann::json(); };
    nlohmann::json blocks = nlohmann::json::array();
    // A block without a positive figure keeps its place as null: 12.5, 0, 12.7 becomes [12.5,
    // null, 12.7], and the positions still match the blocks.
    for (double block : f.BlockChain) blocks.push_back(block > 0.0 ? nlohmann::json(block) : nlohmann::json());
    nlohmann::json record = {
        {keys::Tsc, f.TscPerCall},
        {keys::Core, withCore(f.CorePerCall)},
        {keys::Chain, f.ChainPerCall},
        {keys::Quiet, f.Quiet},
        {keys::Contention, f.Contention},
        {keys::QuietShare, f.QuietShare},
        {keys::Uncertainty, f.Uncertainty},
        {keys::CoreUncertainty, withCore(f.CoreUncertainty)},
        {keys::CallsPerBatch, f.CallsPerBatch},
        {keys::Batches, f.Batches},
        {keys::Blocks, blocks},
        {keys::Measurements, s.Measurements},
        {keys::QuietIn, s.QuietIn},
        {keys::Agreeing, s.Agreeing},
        {keys::Chosen, s.Chosen},
        {keys::FollowsLoadStores, s.FollowsLoadStores},
    };
    // Nulling comes after the record is built, so the set of keys is the same for measured and
    // unmeasured slots. It covers the values of the search as well; value refers into record, so
    // the assignment changes it in place.
    if (!f.Measured)
        for (auto& [key, value] : record.items()) value = nullptr;
    return record;
}

// Where a slot's routine came from, for a routine of a library: its file and symbol as the
// command line named them, and where it lies against the 64-byte lines.
nlohmann::json RoutineJson(int number, const BenchSlot& slot) {
    const LoadedRoutine* routine = RoutineInSlot(number);
    // Null for a slot that holds no library routine or has no code; the second test also protects
    // the read of slot.Code below. The last value is the entry address modulo 64: 0x1050 gives 16,
    // and 0 means that the routine starts on a line boundary.
    if (routine == nullptr || slot.Code == nullptr) return nullptr;
    return {
        {keys::File, EscapedBytes(routine->File.data())},
        {keys::Symbol, EscapedBytes(routine->Symbol.data())},
        {keys::Mod64, reinterpret_cast<std::uintptr_t>(slot.Code->Routine) % 64},
    };
}


// number is the slot's number as shown, counted from 1, and s its index in the run's arrays,
// counted from 0; the caller must keep number equal to s + 1.
nlohmann::json SlotJson(int number, const RunRecord& run, std::size_t s) {
    const BenchSlot& slot = run.Table[s];
    const SlotResults& results = run.Results[s];
    const SlotStatus summary = SlotSummary(results);
    nlohmann::json readings = nlohmann::json::array();
    // The array has RunsPerSlot entries whatever happened. A run past Answers, or one whose status
    // is not measured, leaves a null in its place, so the position still tells which run it was.
    // Answers is tested first, so a status beyond it is not looked at.
    for (std::uint32_t k = 0; k < RunsPerSlot; ++k) {
        if (k < results.Answers && results.Status[k] == StatusMeasured) readings.push_back(results.Count[k]);
        else readings.push_back(nullptr);
    }
    return {
        {keys::Number, number},
        {keys::Label, Utf8Of(slot.Label)},
        {keys::Size, slot.ProcSize},
        {keys::Status, StatusName(summary)},
        {keys::Readings, readings},
        {keys::Steady, SteadyJson(summary == StatusMeasured ? &run.Figures[s] : nullptr, &run.Slots[s])},
        {keys::Routine, RoutineJson(number, slot)},
    };
}

}  // namespace

std::string ReportText() {
    // Must come first: the loop below reads what this leaves in ReportBuffer.
    BuildReport();
    std::string text;
    const char* line = ReportBuffer.data();
    while (*line != '\0') {
        // Lines are converted one at a time, with CR LF replaced by a single newline. For
        // "ab\r\ncd" the first step takes 2 characters and moves on by 4, the second takes the
        // remaining 2 up to the terminator; the result is "ab\ncd\n", so a last line without an
        // ending gets one too.
        const char* end = std::strstr(line, "\r\n");
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - line) : std::strlen(line);
        text += Utf8Of(line, length);
        text += '\n';
        line += length + (end != nullptr ? 2 : 0);
    }
    return text;
}

std::string JsonText(const RunRecord& run) {
    // The OS line is cut at its first CR or LF, or taken whole if it has neither. A TscHz of 0
    // stands for an unknown rate and is written as null.
    nlohmann::json document = {
        {keys::Program, "New Quendle"},
        {keys::Version, "1.30"},
        {keys::Date, IsoDateTime()},
        {keys::Os, Utf8Of(OsLine.data(), std::strcspn(OsLine.data(), "\r\n"))},
        {keys::Cpu, Utf8Of(CpuLine.data())},
        {keys::CpuLevel, CpuLevel},
        {keys::TscHz, run.TscHz != 0 ? nlohmann::json(run.TscHz) : nlohmann::json()},
        {keys::CoreCycles, run.CoreCycles},
        {keys::WarmUp, {{keys::Settled, run.WarmUp.Settled}, {keys::Steps, run.WarmUp.Steps}}},
    };
    // The sets the slots need, each once, as this machine can run them.
    nlohmann::json features = nlohmann::json::object();
    // Assigning by name makes slots that share an instruction set collapse into one key. Slots
    // without code, or whose code needs no special set, add nothing, so the object can stay empty.
    for (const BenchSlot& slot : run.Table)
        if (slot.Code != nullptr && slot.Feature != InstructionSet::None)
            features[InstructionSetName(slot.Feature)] = Has(UsableInstructionSets, slot.Feature);
    document[keys::Features] = features;
    const SteadyRounds& rounds = run.Search.Rounds;
    // The time the measurements took, and how many there were and why they ended.
    document[keys::SteadyMs] = run.Search.MeasuredMs;
    // Exactly one of BudgetMs and Bound is set: a budget of 500 gives 500 and null, while a budget
    // of 0 gives null and SearchMeasurements, the limit of the open-ended search.
    document[keys::Search] = {
        {keys::BudgetMs, run.BudgetMs != 0 ? nlohmann::json(run.BudgetMs) : nlohmann::json()},
        {keys::Bound, run.BudgetMs == 0 ? nlohmann::json(SearchMeasurements) : nlohmann::json()},
        {keys::MeasurementMs, SearchMeasurementMs},
        {keys::Measurements, run.Search.Measurements},
        {keys::Ended, SearchEndName(run.Search.Ended)},
        {keys::Processors, run.Search.Processors}};
    document[keys::Rounds] = {{keys::HighPriority, rounds.HighPriority},
                              {keys::Count, rounds.Rounds},
                              {keys::Quiet, rounds.QuietRounds},
                              {keys::WideAdds, rounds.WideFloor},
                              {keys::CyclesPerStore, rounds.StoreFloor},
                              {keys::LoadStores, rounds.LoadStores},
                              {keys::LoadStoresFastest, rounds.LoadStoresBest}};
    nlohmann::json slots = nlohmann::json::array();
    for (std::size_t s = 0; s < SlotCount; ++s) slots.push_back(SlotJson(static_cast<int>(s) + 1, run, s));
    document[keys::Slots] = slots;
    // dump throws on a string that is not valid UTF-8 in this default mode, so text has to be
    // converted or escaped before it enters the document.
    return document.dump(2) + "\n";
}

bool WriteStandardOutput(const std::string& text) {
    char reason[160] = "";
    // ExitProcess does not return, so the ReaderGone case cannot run on into Failed, and a caller
    // gets no answer for a closed pipe. reason starts empty, which lets the message below fall
    // back to "write error".
    switch (platform::WriteStandardOutput(text.data(), text.size(), reason, sizeof reason)) {
    case platform::OutputResult::Written: return true;
    // Whoever read the output has stopped (head, a closed pager): no error of ours.
    case platform::OutputResult::ReaderGone: platform::ExitProcess(ClosedPipeStatus);
    case platform::OutputResult::Failed: break;
    }
    std::fprintf(stderr, "quendle: standard output did not take the results: %s\n",
                 reason[0] != '\0' ? reason : "write error");
    return false;
}

// The in-memory console must be in place before StartUp and the pass draw on it, and the warm-up
// must precede the pass it prepares for. RecordRun is told to expect JSON because the steady
// figures appear in that format alone; the report takes its text from ReportBuffer and leaves run
// unused.
int RunBatch(BatchFormat format, std::uint32_t steadyMs) {
    platform::StartMemoryConsole();
    StartUp();
    AdmitRoutines(TellOnStandardError);
    const WarmUpResult warmUp = WarmUpProcessor();
    RunPassAndCapture();
    const RunRecord run = RecordRun(warmUp, format == BatchFormat::Json, steadyMs);
    const std::string text = format == BatchFormat::Report ? ReportText() : JsonText(run);
    return WriteStandardOutput(text) ? 0 : 1;
}

}  // namespace quendle
