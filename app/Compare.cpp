#include "app/Compare.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Batch.h"
#include "bench/MannWhitney.h"
#include "bench/SteadyFigure.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

using Json = nlohmann::json;

// A verdict other than "same" needs both: samples that differ and a change worth a note.
constexpr double VerdictPLimit = 0.05;
constexpr double VerdictRatioLimit = 0.01;

constexpr int MaxSlotNumber = 99;  // what the two-digit number column shows
constexpr std::size_t MaxDocumentBytes = std::size_t{4} << 20;  // a run is about 30 KB
constexpr std::size_t LineWidth = 90;
constexpr std::size_t LabelWidth = 30;  // "Here can be your advertisement"
constexpr const char* ProgramName = "New Quendle";

// The colours of the verdicts: as escape sequences, and as console foregrounds (bright,
// which reads on the console's usual black).
constexpr const char* FasterEscape = "\x1b[32m";
constexpr const char* SlowerEscape = "\x1b[31m";
constexpr const char* PlainEscape = "\x1b[0m";
constexpr std::uint16_t FasterForeground = 0x0A;
constexpr std::uint16_t SlowerForeground = 0x0C;

// A run's samples are tested exactly.
static_assert(SteadyBatches <= ExactRankTestSize);

enum class RunStatus { Empty, Measured, NotAvailable, BadBoy };

struct StatusEntry {
    const char* Name;
    RunStatus Status;
};

constexpr std::array<StatusEntry, 4> StatusNames{{
    {"measured", RunStatus::Measured},
    {"empty", RunStatus::Empty},
    {"n/a", RunStatus::NotAvailable},
    {"bad boy", RunStatus::BadBoy},
}};

struct ClockRun {
    bool Present;
    std::uint64_t Steady;
    std::vector<double> Samples;
};

struct SlotRun {
    bool Listed;  // the document has the slot at all; one it lacks counts as empty
    RunStatus Status;
    std::string Label;
    ClockRun Tsc, Core;
};

struct RunDocument {
    std::string Name, Date, Os, Cpu;
    bool CoreCycles;
    std::array<SlotRun, MaxSlotNumber + 1> Slots;  // by number; 0 unused
};

enum class Verdict { Faster, Slower, Same, NotAvailable, BadBoy, OnlyOld, OnlyNew };

constexpr std::array<const char*, 7> VerdictNames{"faster", "slower", "same", "n/a", "bad boy", "only old", "only new"};

const char* NameOf(Verdict verdict) { return VerdictNames[static_cast<std::size_t>(verdict)]; }

struct ComparedSlot {
    int Number;
    const SlotRun* Old;
    const SlotRun* New;
    Verdict Outcome;
    bool Tested;  // both measured: the ratio and the U test below mean something
    bool RatioKnown;  // the old figure is not 0
    double Ratio;
    RankTestResult Rank;
};

// ---- Reading and checking a document ----

// Syntax only, for the place and kind of a fault; the document itself is parsed after.
struct SyntaxCheck {
    std::string Fault;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const Json::exception& fault) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." from "at" on.
        const std::string text = fault.what();
        const std::size_t at = text.find(" at line ");
        Fault = at != std::string::npos ? text.substr(at + 1) : text;
        return false;
    }
};

// The file's bytes into text; the reason when there are none.
std::string ReadDocumentFile(const char* name, std::string& text) {
    const platform::HANDLE file = platform::CreateFileA(name, platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                        platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
    if (file == platform::INVALID_HANDLE_VALUE) {
        const std::uint32_t attributes = platform::GetFileAttributesA(name);
        if (attributes == platform::INVALID_FILE_ATTRIBUTES) return "no such file";
        if ((attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder, not a file";
        return "cannot be opened";
    }
    std::array<char, 64 * 1024> chunk;
    std::uint32_t read = 0;
    bool done = true;
    text.clear();
    do {
        done = platform::ReadFile(file, chunk.data(), static_cast<std::uint32_t>(chunk.size()), &read);
        text.append(chunk.data(), read);
    } while (done && read == chunk.size() && text.size() <= MaxDocumentBytes);
    platform::CloseHandle(file);
    if (!done) return "cannot be read";
    if (text.size() > MaxDocumentBytes) return "is larger than 4 MB: no run saved with --json";
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "is empty";
    return {};
}

enum class Kind { Text, Whole, Truth, List, Record };

bool IsKind(const Json& value, Kind kind) {
    switch (kind) {
    case Kind::Text: return value.is_string();
    case Kind::Whole: return value.is_number_unsigned();
    case Kind::Truth: return value.is_boolean();
    case Kind::List: return value.is_array();
    case Kind::Record: return value.is_object();
    }
    return false;
}

constexpr const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Text: return "text";
    case Kind::Whole: return "a whole number";
    case Kind::Truth: return "true or false";
    case Kind::List: return "a list";
    case Kind::Record: return "an object";
    }
    return "";
}

struct KeyRule {
    const char* Key;
    Kind Expected;
};

constexpr std::array<KeyRule, 5> RunKeys{{
    {"date", Kind::Text}, {"os", Kind::Text}, {"cpu", Kind::Text}, {"core_cycles", Kind::Truth}, {"slots", Kind::List},
}};
constexpr std::array<KeyRule, 3> SlotKeys{{{"number", Kind::Whole}, {"label", Kind::Text}, {"status", Kind::Text}}};
constexpr std::array<KeyRule, 2> MeasuredKeys{{{"steady", Kind::Record}, {"samples", Kind::Record}}};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

template <std::size_t N>
std::string CheckKeys(const Json& object, const std::array<KeyRule, N>& rules, const std::string& where) {
    for (const KeyRule& rule : rules) {
        if (!object.contains(rule.Key)) return where + "no " + Quoted(rule.Key) + " key";
        if (!IsKind(object[rule.Key], rule.Expected))
            return where + Quoted(rule.Key) + " is not " + KindName(rule.Expected);
    }
    return {};
}

const Json& Member(const Json& object, const char* key) {
    static const Json none;
    const auto found = object.find(key);
    return found != object.end() ? *found : none;
}

// One clock's figure and samples of a measured slot; the core clock may be null.
std::string ReadClock(const Json& slot, const char* clock, bool required, ClockRun& run, const std::string& where) {
    const Json& steady = Member(slot["steady"], clock);
    const Json& samples = Member(slot["samples"], clock);
    const std::string steadyName = "\"steady\"." + Quoted(clock), samplesName = "\"samples\"." + Quoted(clock);
    run = {false, 0, {}};
    if (steady.is_null() && !required) return {};
    if (!steady.is_number_unsigned()) return where + steadyName + " is not a whole number";
    if (!samples.is_array() || samples.empty()) return where + samplesName + " is not a list of samples";
    if (samples.size() > RankTestMaxSize)
        return where + samplesName + " holds more than " + std::to_string(RankTestMaxSize) + " samples";
    for (const Json& sample : samples) {
        if (!sample.is_number()) return where + samplesName + " holds something that is not a number";
        run.Samples.push_back(sample.get<double>());
    }
    run.Present = true;
    run.Steady = steady.get<std::uint64_t>();
    return {};
}

std::string ReadSlot(const Json& slot, std::size_t index, RunDocument& run) {
    const std::string entry = "entry " + std::to_string(index + 1) + " of \"slots\": ";
    if (!slot.is_object()) return entry + "not an object";
    if (std::string fault = CheckKeys(slot, SlotKeys, entry); !fault.empty()) return fault;
    const std::uint64_t number = slot["number"].get<std::uint64_t>();
    if (number < 1 || number > MaxSlotNumber)
        return entry + "slot number " + std::to_string(number) + " is not between 1 and " +
               std::to_string(MaxSlotNumber);
    const std::string where = "slot " + std::to_string(number) + ": ";
    SlotRun& target = run.Slots[number];
    if (target.Listed) return "slot " + std::to_string(number) + " is listed twice";
    const std::string status = slot["status"].get<std::string>();
    const StatusEntry* known = nullptr;
    for (const StatusEntry& name : StatusNames)
        if (status == name.Name) known = &name;
    if (known == nullptr) return where + "status " + Quoted(status) + " is none of measured, empty, n/a, bad boy";
    target.Listed = true;
    target.Status = known->Status;
    target.Label = slot["label"].get<std::string>();
    if (target.Status != RunStatus::Measured) return {};
    if (std::string fault = CheckKeys(slot, MeasuredKeys, where); !fault.empty()) return fault;
    if (std::string fault = ReadClock(slot, "tsc", true, target.Tsc, where); !fault.empty()) return fault;
    return ReadClock(slot, "core", false, target.Core, where);
}

// The document in name; the reason, after the file's name, when it is none to compare.
std::string ReadRunDocument(const char* name, RunDocument& run) {
    std::string text;
    if (std::string fault = ReadDocumentFile(name, text); !fault.empty()) return fault;
    SyntaxCheck syntax;
    if (!Json::sax_parse(text, &syntax)) return "is not valid JSON (damaged or cut short): " + syntax.Fault;
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return "is not valid JSON (damaged or cut short)";
    const std::string notOurs = "is not a run saved by quendle --json: ";
    if (!document.is_object()) return notOurs + "no JSON object";
    if (!document.contains("program")) return notOurs + "no \"program\" key";
    if (document["program"] != ProgramName) return notOurs + "its \"program\" is " + document["program"].dump();
    const std::string damaged = "is not a whole run: ";
    if (std::string fault = CheckKeys(document, RunKeys, ""); !fault.empty()) return damaged + fault;
    run.Name = name;
    run.Date = document["date"].get<std::string>();
    run.Os = document["os"].get<std::string>();
    run.Cpu = document["cpu"].get<std::string>();
    run.CoreCycles = document["core_cycles"].get<bool>();
    run.Slots = {};
    const Json& slots = document["slots"];
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (std::string fault = ReadSlot(slots[i], i, run); !fault.empty()) return damaged + fault;
    return {};
}

// ---- The comparison ----

// Core cycles where both runs counted them for every slot they both measured.
bool CompareCoreCycles(const RunDocument& old, const RunDocument& now) {
    if (!old.CoreCycles || !now.CoreCycles) return false;
    for (int s = 1; s <= MaxSlotNumber; ++s) {
        const SlotRun &a = old.Slots[s], &b = now.Slots[s];
        if (a.Status == RunStatus::Measured && b.Status == RunStatus::Measured && !(a.Core.Present && b.Core.Present))
            return false;
    }
    return true;
}

ComparedSlot CompareSlot(int number, const SlotRun& old, const SlotRun& now, bool core) {
    ComparedSlot row{number, &old, &now, Verdict::Same, false, false, 1.0, {}};
    const auto either = [&](RunStatus status) { return old.Status == status || now.Status == status; };
    if (either(RunStatus::BadBoy)) row.Outcome = Verdict::BadBoy;
    else if (either(RunStatus::NotAvailable)) row.Outcome = Verdict::NotAvailable;
    else if (now.Status != RunStatus::Measured) row.Outcome = Verdict::OnlyOld;
    else if (old.Status != RunStatus::Measured) row.Outcome = Verdict::OnlyNew;
    if (old.Status != RunStatus::Measured || now.Status != RunStatus::Measured) return row;

    const ClockRun& a = core ? old.Core : old.Tsc;
    const ClockRun& b = core ? now.Core : now.Tsc;
    row.Tested = true;
    row.RatioKnown = a.Steady != 0;
    if (row.RatioKnown) row.Ratio = static_cast<double>(b.Steady) / static_cast<double>(a.Steady);
    row.Rank = MannWhitneyTest(b.Samples.data(), static_cast<std::uint32_t>(b.Samples.size()), a.Samples.data(),
                               static_cast<std::uint32_t>(a.Samples.size()));
    const bool apart = row.Rank.Done && row.Rank.P < VerdictPLimit;
    const double oldFigure = static_cast<double>(a.Steady), newFigure = static_cast<double>(b.Steady);
    // The samples must lean the way the figures moved: U below its mean, the new ones lower.
    if (apart && newFigure < oldFigure * (1.0 - VerdictRatioLimit) && row.Rank.U < row.Rank.Mean)
        row.Outcome = Verdict::Faster;
    else if (apart && newFigure > oldFigure * (1.0 + VerdictRatioLimit) && row.Rank.U > row.Rank.Mean)
        row.Outcome = Verdict::Slower;
    return row;
}

std::vector<ComparedSlot> CompareSlots(const RunDocument& old, const RunDocument& now, bool core) {
    std::vector<ComparedSlot> rows;
    for (int s = 1; s <= MaxSlotNumber; ++s) {
        if (old.Slots[s].Status == RunStatus::Empty && now.Slots[s].Status == RunStatus::Empty) continue;
        rows.push_back(CompareSlot(s, old.Slots[s], now.Slots[s], core));
    }
    return rows;
}

// ---- Text ----

std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
    return count;
}

// At most width characters of UTF-8 text, cut with "..." where it is longer.
std::string Clip(const std::string& text, std::size_t width) {
    if (Characters(text) <= width) return text;
    std::size_t count = 0, end = 0;
    for (; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && count++ == width - 3) break;
    }
    return text.substr(0, end) + "...";
}

std::string PadRight(const std::string& text, std::size_t width) {
    const std::string clipped = Clip(text, width);
    return clipped + std::string(width - Characters(clipped), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
    const std::string clipped = Clip(text, width);
    return std::string(width - Characters(clipped), ' ') + clipped;
}

std::string Line(const std::string& text) { return Clip(text, LineWidth) + "\n"; }

std::string FigureText(const SlotRun& slot, bool core) {
    switch (slot.Status) {
    case RunStatus::Measured: return std::to_string(core ? slot.Core.Steady : slot.Tsc.Steady);
    case RunStatus::NotAvailable: return "n/a";
    case RunStatus::BadBoy: return "bad boy";
    case RunStatus::Empty: break;
    }
    return "-";
}

std::string Fixed(double value, const char* format) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

std::string PText(const ComparedSlot& row) {
    if (!row.Tested || !row.Rank.Done) return "";
    return row.Rank.P < 0.0005 ? "<0.001" : Fixed(row.Rank.P, "%.3f");
}

// The new run's label, or the old one's where the new run has none there.
const std::string& ShownLabel(const ComparedSlot& row) {
    return row.New->Status != RunStatus::Empty || row.Old->Status == RunStatus::Empty ? row.New->Label : row.Old->Label;
}

std::string TableRow(const std::string& number, const std::string& label, const std::string& old,
                     const std::string& now, const std::string& ratio, const std::string& p) {
    return PadLeft(number, 4) + "  " + PadRight(label, LabelWidth) + " " + PadLeft(old, 9) + " " + PadLeft(now, 9) +
           " " + PadLeft(ratio, 9) + " " + PadLeft(p, 8) + "  ";
}

std::string RunHeader(const char* which, const RunDocument& run) {
    return Line(std::string(which) + "  " + run.Date + "  " + run.Name) + Line("     OS  : " + run.Os) +
           Line("     CPU : " + run.Cpu);
}

std::string ComparisonText(const RunDocument& old, const RunDocument& now, bool core,
                           const std::vector<ComparedSlot>& rows, bool colour) {
    std::string text = Line(std::string("New Quendle: two runs compared in ") +
                            (core ? "core cycles" : "time-stamp cycles") + " per call, each slot's steady figure");
    if (!core) text += Line("Core cycles are not in both runs.");
    text += RunHeader("Old", old) + RunHeader("New", now) + "\n";
    if (rows.empty()) return text + Line("Neither run has a routine in any slot.");
    text += TableRow("Slot", "Routine", "Old", "New", "New/Old", "p") + "Verdict\n";
    std::string notes;
    for (const ComparedSlot& row : rows) {
        std::array<char, 8> number{};
        std::snprintf(number.data(), number.size(), "%02d", row.Number);
        const std::string ratio = !row.Tested ? "" : row.RatioKnown ? Fixed(row.Ratio, "%.3f") : "-";
        text += TableRow(number.data(), ShownLabel(row), FigureText(*row.Old, core), FigureText(*row.New, core),
                         ratio, PText(row));
        const char* paint = !colour ? nullptr
                            : row.Outcome == Verdict::Faster ? FasterEscape
                            : row.Outcome == Verdict::Slower ? SlowerEscape
                                                             : nullptr;
        text += paint != nullptr ? std::string(paint) + NameOf(row.Outcome) + PlainEscape : NameOf(row.Outcome);
        text += "\n";
        if (row.Old->Listed && row.New->Listed && row.Old->Status != RunStatus::Empty &&
            row.New->Status != RunStatus::Empty && row.Old->Label != row.New->Label)
            notes += Line("Slot " + std::string(number.data()) + " held \"" + row.Old->Label + "\" in the old run.");
    }
    text += notes;
    text += "\n";
    text += Line("faster, slower: the samples differ (Mann-Whitney U test, two-sided p < 0.05) and the");
    text += Line("steady figures by more than 1 %; same otherwise.");
    return text;
}

// ---- JSON ----

Json RunJson(const RunDocument& run) {
    return {{"file", run.Name}, {"date", run.Date}, {"os", run.Os}, {"cpu", run.Cpu}};
}

Json SlotSideJson(const SlotRun& slot, bool core) {
    Json side = {{"label", nullptr}, {"status", "empty"}, {"steady", nullptr}};
    if (slot.Listed) side["label"] = slot.Label;
    for (const StatusEntry& name : StatusNames)
        if (name.Status == slot.Status) side["status"] = name.Name;
    if (slot.Status == RunStatus::Measured) side["steady"] = core ? slot.Core.Steady : slot.Tsc.Steady;
    return side;
}

std::string ComparisonJson(const RunDocument& old, const RunDocument& now, bool core,
                           const std::vector<ComparedSlot>& rows) {
    Json slots = Json::array();
    for (const ComparedSlot& row : rows) {
        Json entry = {
            {"number", row.Number},
            {"label", ShownLabel(row)},
            {"old", SlotSideJson(*row.Old, core)},
            {"new", SlotSideJson(*row.New, core)},
            {"ratio", nullptr},
            {"p", nullptr},
            {"exact_p", nullptr},
            {"verdict", NameOf(row.Outcome)},
        };
        if (row.Tested && row.RatioKnown) entry["ratio"] = row.Ratio;
        if (row.Tested && row.Rank.Done) {
            entry["p"] = row.Rank.P;
            entry["exact_p"] = row.Rank.Exact;
        }
        slots.push_back(entry);
    }
    const Json document = {
        {"program", ProgramName},
        {"comparison", true},
        {"clock", core ? "core" : "tsc"},
        {"p_limit", VerdictPLimit},
        {"ratio_limit", VerdictRatioLimit},
        {"old", RunJson(old)},
        {"new", RunJson(now)},
        {"slots", slots},
    };
    return document.dump(2) + "\n";
}

}  // namespace

CompareOutcome CompareRuns(const char* oldName, const char* newName, CompareFormat format, bool colour) {
    RunDocument old{}, now{};
    for (const auto& [name, run] : {std::pair{oldName, &old}, std::pair{newName, &now}}) {
        if (std::string fault = ReadRunDocument(name, *run); !fault.empty())
            return {2, {}, "quendle: " + std::string(name) + ": " + fault};
    }
    const bool core = CompareCoreCycles(old, now);
    const std::vector<ComparedSlot> rows = CompareSlots(old, now, core);
    return {0, format == CompareFormat::Json ? ComparisonJson(old, now, core, rows)
                                             : ComparisonText(old, now, core, rows, colour),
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
