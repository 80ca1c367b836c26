/*
 * Turns the bytes of a saved run into a RunDocument, or into the reason it is refused. Each
 * reading step returns a string, empty for success, and the first reason ends the work. ReadRun
 * sets the order: the file's bytes, a syntax pass through SyntaxCheck, the parsed tree, the
 * program's name, the run's own keys, then slot by slot. Values are taken out only after their
 * kind is checked, as the JSON library throws on a wrong one. The run is filled along the way, so
 * a refused document can leave it partly filled.
 */
#include "app/RunDocument.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PrintableText.h"
#include "app/RunKeys.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

using Json = nlohmann::json;

// 4,194,304 bytes. A file of exactly this size still passes; one byte more is refused.
constexpr std::size_t MaxDocumentBytes = std::size_t{4} << 20;  // a run is about 10 KB

// One table serves both ways: ReadSlot looks a status up by name, StatusName finds the name by
// status.
struct StatusEntry {
    const char* Name;
    RunStatus Status;
};

constexpr std::array<StatusEntry, 4> StatusNames{{
    {keys::Measured, RunStatus::Measured},
    {keys::Empty, RunStatus::Empty},
    {keys::NotAvailable, RunStatus::NotAvailable},
    {keys::BadBoy, RunStatus::BadBoy},
}};

// A run nests five levels deep; a document far deeper is none, and would cost a stack
// frame a level to take apart.
constexpr std::size_t MaxDepth = 32;

// Syntax only, for the place and kind of a fault, and what a parser lets through: a key
// twice in one object (where the last one would win unseen) and nesting past MaxDepth.
// The document itself is parsed after.
struct SyntaxCheck {
    // Worded to follow the file's name; set by whichever callback stops the parse.
    std::string Fault;
    std::vector<std::set<std::string>> Keys;  // one set per open object or list
    bool Structural = false;                  // the fault is one of these two, not of syntax
    // The parser goes on while a callback returns true; plain values hold nothing to check, so
    // they all pass.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    // The number of sets is the depth so far: with 32 open, the 33rd object or list is refused. A
    // list gets a set too, though it has no keys, so that each end pops exactly what its start
    // pushed.
    bool Open() {
        if (Keys.size() < MaxDepth) {
            Keys.emplace_back();
            return true;
        }
        Fault = "is nested more than " + std::to_string(MaxDepth) + " levels deep: no run saved with --json";
        // Makes ReadRun give the fault as it stands, without calling the file invalid JSON.
        Structural = true;
        return false;
    }
    bool start_object(std::size_t) { return Open(); }
    bool key(Json::string_t& name) {
        // insert gives false in second when the name is there already. Only the innermost object's
        // set is asked, so the same key in two different slots is no fault.
        if (Keys.empty() || Keys.back().insert(name).second) return true;
        Fault = "has the key \"" + name + "\" twice in one object";
        Structural = true;
        return false;
    }
    bool end_object() {
        Keys.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return Open(); }
    bool end_array() {
        Keys.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception& fault) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." from "at" on;
        // what follows quotes the file's bytes as the parser read them.
        const std::string text = fault.what();
        const std::size_t at = text.find(" at line ");
        // The + 1 drops the space before "at"; a message that gives no place is kept whole.
        Fault = at != std::string::npos ? text.substr(at + 1) : text;
        return false;
    }
};

// The file's bytes into text; the reason when there are none.
std::string ReadDocumentFile(const char* name, std::string& text) {
    const platform::HANDLE file = platform::CreateFileA(name, platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                        platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
    if (file == platform::INVALID_HANDLE_VALUE) {
        const platform::OpenFault why = platform::WhyNotOpened(name);  // before any other call
        // Asked only after the reason is fetched. A folder is told as one whatever that reason
        // was, and the attributes settle the Other case below.
        const std::uint32_t attributes = platform::GetFileAttributesA(name);
        const bool named = attributes != platform::INVALID_FILE_ATTRIBUTES;
        if (named && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder, not a file";
        switch (why) {
        case platform::OpenFault::NoRight: return "cannot be opened: no right to read it";
        case platform::OpenFault::InUse: return "cannot be opened: another program holds it";
        case platform::OpenFault::NothingToRead: return "cannot be opened: a pipe with nothing to read within 3 s";
        case platform::OpenFault::Missing: return "no such file";
        case platform::OpenFault::Other: break;
        }
        // Only Other gets here: a name that has attributes exists but would not open, one without
        // is taken as missing.
        return named ? "cannot be opened" : "no such file";
    }
    std::array<char, 64 * 1024> chunk;
    std::uint32_t read = 0;
    bool done = true;
    text.clear();
    // The size is tested after each chunk, so text never holds more than one chunk (65,536 bytes)
    // past the limit, however large the file is.
    do {
        done = platform::ReadFile(file, chunk.data(), static_cast<std::uint32_t>(chunk.size()), &read);
        text.append(chunk.data(), read);
    } while (done && read == chunk.size() && text.size() <= MaxDocumentBytes);
    // Closed before any result is looked at, so that no return below leaves the handle open.
    platform::CloseHandle(file);
    if (!done) return "cannot be read";
    if (text.size() > MaxDocumentBytes) return "is larger than 4 MB: no run saved with --json";
    // These four are all the white space JSON knows; a file of nothing else is called empty here
    // rather than damaged by the parser.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "is empty";
    return {};
}

// Whole is a count without sign, point or exponent; Number takes fractions too.
enum class Kind { Text, Whole, Number, Truth, List, Record };

bool IsKind(const Json& value, Kind kind) {
    switch (kind) {
    case Kind::Text: return value.is_string();
    // The parser keeps 3 as unsigned, but -3 as signed and 3.0 as floating point, so only the
    // first is Whole. A count too large for 64 bits becomes floating point and fails as well.
    case Kind::Whole: return value.is_number_unsigned();
    // is_number must come first: get<double> throws on text.
    case Kind::Number: return value.is_number() && value.get<double>() >= 0.0;
    case Kind::Truth: return value.is_boolean();
    case Kind::List: return value.is_array();
    case Kind::Record: return value.is_object();
    }
    return false;
}

// Each wording completes "is not ..." in WrongKind.
constexpr const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Text: return "text";
    case Kind::Whole: return "a whole number";
    case Kind::Number: return "a number of 0 or more";
    case Kind::Truth: return "true or false";
    case Kind::List: return "a list";
    case Kind::Record: return "an object";
    }
    return "";
}

// A key that must be there, and the kind its value must have.
struct KeyRule {
    const char* Key;
    Kind Expected;
};

// Checked in this order, so of several missing keys the first one here is told. The program key is
// not among them, as ReadRun tests it earlier with a reason of its own.
constexpr std::array<KeyRule, 5> RunKeys{{
    {keys::Date, Kind::Text}, {keys::Os, Kind::Text}, {keys::Cpu, Kind::Text}, {keys::CoreCycles, Kind::Truth}, {keys::Slots, Kind::List},
}};
constexpr std::array<KeyRule, 3> SlotKeys{{{keys::Number, Kind::Whole}, {keys::Label, Kind::Text}, {keys::Status, Kind::Text}}};
constexpr std::array<KeyRule, 3> RoutineKeys{{{keys::File, Kind::Text}, {keys::Symbol, Kind::Text}, {keys::Mod64, Kind::Whole}}};
// The keys that every steady figure needs; core and follows_load_stores may be missing, so
// ReadSteady handles them itself.
constexpr std::array<KeyRule, 5> SteadyKeys{{
    {keys::Tsc, Kind::Whole},
    {keys::Chain, Kind::Whole},
    {keys::Quiet, Kind::Truth},
    {keys::Contention, Kind::Number},
    {keys::Uncertainty, Kind::Number},
}};

// Appended, not built with operator+: GCC 12 at -O3 warns falsely on the insert that one does.
std::string Quoted(const std::string& text) {
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

// What is wrong with a value of the wrong kind: a count or a share below 0 is a number
// all the same, and is named for what it is.
std::string WrongKind(const char* key, const Json& value, Kind expected) {
    const bool counted = expected == Kind::Whole || expected == Kind::Number;
    // For a Whole key "tsc", -5 gives "is negative (-5), not a whole number of 0 or more", while
    // 2.5 gives "is not a whole number".
    if (counted && value.is_number() && value.get<double>() < 0.0)
        return Quoted(key) + " is negative (" + value.dump() + "), not " +
               (expected == Kind::Whole ? "a whole number of 0 or more" : KindName(expected));
    return Quoted(key) + " is not " + KindName(expected);
}

// Stops at the first fault and puts where before it. Keys without a rule are passed over.
template <std::size_t N>
std::string CheckKeys(const Json& object, const std::array<KeyRule, N>& rules, const std::string& where) {
    for (const KeyRule& rule : rules) {
        // contains goes first because operator[] on a const object must not be given a key that is
        // missing.
        if (!object.contains(rule.Key)) return where + "no " + Quoted(rule.Key) + " key";
        if (!IsKind(object[rule.Key], rule.Expected))
            return where + WrongKind(rule.Key, object[rule.Key], rule.Expected);
    }
    return {};
}

// A measured slot's steady figure; the core clock may be null.
std::string ReadSteady(const Json& slot, SteadyRun& steady, const std::string& where) {
    if (!slot.contains(keys::Steady)) return where + "no \"steady\" key";
    const Json& figure = slot[keys::Steady];
    if (!figure.is_object()) return where + "\"steady\" is not an object";
    if (std::string fault = CheckKeys(figure, SteadyKeys, where + "\"steady\": "); !fault.empty()) return fault;
    // In the order SteadyRun declares its fields. Core, HasCore and CoreUncertainty start as "no
    // core clock" and change only once the core keys below have passed.
    steady = {figure[keys::Tsc].get<std::uint64_t>(),
              figure[keys::Chain].get<std::uint64_t>(),
              0,
              false,
              figure[keys::Quiet].get<bool>(),
              figure[keys::Contention].get<double>(),
              figure[keys::Uncertainty].get<double>(),
              0.0};
    if (figure.contains(keys::Core) && !figure[keys::Core].is_null()) {
        if (!figure[keys::Core].is_number_unsigned())
            return where + "\"steady\": " + WrongKind("core", figure[keys::Core], Kind::Whole);
        // Demanded only beside a core figure: a run without one need not give its uncertainty.
        const std::array<KeyRule, 1> coreKeys{{{keys::CoreUncertainty, Kind::Number}}};
        if (std::string fault = CheckKeys(figure, coreKeys, where + "\"steady\": "); !fault.empty()) return fault;
        steady.Core = figure[keys::Core].get<std::uint64_t>();
        steady.CoreUncertainty = figure[keys::CoreUncertainty].get<double>();
        steady.HasCore = true;
    }
    // Runs before the load-store steps have no such key.
    if (figure.contains(keys::FollowsLoadStores) && !figure[keys::FollowsLoadStores].is_null()) {
        if (!figure[keys::FollowsLoadStores].is_boolean())
            return where + "\"steady\": " + WrongKind(keys::FollowsLoadStores, figure[keys::FollowsLoadStores], Kind::Truth);
        steady.FollowsLoadStores = figure[keys::FollowsLoadStores].get<bool>();
    }
    return {};
}

// The load-store steps' fastest in the rounds; runs before them have none.
std::string ReadLoadStores(const Json& document, RunDocument& run) {
    // Set first, so that each early return leaves 0 and not a figure from an earlier use of run.
    run.LoadStoresFastest = 0.0;
    if (!document.contains(keys::Rounds) || !document[keys::Rounds].is_object()) return {};
    const Json& rounds = document[keys::Rounds];
    if (!rounds.contains(keys::LoadStoresFastest) || rounds[keys::LoadStoresFastest].is_null()) return {};
    if (!IsKind(rounds[keys::LoadStoresFastest], Kind::Number))
        return "\"rounds\": " + WrongKind(keys::LoadStoresFastest, rounds[keys::LoadStoresFastest], Kind::Number);
    run.LoadStoresFastest = rounds[keys::LoadStoresFastest].get<double>();
    return {};
}

// Reasons name the entry by its place in the list, from 1, until its slot number is known to be
// good; from there on they name the slot.
std::string ReadSlot(const Json& slot, std::size_t index, RunDocument& run) {
    const std::string entry = "entry " + std::to_string(index + 1) + " of \"slots\": ";
    if (!slot.is_object()) return entry + "not an object";
    if (std::string fault = CheckKeys(slot, SlotKeys, entry); !fault.empty()) return fault;
    const std::uint64_t number = slot[keys::Number].get<std::uint64_t>();
    // Must come before the number is used as an index: Slots has room for 0 to RunSlots only.
    if (number < 1 || number > RunSlots)
        return entry + "slot number " + std::to_string(number) + " is not between 1 and " + std::to_string(RunSlots);
    const std::string where = "slot " + std::to_string(number) + ": ";
    SlotRun& target = run.Slots[number];
    // Relies on ReadRun having cleared Slots before the first entry.
    if (target.Listed) return "slot " + std::to_string(number) + " is listed twice";
    const std::string status = slot[keys::Status].get<std::string>();
    const StatusEntry* known = nullptr;
    for (const StatusEntry& name : StatusNames)
        if (status == name.Name) known = &name;
    if (known == nullptr) return where + "status " + Quoted(status) + " is none of measured, empty, n/a, bad boy";
    target.Listed = true;
    target.Status = known->Status;
    target.Label = slot[keys::Label].get<std::string>();
    // A routine from a library names where it came from; older runs have no such key.
    if (slot.contains(keys::Routine) && !slot[keys::Routine].is_null()) {
        // The routine's keys are checked, but nothing of them is kept in the run.
        if (!slot[keys::Routine].is_object()) return where + "\"routine\" is not an object";
        if (std::string fault = CheckKeys(slot[keys::Routine], RoutineKeys, where + "\"routine\": "); !fault.empty())
            return fault;
    }
    // Other statuses need no steady key, and their Steady stays zeroed.
    if (target.Status != RunStatus::Measured) return {};
    return ReadSteady(slot, target.Steady, where);
}

std::string ReadRun(const char* name, RunDocument& run) {
    std::string text;
    if (std::string fault = ReadDocumentFile(name, text); !fault.empty()) return fault;
    SyntaxCheck syntax;
    // Run before the real parse because only this pass tells the place of a fault and sees a key
    // given twice.
    if (!Json::sax_parse(text, &syntax))
        return syntax.Structural ? syntax.Fault : "is not valid JSON (damaged or cut short): " + syntax.Fault;
    // No callback and no exceptions: a failure comes back as a discarded value.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return "is not valid JSON (damaged or cut short)";
    const std::string notOurs = "is not a run saved by quendle --json: ";
    if (!document.is_object()) return notOurs + "no JSON object";
    if (!document.contains(keys::Program)) return notOurs + "no \"program\" key";
    // Compared as JSON, so a program that is a number or null is merely unequal and is quoted in
    // the reason.
    if (document[keys::Program] != ProgramName) return notOurs + "its \"program\" is " + document[keys::Program].dump();
    const std::string damaged = "is not a whole run: ";
    if (std::string fault = CheckKeys(document, RunKeys, ""); !fault.empty()) return damaged + fault;
    run.Name = EscapedBytes(name);
    run.Date = document[keys::Date].get<std::string>();
    run.Os = document[keys::Os].get<std::string>();
    run.Cpu = document[keys::Cpu].get<std::string>();
    run.CoreCycles = document[keys::CoreCycles].get<bool>();
    run.Slots = {};
    const Json& slots = document[keys::Slots];
    // With this many entries, each numbered within the table and none twice, every slot is sure to
    // be listed once.
    if (slots.size() != RunSlots)
        return damaged + "\"slots\" lists " + std::to_string(slots.size()) + " slots, not " + std::to_string(RunSlots);
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (std::string fault = ReadSlot(slots[i], i, run); !fault.empty()) return damaged + fault;
    if (std::string fault = ReadLoadStores(document, run); !fault.empty()) return damaged + fault;
    return {};
}

}  // namespace

// The names are constants, so the caller frees nothing. A status outside the table is given as
// empty.
const char* StatusName(RunStatus status) {
    for (const StatusEntry& name : StatusNames)
        if (name.Status == status) return name.Name;
    return keys::Empty;
}

// Whatever a reason quotes of the file (a key, a value, the parser's last bytes) is shown
// in printable form: the reason is written on a terminal.
std::string ReadRunDocument(const char* name, RunDocument& run) { return Printable(ReadRun(name, run)); }

}  // namespace quendle
