#include "app/CompareWriters.h"

#include <nlohmann/json.hpp>

namespace quendle {

namespace {

using Json = nlohmann::json;

Json RunJson(const RunDocument& run) {
    return {{"file", run.Name}, {"date", run.Date}, {"os", run.Os}, {"cpu", run.Cpu}};
}

Json SlotSideJson(const SlotRun& slot, Clock clock) {
    Json side = {{"label", nullptr}, {"status", StatusName(slot.Status)}, {"steady", nullptr}, {"quiet", nullptr},
                 {"contention", nullptr}, {"uncertainty", nullptr}};
    if (slot.Listed) side["label"] = slot.Label;
    if (slot.Status == RunStatus::Measured) {
        if (HasFigure(slot.Steady, clock)) {
            side["steady"] = FigureOf(slot.Steady, clock);
            side["uncertainty"] = UncertaintyOf(slot.Steady, clock);
        }
        side["quiet"] = slot.Steady.Quiet;
        side["contention"] = slot.Steady.Contention;
    }
    return side;
}

}  // namespace

std::string ComparisonJson(const RunDocument& old, const RunDocument& now, Clock clock,
                           const std::vector<ComparedSlot>& rows) {
    Json slots = Json::array();
    for (const ComparedSlot& row : rows) {
        Json entry = {
            {"number", row.Number},
            {"label", ShownLabel(row)},
            {"old", SlotSideJson(*row.Old, clock)},
            {"new", SlotSideJson(*row.New, clock)},
            {"ratio", nullptr},
            {"limit", nullptr},
            {"shift", nullptr},
            {"verdict", NameOf(row.Outcome)},
        };
        if (row.Tested && row.RatioKnown) entry["ratio"] = row.Ratio;
        if (row.Tested) entry["limit"] = row.Limit;
        if (row.Controlled) entry["shift"] = row.Shift;
        slots.push_back(entry);
    }
    const Json document = {
        {"program", ProgramName},
        {"comparison", true},
        {"clock", clock == Clock::Core ? "core" : "chain"},
        {"min_change", MinChange(clock)},
        {"noise_factor", NoiseFactor},
        {"old", RunJson(old)},
        {"new", RunJson(now)},
        {"slots", slots},
    };
    // A run's texts are taken as they come; bytes that are no UTF-8 become U+FFFD here.
    return document.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}

}  // namespace quendle
