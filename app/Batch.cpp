#include "app/Batch.h"

#include <array>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "app/Driver.h"
#include "app/PrintableText.h"
#include "app/Routines.h"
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
    std::array<char, 4 * 512> out{};
    if (length == 0) return {};
    const std::uint32_t n = platform::OemTextToUtf8(text, static_cast<std::uint32_t>(length), out.data(),
                                                    static_cast<std::uint32_t>(out.size()));
    return std::string(out.data(), n);
}

std::string Utf8Of(const char* text) { return Utf8Of(text, std::strlen(text)); }

constexpr const char* StatusName(SlotStatus status) {
    switch (status) {
    case StatusMeasured: return "measured";
    case StatusEmpty: return "empty";
    case StatusNotAvailable: return "n/a";
    default: return "bad boy";
    }
}

// A slot's status over its answers: the worst of them, as a reader would sum it up.
SlotStatus SlotSummary(const SlotResults& results) {
    if (results.Answers == 0) return StatusEmpty;
    SlotStatus summary = StatusMeasured;
    for (std::uint32_t k = 0; k < results.Answers; ++k) {
        if (results.Status[k] == StatusBadBoy) return StatusBadBoy;
        if (results.Status[k] == StatusNotAvailable) summary = StatusNotAvailable;
    }
    return summary;
}

std::string IsoDateTime() {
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
    const SteadyFigure& f = figure != nullptr ? *figure : SteadyFigure{};
    const SlotSearch& s = search != nullptr ? *search : SlotSearch{};
    const auto withCore = [&](auto value) { return f.HasCore ? nlohmann::json(value) : nlohmann::json(); };
    nlohmann::json blocks = nlohmann::json::array();
    for (double block : f.BlockChain) blocks.push_back(block > 0.0 ? nlohmann::json(block) : nlohmann::json());
    nlohmann::json record = {
        {"tsc", f.TscPerCall},
        {"core", withCore(f.CorePerCall)},
        {"chain", f.ChainPerCall},
        {"quiet", f.Quiet},
        {"contention", f.Contention},
        {"quiet_share", f.QuietShare},
        {"uncertainty", f.Uncertainty},
        {"core_uncertainty", withCore(f.CoreUncertainty)},
        {"calls_per_batch", f.CallsPerBatch},
        {"batches", f.Batches},
        {"blocks", blocks},
        {"measurements", s.Measurements},
        {"quiet_in", s.QuietIn},
        {"agreeing", s.Agreeing},
        {"chosen", s.Chosen},
    };
    if (!f.Measured)
        for (auto& [key, value] : record.items()) value = nullptr;
    return record;
}

// Where a slot's routine came from, for a routine of a library: its file and symbol as the
// command line named them, and where it lies against the 64-byte lines.
nlohmann::json RoutineJson(int number, const BenchSlot& slot) {
    const LoadedRoutine* routine = RoutineInSlot(number);
    if (routine == nullptr || slot.Code == nullptr) return nullptr;
    return {
        {"file", EscapedBytes(routine->File.data())},
        {"symbol", EscapedBytes(routine->Symbol.data())},
        {"mod_64", reinterpret_cast<std::uintptr_t>(slot.Code->Routine) % 64},
    };
}

nlohmann::json SlotJson(int number, const BenchSlot& slot, const SlotResults& results, const SteadyFigure* figure,
                        const SlotSearch* search) {
    const SlotStatus summary = SlotSummary(results);
    nlohmann::json readings = nlohmann::json::array();
    for (std::uint32_t k = 0; k < RunsPerSlot; ++k) {
        if (k < results.Answers && results.Status[k] == StatusMeasured) readings.push_back(results.Count[k]);
        else readings.push_back(nullptr);
    }
    return {
        {"number", number},
        {"label", Utf8Of(slot.Label)},
        {"size", slot.ProcSize},
        {"status", StatusName(summary)},
        {"readings", readings},
        {"steady", SteadyJson(summary == StatusMeasured ? figure : nullptr, search)},
        {"routine", RoutineJson(number, slot)},
    };
}

// Every slot that the pass measured, in the same rounds; budget 0 searches for quiet.
struct MeasuredSlots {
    SteadySearch Search;
    std::array<SteadyFigure, SlotCount> Figures;
    std::array<SlotSearch, SlotCount> Slots;
};
MeasuredSlots MeasureSlots(std::uint32_t budgetMs) {
    std::array<BatchProc, SlotCount> batches{};
    std::array<int, SlotCount> slotOf{};
    std::uint32_t count = 0;
    for (int s = 0; s < SlotCount; ++s) {
        const BenchSlot& slot = PassSlotTable[static_cast<std::size_t>(s)];
        if (slot.Code == nullptr || SlotSummary(PassResults[static_cast<std::size_t>(s)]) != StatusMeasured) continue;
        slotOf[count] = s;
        batches[count++] = slot.Code->Batch;
    }
    std::array<SteadyFigure, SlotCount> figures{};
    std::array<SlotSearch, SlotCount> searches{};
    MeasuredSlots bySlot{};
    bySlot.Search = SearchSteadyFigures(batches.data(), count, budgetMs, figures.data(), searches.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        bySlot.Figures[static_cast<std::size_t>(slotOf[i])] = figures[i];
        bySlot.Slots[static_cast<std::size_t>(slotOf[i])] = searches[i];
    }
    return bySlot;
}

}  // namespace

std::string ReportText() {
    BuildReport();
    std::string text;
    const char* line = ReportBuffer.data();
    while (*line != '\0') {
        const char* end = std::strstr(line, "\r\n");
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - line) : std::strlen(line);
        text += Utf8Of(line, length);
        text += '\n';
        line += length + (end != nullptr ? 2 : 0);
    }
    return text;
}

std::string JsonText(std::uint32_t steadyMs, const WarmUpResult& warmUp) {
    nlohmann::json document = {
        {"program", "New Quendle"},
        {"version", "1.30"},
        {"date", IsoDateTime()},
        {"os", Utf8Of(OsLine.data(), std::strcspn(OsLine.data(), "\r\n"))},
        {"cpu", Utf8Of(CpuLine.data())},
        {"cpu_level", CpuLevel},
        {"tsc_hz", nullptr},
        {"core_cycles", MachineCounters().HasCore},
        {"warm_up", {{"settled", warmUp.Settled}, {"steps", warmUp.Steps}}},
    };
    // The sets the slots need, each once, as this machine can run them.
    nlohmann::json features = nlohmann::json::object();
    for (const BenchSlot& slot : PassSlotTable)
        if (slot.Code != nullptr && slot.Feature != InstructionSet::None)
            features[InstructionSetName(slot.Feature)] = Has(UsableInstructionSets, slot.Feature);
    document["features"] = features;
    const std::uint64_t rate = MeasureTscRate();
    if (rate != 0) document["tsc_hz"] = rate;
    const MeasuredSlots measured = MeasureSlots(steadyMs);
    const SteadyRounds& run = measured.Search.Rounds;
    // The time the measurements took, and how many there were and why they ended.
    document["steady_ms"] = measured.Search.MeasuredMs;
    document["search"] = {{"budget_ms", steadyMs != 0 ? nlohmann::json(steadyMs) : nlohmann::json()},
                          {"bound", steadyMs == 0 ? nlohmann::json(SearchMeasurements) : nlohmann::json()},
                          {"measurement_ms", SearchMeasurementMs},
                          {"measurements", measured.Search.Measurements},
                          {"ended", SearchEndName(measured.Search.Ended)}};
    document["rounds"] = {{"high_priority", run.HighPriority},
                          {"count", run.Rounds},
                          {"quiet", run.QuietRounds},
                          {"wide_adds", run.WideFloor},
                          {"cycles_per_store", run.StoreFloor}};
    nlohmann::json slots = nlohmann::json::array();
    for (std::size_t s = 0; s < SlotCount; ++s)
        slots.push_back(SlotJson(static_cast<int>(s) + 1, PassSlotTable[s], PassResults[s], &measured.Figures[s],
                                 &measured.Slots[s]));
    document["slots"] = slots;
    return document.dump(2) + "\n";
}

bool WriteStandardOutput(const std::string& text) {
    char reason[160] = "";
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

int RunBatch(BatchFormat format, std::uint32_t steadyMs) {
    platform::StartMemoryConsole();
    StartUp();
    AdmitRoutines(TellOnStandardError);
    const WarmUpResult warmUp = WarmUpProcessor();
    RunPassAndCapture();
    const std::string text = format == BatchFormat::Report ? ReportText() : JsonText(steadyMs, warmUp);
    return WriteStandardOutput(text) ? 0 : 1;
}

}  // namespace quendle
