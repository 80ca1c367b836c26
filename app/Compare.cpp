#include "app/Compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Batch.h"
#include "app/PrintableText.h"
#include "app/RunDocument.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

using Json = nlohmann::json;

// A slot is faster or slower only where both runs found it quiet and the figures differ
// by more than the larger of the clock's least change and NoiseFactor times the runs'
// uncertainties combined; on the same processor also by more than the other quiet slots
// moved. Quiet runs agree within 3 % in chain cycles, within about 0.5 % in the
// processor's own core cycles.
constexpr double MinChangeChain = 0.03;
constexpr double MinChangeCore = 0.02;
constexpr double NoiseFactor = 3.0;
// The median ratio of the other slots needs this many of them.
constexpr int LeastControls = 2;

constexpr std::size_t LineWidth = 90;
constexpr std::size_t LabelWidth = 30;  // "Here can be your advertisement"

// The colours of the verdicts: as escape sequences, and as console foregrounds (bright,
// which reads on the console's usual black).
constexpr const char* FasterEscape = "\x1b[32m";
constexpr const char* SlowerEscape = "\x1b[31m";
constexpr const char* PlainEscape = "\x1b[0m";
constexpr std::uint16_t FasterForeground = 0x0A;
constexpr std::uint16_t SlowerForeground = 0x0C;

enum class Verdict { Faster, Slower, Same, UnsureNoisy, UnsureShift, NotAvailable, BadBoy, OnlyOld, OnlyNew };

constexpr std::array<const char*, 9> VerdictNames{"faster",   "slower",  "same",     "unsure (noisy)", "unsure (shift)",
                                                  "n/a",      "bad boy", "only old", "only new"};

const char* NameOf(Verdict verdict) { return VerdictNames[static_cast<std::size_t>(verdict)]; }

// Which figure the comparison reads: core cycles from the processor's counter where both
// runs have them, else the add chain's cycles, which every run has.
enum class Clock { Core, Chain };

struct ComparedSlot {
    int Number;
    const SlotRun* Old;
    const SlotRun* New;
    Verdict Outcome;
    bool Tested;      // both measured: the ratio means something
    bool RatioKnown;  // the old figure is not 0
    double Ratio;
    double Limit;     // how far the ratio may stray from 1 within the runs' noise
    bool Controlled;  // the other slots' median ratio was there to compare with
    double Shift;     // that median
    int OldNumber;    // the old run's slot of the routine; 0 where it had none
};

// ---- The verdict ----

bool BothMeasured(const SlotRun& a, const SlotRun& b) {
    return a.Status == RunStatus::Measured && b.Status == RunStatus::Measured;
}

// Core cycles where both runs counted them for every slot they both measured.
Clock ChooseClock(const RunDocument& old, const RunDocument& now) {
    if (!old.CoreCycles || !now.CoreCycles) return Clock::Chain;
    for (int s = 1; s <= RunSlots; ++s) {
        const SlotRun &a = old.Slots[s], &b = now.Slots[s];
        if (BothMeasured(a, b) && !(a.Steady.HasCore && b.Steady.HasCore)) return Clock::Chain;
    }
    return Clock::Core;
}

std::uint64_t FigureOf(const SteadyRun& steady, Clock clock) {
    return clock == Clock::Core ? steady.Core : steady.Chain;
}

double UncertaintyOf(const SteadyRun& steady, Clock clock) {
    return clock == Clock::Core ? steady.CoreUncertainty : steady.Uncertainty;
}

constexpr double MinChange(Clock clock) { return clock == Clock::Core ? MinChangeCore : MinChangeChain; }

// The rules without the other slots: what the two runs of this slot say on their own.
ComparedSlot CompareSlot(int number, const SlotRun& old, const SlotRun& now, Clock clock) {
    ComparedSlot row{number, &old, &now, Verdict::Same, false, false, 1.0, MinChange(clock), false, 1.0, number};
    const auto either = [&](RunStatus status) { return old.Status == status || now.Status == status; };
    if (either(RunStatus::BadBoy)) row.Outcome = Verdict::BadBoy;
    else if (either(RunStatus::NotAvailable)) row.Outcome = Verdict::NotAvailable;
    else if (now.Status != RunStatus::Measured) row.Outcome = Verdict::OnlyOld;
    else if (old.Status != RunStatus::Measured) row.Outcome = Verdict::OnlyNew;
    if (!BothMeasured(old, now)) return row;

    const double a = static_cast<double>(FigureOf(old.Steady, clock));
    const double b = static_cast<double>(FigureOf(now.Steady, clock));
    row.Tested = true;
    row.RatioKnown = a > 0.0;
    if (row.RatioKnown) row.Ratio = b / a;
    const double noise = std::hypot(UncertaintyOf(old.Steady, clock), UncertaintyOf(now.Steady, clock));
    row.Limit = std::max(MinChange(clock), NoiseFactor * noise);
    if (!old.Steady.Quiet || !now.Steady.Quiet) row.Outcome = Verdict::UnsureNoisy;
    else if (!row.RatioKnown) row.Outcome = b > 0.0 ? Verdict::Slower : Verdict::Same;
    else if (row.Ratio > 1.0 + row.Limit) row.Outcome = Verdict::Slower;
    else if (row.Ratio < 1.0 - row.Limit) row.Outcome = Verdict::Faster;
    return row;
}

bool QuietInBoth(const ComparedSlot& row) {
    return row.Tested && row.RatioKnown && row.Old->Steady.Quiet && row.New->Steady.Quiet;
}

// On the same processor, the slots that did not change are the controls: a slot that moved
// no further than the median of the others moved with the machine, not on its own.
void ApplyControls(std::vector<ComparedSlot>& rows) {
    for (ComparedSlot& row : rows) {
        std::array<double, RunSlots> others{};
        std::size_t count = 0;
        for (const ComparedSlot& other : rows)
            if (&other != &row && QuietInBoth(other)) others[count++] = other.Ratio;
        if (!QuietInBoth(row) || count < LeastControls) continue;
        std::sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(count));
        row.Controlled = true;
        row.Shift = count % 2 == 1 ? others[count / 2] : (others[count / 2 - 1] + others[count / 2]) / 2.0;
        const double relative = row.Ratio / row.Shift;
        const bool beyond = row.Outcome == Verdict::Slower ? relative > 1.0 + row.Limit : relative < 1.0 - row.Limit;
        if ((row.Outcome == Verdict::Faster || row.Outcome == Verdict::Slower) && !beyond)
            row.Outcome = Verdict::UnsureShift;
    }
}

// Which old slot each new one is compared with: the slot of the same number where it has
// the same label; else one of the same label, so that a routine compared with itself is
// found whichever free slot it took in each run; else the slot of the same number, for a
// routine that changed its label.
std::array<int, RunSlots + 1> MatchSlots(const RunDocument& old, const RunDocument& now) {
    std::array<int, RunSlots + 1> oldOf{};
    std::array<bool, RunSlots + 1> taken{};
    const auto filled = [](const SlotRun& slot) { return slot.Listed && slot.Status != RunStatus::Empty; };
    for (int s = 1; s <= RunSlots; ++s)
        if (filled(now.Slots[s]) && filled(old.Slots[s]) && old.Slots[s].Label == now.Slots[s].Label) {
            oldOf[s] = s;
            taken[s] = true;
        }
    // A label names one routine only where each run has it once.
    const auto count = [&](const RunDocument& run, const std::string& label) {
        int n = 0;
        for (int s = 1; s <= RunSlots; ++s) n += filled(run.Slots[s]) && run.Slots[s].Label == label;
        return n;
    };
    for (int s = 1; s <= RunSlots; ++s) {
        if (oldOf[s] != 0 || !filled(now.Slots[s])) continue;
        const std::string& label = now.Slots[s].Label;
        if (count(now, label) != 1 || count(old, label) != 1) continue;
        for (int o = 1; o <= RunSlots; ++o)
            if (!taken[o] && filled(old.Slots[o]) && old.Slots[o].Label == label) {
                oldOf[s] = o;
                taken[o] = true;
            }
    }
    for (int s = 1; s <= RunSlots; ++s)
        if (oldOf[s] == 0 && !taken[s]) {
            oldOf[s] = s;
            taken[s] = true;
        }
    return oldOf;
}

const SlotRun NoSlot{true, RunStatus::Empty, {}, {}};

std::vector<ComparedSlot> CompareSlots(const RunDocument& old, const RunDocument& now, Clock clock) {
    std::vector<ComparedSlot> rows;
    const std::array<int, RunSlots + 1> oldOf = MatchSlots(old, now);
    std::array<bool, RunSlots + 1> compared{};
    for (int s = 1; s <= RunSlots; ++s) {
        const int o = oldOf[s];
        const SlotRun& before = o != 0 ? old.Slots[o] : NoSlot;
        if (o != 0) compared[o] = true;
        if (before.Status == RunStatus::Empty && now.Slots[s].Status == RunStatus::Empty) continue;
        rows.push_back(CompareSlot(s, before, now.Slots[s], clock));
        rows.back().OldNumber = o;
    }
    // Old slots that no new one took: measured in the old run only.
    for (int o = 1; o <= RunSlots; ++o)
        if (!compared[o] && old.Slots[o].Status != RunStatus::Empty) {
            auto at = std::find_if(rows.begin(), rows.end(), [o](const ComparedSlot& row) { return row.Number > o; });
            rows.insert(at, CompareSlot(o, old.Slots[o], NoSlot, clock));
        }
    if (old.Cpu == now.Cpu) ApplyControls(rows);
    return rows;
}

// ---- Text ----

// At most width columns of the text in printable form, cut with "..." where it is longer:
// whatever a run's file holds, the table shows it and stays in its columns.
std::string Clip(const std::string& text, std::size_t width) { return ClipToWidth(Printable(text), width); }

std::string PadRight(const std::string& text, std::size_t width) {
    const std::string clipped = Clip(text, width);
    return clipped + std::string(width - DisplayWidth(clipped), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
    const std::string clipped = Clip(text, width);
    return std::string(width - DisplayWidth(clipped), ' ') + clipped;
}

std::string Line(const std::string& text) { return Clip(text, LineWidth) + "\n"; }

// A figure the run did not find quiet carries a mark.
std::string FigureText(const SlotRun& slot, Clock clock) {
    switch (slot.Status) {
    case RunStatus::Measured:
        return std::to_string(FigureOf(slot.Steady, clock)) + (slot.Steady.Quiet ? " " : "*");
    case RunStatus::NotAvailable: return "n/a ";
    case RunStatus::BadBoy: return "bad boy ";
    case RunStatus::Empty: break;
    }
    return "- ";
}

std::string Fixed(double value, const char* format) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

// The new run's label, or the old one's where the new run has none there.
const std::string& ShownLabel(const ComparedSlot& row) {
    return row.New->Status != RunStatus::Empty || row.Old->Status == RunStatus::Empty ? row.New->Label : row.Old->Label;
}

std::string TableRow(const std::string& number, const std::string& label, const std::string& old,
                     const std::string& now, const std::string& ratio, const std::string& limit) {
    return PadLeft(number, 4) + "  " + PadRight(label, LabelWidth) + " " + PadLeft(old, 9) + " " + PadLeft(now, 9) +
           " " + PadLeft(ratio, 8) + " " + PadLeft(limit, 7) + "  ";
}

std::string RunHeader(const char* which, const RunDocument& run) {
    return Line(std::string(which) + "  " + run.Date + "  " + run.Name) + Line("     OS  : " + run.Os) +
           Line("     CPU : " + run.Cpu);
}

constexpr const char* ClockNote(Clock clock) {
    return clock == Clock::Core ? "(counted by the processor's counter in both runs)"
                                : "(timed by a chain of dependent adds: no core counter in both runs)";
}

// Every rule of the verdict, as the table's footnote.
constexpr std::array<const char*, 8> VerdictRules{
    "*: the run found no quiet stretch for this routine (man quendle: THE STEADY FIGURE):",
    "   its figure is only an estimate, and its row says unsure (noisy).",
    "faster, slower: both runs quiet, and New/Old beyond 1 +/- Limit; same within it.",
    "   Limit: the larger of 2 % (core counter) or 3 % (add chain) and 3 times the two",
    "   runs' uncertainties combined.",
    "unsure (shift): beyond the limit, but on the same CPU the other quiet slots moved as",
    "   far (their median New/Old): the machine changed, not this routine.",
    "n/a, bad boy: in either run; only old, only new: measured in one run only.",
};

std::string ComparisonText(const RunDocument& old, const RunDocument& now, Clock clock,
                           const std::vector<ComparedSlot>& rows, bool colour) {
    std::string text = Line("New Quendle: two runs compared, steady figures in core cycles per call") +
                       Line(ClockNote(clock));
    text += RunHeader("Old", old) + RunHeader("New", now) + "\n";
    if (rows.empty()) return text + Line("Neither run has a routine in any slot.");
    text += TableRow("Slot", "Routine", "Old ", "New ", "New/Old", "Limit") + "Verdict\n";
    std::string notes;
    for (const ComparedSlot& row : rows) {
        std::array<char, 8> number{};
        std::snprintf(number.data(), number.size(), "%02d", row.Number);
        const std::string ratio = !row.Tested ? "" : row.RatioKnown ? Fixed(row.Ratio, "%.3f") : "-";
        const std::string limit = row.Tested ? Fixed(100.0 * row.Limit, "%.1f %%") : "";
        text += TableRow(number.data(), ShownLabel(row), FigureText(*row.Old, clock), FigureText(*row.New, clock),
                         ratio, limit);
        const char* paint = !colour ? nullptr
                            : row.Outcome == Verdict::Faster ? FasterEscape
                            : row.Outcome == Verdict::Slower ? SlowerEscape
                                                             : nullptr;
        text += paint != nullptr ? std::string(paint) + NameOf(row.Outcome) + PlainEscape : NameOf(row.Outcome);
        text += "\n";
        if (row.Old->Listed && row.New->Listed && row.Old->Status != RunStatus::Empty &&
            row.New->Status != RunStatus::Empty && row.Old->Label != row.New->Label)
            notes += Line("Slot " + std::string(number.data()) + " held \"" + row.Old->Label + "\" in the old run.");
        if (row.OldNumber != 0 && row.OldNumber != row.Number) {
            std::array<char, 8> oldNumber{};
            std::snprintf(oldNumber.data(), oldNumber.size(), "%02d", row.OldNumber);
            notes += Line("Slot " + std::string(number.data()) + " was slot " + oldNumber.data() + " in the old run.");
        }
        if (row.Outcome == Verdict::UnsureShift)
            notes += Line("Slot " + std::string(number.data()) + ": the other quiet slots moved by " +
                          Fixed(row.Shift, "%.3f") + " as well.");
    }
    text += notes;
    text += "\n";
    for (const char* rule : VerdictRules) text += Line(rule);
    return text;
}

// ---- JSON ----

Json RunJson(const RunDocument& run) {
    return {{"file", run.Name}, {"date", run.Date}, {"os", run.Os}, {"cpu", run.Cpu}};
}

Json SlotSideJson(const SlotRun& slot, Clock clock) {
    Json side = {{"label", nullptr}, {"status", StatusName(slot.Status)}, {"steady", nullptr}, {"quiet", nullptr},
                 {"contention", nullptr}, {"uncertainty", nullptr}};
    if (slot.Listed) side["label"] = slot.Label;
    if (slot.Status == RunStatus::Measured) {
        side["steady"] = FigureOf(slot.Steady, clock);
        side["quiet"] = slot.Steady.Quiet;
        side["contention"] = slot.Steady.Contention;
        side["uncertainty"] = slot.Steady.Uncertainty;
    }
    return side;
}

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
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

CompareOutcome CompareRuns(const char* oldName, const char* newName, CompareFormat format, bool colour) {
    RunDocument old{}, now{};
    for (const auto& [name, run] : {std::pair{oldName, &old}, std::pair{newName, &now}}) {
        if (std::string fault = ReadRunDocument(name, *run); !fault.empty())
            return {2, {}, "quendle: " + Printable(EscapedBytes(name)) + ": " + fault};
    }
    const Clock clock = ChooseClock(old, now);
    const std::vector<ComparedSlot> rows = CompareSlots(old, now, clock);
    return {0, format == CompareFormat::Json ? ComparisonJson(old, now, clock, rows)
                                             : ComparisonText(old, now, clock, rows, colour),
            {}};
}

OutputColour ChooseOutputColour(const char* noColour) {
    const OutputColour none{ColourWay::None, 0};
    // Any value but an empty one turns colour off (no-color.org).
    if (noColour != nullptr && noColour[0] != '\0') return none;
    const platform::HANDLE output = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    std::uint32_t mode = 0;
    if (!platform::GetConsoleMode(output, &mode)) return none;
    if ((mode & platform::ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return {ColourWay::Escapes, 0};
    platform::CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!platform::GetConsoleScreenBufferInfo(output, &info)) return none;
    return {ColourWay::Attributes, info.wAttributes};
}

bool WriteColouredText(const std::string& text, const OutputColour& colour) {
    if (colour.Way != ColourWay::Attributes) return WriteStandardOutput(text);
    // Each escape sequence of ours becomes the console's attribute, on its own background.
    const platform::HANDLE output = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    const auto paint = [&](std::uint16_t foreground) {
        platform::SetConsoleTextAttribute(output, static_cast<std::uint16_t>((colour.Attribute & 0xF0) | foreground));
    };
    bool written = true;
    for (std::size_t at = 0; at < text.size() && written;) {
        std::size_t end = text.find('\x1b', at);
        if (end == std::string::npos) end = text.size();
        std::uint32_t done = 0;
        const auto count = static_cast<std::uint32_t>(end - at);
        written = count == 0 || (platform::WriteFile(output, text.data() + at, count, &done) && done == count);
        if (end == text.size()) break;
        const std::size_t close = text.find('m', end);
        const std::string sequence = text.substr(end, close - end + 1);
        if (sequence == FasterEscape) paint(FasterForeground);
        else if (sequence == SlowerEscape) paint(SlowerForeground);
        else platform::SetConsoleTextAttribute(output, colour.Attribute);
        at = close == std::string::npos ? text.size() : close + 1;
    }
    platform::SetConsoleTextAttribute(output, colour.Attribute);
    if (!written) std::fprintf(stderr, "quendle: standard output did not take the results: write error\n");
    return written;
}

int RunCompare(const char* oldName, const char* newName, CompareFormat format) {
    const OutputColour colour =
        format == CompareFormat::Text ? ChooseOutputColour(std::getenv("NO_COLOR")) : OutputColour{ColourWay::None, 0};
    const CompareOutcome outcome = CompareRuns(oldName, newName, format, colour.Way != ColourWay::None);
    if (outcome.Status != 0) {
        std::fprintf(stderr, "%s\n", outcome.Err.c_str());
        return outcome.Status;
    }
    return WriteColouredText(outcome.Out, colour) ? 0 : 1;
}

}  // namespace quendle
