/*
 * Writes a finished comparison as one JSON document: the two runs, the rules applied and an entry
 * per compared slot. The verdicts and ratios arrive already decided; this code chooses which of
 * them are known and writes null for the rest.
 */
#include "app/CompareWriters.h"

#include <nlohmann/json.hpp>

#include "app/RunKeys.h"

namespace quendle {

namespace {

using Json = nlohmann::json;

// A fastest load-store figure that is not positive counts as unknown and becomes null.
Json RunJson(const RunDocument& run) {
    return {{keys::File, run.Name},
            {keys::Date, run.Date},
            {keys::Os, run.Os},
            {keys::Cpu, run.Cpu},
            {keys::LoadStoresFastest, run.LoadStoresFastest > 0.0 ? Json(run.LoadStoresFastest) : Json()}};
}

Json SlotSideJson(const SlotRun& slot, Clock clock) {
    // The keys start out as null and are filled in below where there is something to tell, so both
    // sides of a slot have the same shape.
    Json side = {{keys::Label, nullptr}, {keys::Status, StatusName(slot.Status)}, {keys::Steady, nullptr}, {keys::Quiet, nullptr},
                 {keys::Contention, nullptr}, {keys::Uncertainty, nullptr}};
    if (slot.Listed) side[keys::Label] = slot.Label;
    if (slot.Status == RunStatus::Measured) {
        // A measured slot may lack a figure in the chosen clock; its quiet and contention values
        // are still written.
        if (HasFigure(slot.Steady, clock)) {
            side[keys::Steady] = FigureOf(slot.Steady, clock);
            side[keys::Uncertainty] = UncertaintyOf(slot.Steady, clock);
        }
        side[keys::Quiet] = slot.Steady.Quiet;
        side[keys::Contention] = slot.Steady.Contention;
    }
    return side;
}

}  // namespace

std::string ComparisonJson(const RunDocument& old, const RunDocument& now, Clock clock,
                           const std::vector<ComparedSlot>& rows) {
    Json slots = Json::array();
    // Both sides of a row are dereferenced, so Old and New must point to a slot even where a run
    // did not list it.
    for (const ComparedSlot& row : rows) {
        Json entry = {
            {keys::Number, row.Number},
            {keys::Label, ShownLabel(row)},
            {"old", SlotSideJson(*row.Old, clock)},
            {"new", SlotSideJson(*row.New, clock)},
            {"ratio", nullptr},
            {"limit", nullptr},
            {"shift", nullptr},
            {"verdict", NameOf(row.Outcome)},
        };
        // A tested row can still lack a ratio, so the limit may appear beside a null ratio; the
        // shift depends on Controlled alone.
        if (row.Tested && row.RatioKnown) entry["ratio"] = row.Ratio;
        if (row.Tested) entry["limit"] = row.Limit;
        if (row.Controlled) entry["shift"] = row.Shift;
        slots.push_back(entry);
    }
    const Json document = {
        {keys::Program, ProgramName},
        {"comparison", true},
        {"clock", clock == Clock::Core ? keys::Core : keys::Chain},
        {"min_change", MinChange(clock)},
        {"noise_factor", NoiseFactor},
        {"old", RunJson(old)},
        {"new", RunJson(now)},
        {keys::Slots, slots},
    };
    // A run's texts are taken as they come; bytes that are no UTF-8 become U+FFFD here.
    return document.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}

}  // namespace quendle
