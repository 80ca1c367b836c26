#include "app/Batch.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "app/Driver.h"
#include "app/SharedState.h"
#include "bench/SlotTable.h"
#include "bench/SteadyFigure.h"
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

nlohmann::json SamplesOf(const std::array<double, SteadyBatches>& samples) {
    nlohmann::json list = nlohmann::json::array();
    for (double sample : samples) list.push_back(sample);
    return list;
}

nlohmann::json SlotJson(int number, const BenchSlot& slot, const SlotResults& results) {
    const SlotStatus summary = SlotSummary(results);
    nlohmann::json readings = nlohmann::json::array();
    for (std::uint32_t k = 0; k < RunsPerSlot; ++k) {
        if (k < results.Answers && results.Status[k] == StatusMeasured) readings.push_back(results.Count[k]);
        else readings.push_back(nullptr);
    }
    nlohmann::json entry = {
        {"number", number},
        {"label", Utf8Of(slot.Label)},
        {"size", slot.ProcSize},
        {"status", StatusName(summary)},
        {"readings", readings},
        {"steady", {{"tsc", nullptr}, {"core", nullptr}}},
        {"samples", {{"tsc", nullptr}, {"core", nullptr}}},
    };
    if (summary == StatusMeasured && slot.Code != nullptr) {
        const SteadyFigure figure = MeasureSteadyFigure(slot.Code->Batch);
        entry["steady"]["tsc"] = figure.TscPerCall;
        entry["samples"]["tsc"] = SamplesOf(figure.TscSamples);
        if (figure.HasCore) {
            entry["steady"]["core"] = figure.CorePerCall;
            entry["samples"]["core"] = SamplesOf(figure.CoreSamples);
        }
    }
    return entry;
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

std::string JsonText() {
    nlohmann::json document = {
        {"program", "New Quendle"},
        {"version", "1.30"},
        {"date", IsoDateTime()},
        {"os", Utf8Of(OsLine.data(), std::strcspn(OsLine.data(), "\r\n"))},
        {"cpu", Utf8Of(CpuLine.data())},
        {"cpu_level", CpuLevel},
        {"tsc_hz", nullptr},
        {"core_cycles", MachineCounters().HasCore},
    };
    // The sets the slots need, each once, as this machine can run them.
    nlohmann::json features = nlohmann::json::object();
    for (const BenchSlot& slot : SlotTable)
        if (slot.Code != nullptr && slot.Feature != InstructionSet::None)
            features[InstructionSetName(slot.Feature)] = Has(UsableInstructionSets, slot.Feature);
    document["features"] = features;
    const std::uint64_t rate = MeasureTscRate();
    if (rate != 0) document["tsc_hz"] = rate;
    nlohmann::json slots = nlohmann::json::array();
    for (int s = 0; s < SlotCount; ++s)
        slots.push_back(SlotJson(s + 1, SlotTable[static_cast<std::size_t>(s)], PassResults[static_cast<std::size_t>(s)]));
    document["slots"] = slots;
    return document.dump(2) + "\n";
}

bool WriteStandardOutput(const std::string& text) {
    errno = 0;
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (written == text.size() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int error = errno;
    std::fprintf(stderr, "quendle: standard output did not take the results: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}

int RunBatch(BatchFormat format) {
    platform::StartMemoryConsole();
    StartUp();
    RunPassAndCapture();
    const std::string text = format == BatchFormat::Report ? ReportText() : JsonText();
    return WriteStandardOutput(text) ? 0 : 1;
}

}  // namespace quendle
