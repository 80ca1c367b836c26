/*
 * Loads the user's routines from shared libraries and puts them into the bench's table.
 * LoadRoutines comes first: for each argument a child process tries the library, then LoadRoutine
 * opens it here and checks its symbol, label, required instruction set and size. AdmitRoutines
 * follows once the CPU is identified: it calls each routine in a child under the guard and gives a
 * slot to those that pass. Both stages share LoadedRoutines. The checks return a message for the
 * user, and an empty string means success.
 */
#include "app/Routines.h"

#include <cstdio>
#include <cstring>

#include "app/PrintableText.h"
#include "sysinfo/CpuIdentification.h"
#include "bench/Conversion.h"
#include "bench/RoutineGuard.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"

namespace quendle {

// The first LoadedRoutineCount entries hold an open library each; they stay open until the next
// LoadRoutines call frees them, because the bench calls into them.
std::array<LoadedRoutine, UserSlotCount> LoadedRoutines{};
int LoadedRoutineCount = 0;

namespace {

constexpr char MessageCaption[] = "Program Message";
constexpr std::uint32_t MessageStyle = platform::MB_SYSTEMMODAL | platform::MB_ICONERROR;
// The hidden options of the processes a probe starts on Windows (a fork elsewhere).
constexpr char LibraryProbeOption[] = "--probe-library";
constexpr char RoutineProbeOption[] = "--probe-routine";

// Serves both to match a routine's _requires text and to list the accepted names in the refusal.
// Sets the slot table does not know are passed over in both.
constexpr std::array<InstructionSet, 5> RequirableSets{InstructionSet::Mmx, InstructionSet::Sse2,
                                                       InstructionSet::Sse41, InstructionSet::Avx2,
                                                       InstructionSet::Avx512Bw};

// Holds whether char is signed or not: the byte 0xE9 is either -23, below the range, or 233, above
// it.
bool PrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// A name for a message: whatever bytes it holds, none reaches the terminal raw.
std::string Shown(const char* text) { return Printable(EscapedBytes(text)); }

// The routine's name in messages: the file, then the symbol.
std::string NameOf(const LoadedRoutine& routine) {
    return Shown(routine.File.data()) + ":" + Shown(routine.Symbol.data());
}

// An exported text of at most limit bytes before its zero, read no further than the
// symbol table says the array is long: false where no zero comes within that.
bool ReadExportedText(const void* address, std::size_t limit, char* out) {
    // The buffer out must have room for limit + 1 bytes. With a limit of 8, a symbol of 5 bytes is
    // read for 5 at most; one of unknown size (0) or of 20 bytes is read for 9, enough to find a
    // zero after 8 characters. On false, out may hold no zero at all.
    const auto* bytes = static_cast<const char*>(address);
    const std::uint32_t size = platform::SymbolSize(address);
    const std::size_t readable = size != 0 && size <= limit ? size : limit + 1;
    for (std::size_t i = 0; i < readable; ++i) {
        out[i] = bytes[i];
        if (bytes[i] == '\0') return true;
    }
    return false;
}

// "widen.so / widen_sse2": the file's own name and the symbol, in printable ASCII, cut to
// the column.
void DefaultLabel(LoadedRoutine& routine) {
    const char* file = routine.File.data();
    // Both separators count on every platform, so the name starts after the last slash or
    // backslash.
    for (const char* c = file; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\') file = c + 1;
    std::array<char, 1300> text{};
    std::snprintf(text.data(), text.size(), "%s / %s", file, routine.Symbol.data());
    std::size_t n = 0;
    // Stops at RoutineLabelWidth characters, which leaves the label's last byte for the zero.
    for (; n < RoutineLabelWidth && text[n] != '\0'; ++n)
        routine.Label[n] = PrintableAscii(text[n]) ? text[n] : '?';
    routine.Label[n] = '\0';
}

// Takes the label from the optional SYMBOL_label export. A missing export gets the default label,
// but one that is there and too long, empty or unprintable is refused rather than replaced.
std::string ReadLabel(LoadedRoutine& routine, const std::string& where) {
    const std::string name = std::string(routine.Symbol.data()) + "_label";
    const void* label = platform::GetProcAddress(routine.Module, name.c_str());
    if (label == nullptr) {
        DefaultLabel(routine);
        return {};
    }
    std::array<char, RoutineLabelWidth + 1> text{};
    if (!ReadExportedText(label, RoutineLabelWidth, text.data()))
        return where + Shown(name.c_str()) + " is longer than the " + std::to_string(RoutineLabelWidth) +
               " characters of the Algorithm notes column (or has no terminating zero)";
    if (text[0] == '\0') return where + Shown(name.c_str()) + " is empty";
    for (std::size_t i = 0; text[i] != '\0'; ++i)
        if (!PrintableAscii(text[i]))
            return where + Shown(name.c_str()) + " is not printable text (printable ASCII, 32 to 126, only)";
    routine.Label = text;
    return {};
}

// Reads the optional SYMBOL_requires export. Without it the feature stays None, so the routine is
// taken to need no particular instruction set.
std::string ReadRequires(LoadedRoutine& routine, const std::string& where) {
    routine.Feature = InstructionSet::None;
    const std::string name = std::string(routine.Symbol.data()) + "_requires";
    const void* exported = platform::GetProcAddress(routine.Module, name.c_str());
    if (exported == nullptr) return {};
    std::string known;
    for (InstructionSet set : RequirableSets)
        if (SlotTableKnows(set)) known += (known.empty() ? "" : ", ") + std::string(InstructionSetName(set));
    std::array<char, RequiresBytes + 1> text{};
    // The match is exact, upper and lower case included. A text with no zero within its limit
    // skips the comparison, as strcmp would need one.
    if (ReadExportedText(exported, RequiresBytes, text.data()))
        for (InstructionSet set : RequirableSets)
            if (SlotTableKnows(set) && std::strcmp(text.data(), InstructionSetName(set)) == 0) {
                routine.Feature = set;
                return {};
            }
    bool printable = text[0] != '\0';
    for (std::size_t i = 0; i < RequiresBytes && text[i] != '\0'; ++i) printable = printable && PrintableAscii(text[i]);
    // The text is quoted only where it is printable and has its zero inside the buffer. An export
    // that fills all RequiresBytes + 1 bytes has none, and building a string from it would read on
    // past the end.
    const std::string named = printable && std::memchr(text.data(), '\0', text.size()) != nullptr
                                  ? " (\"" + std::string(text.data()) + "\")"
                                  : "";
    return where + Shown(name.c_str()) + named + " names no instruction set the bench knows: one of " + known;
}

// The size the symbol table gives, else the routine's own SYMBOL_size, else unknown. A
// SYMBOL_size that the symbol table says is no 4-byte number is not read, and a size
// wider than the Proc Size column or longer than the library is refused.
std::string ReadSize(LoadedRoutine& routine, const std::string& where) {
    routine.Size = platform::SymbolSize(reinterpret_cast<const void*>(routine.Routine));
    const std::string name = std::string(routine.Symbol.data()) + "_size";
    if (routine.Size == 0) {
        const void* size = platform::GetProcAddress(routine.Module, name.c_str());
        if (size != nullptr) {
            // A size of 0 means the symbol table does not tell, as opposed to a number of the
            // wrong width; the export is then read as it stands.
            const std::uint32_t bytes = platform::SymbolSize(size);
            if (bytes != 0 && bytes != sizeof routine.Size)
                return where + Shown(name.c_str()) + " is " + std::to_string(bytes) +
                       (bytes == 1 ? " byte" : " bytes") + ", not a 4-byte number (uint32_t)";
            std::memcpy(&routine.Size, size, sizeof routine.Size);
        }
    }
    const std::string told = "the size of '" + Shown(routine.Symbol.data()) + "', " + std::to_string(routine.Size) + " bytes, ";
    if (routine.Size > LargestProcSize)
        return where + told + "does not fit the Proc Size column (at most " + std::to_string(LargestProcSize) + ")";
    // A DLL's exports give no sizes: a size that runs past the library's own image was read
    // from something that is no size.
    const std::uint32_t image = platform::ImageBytesFrom(routine.Module, reinterpret_cast<const void*>(routine.Routine));
    // 0 means the distance to the end of the image is unknown, and the check is left out. With
    // 4096 bytes left, a size of 5000 is refused.
    if (image != 0 && routine.Size > image)
        return where + told + "runs past the end of the library (" + std::to_string(image) + " bytes from the routine)";
    return {};
}

// The probe's call, in the child: the routine on the buffers the timed calls use, under
// the guard, whose findings go to the parent.
void CallGuardedAndReport(const void* context) {
    const auto& routine = *static_cast<const LoadedRoutine*>(context);
    const GuardFindings findings = CallGuarded(routine.Routine);
    // The findings travel as raw bytes; AdmitRoutines checks their length before it copies them
    // back into the same struct.
    platform::SendProbeReport(&findings, sizeof findings);
}

// The library probe, in the child: loaded (its start-up code runs here first), then one
// byte to say it got that far, whatever the checks of its symbols say.
void LoadAndReport(const void* context) {
    // Static, so the entry outlives this function; the library stays loaded until the child ends.
    static LoadedRoutine scratch{};
    // The parent looks at whether the byte came, not at its value. A missing symbol or a bad label
    // is then told by its own LoadRoutine call, with the full message.
    const std::uint8_t loaded = LoadRoutine(static_cast<const char*>(context), scratch).empty() ? 1 : 0;
    platform::SendProbeReport(&loaded, sizeof loaded);
}

// What a probe that did not return says, for the user.
std::string WhatHappened(const platform::ProbeOutcome& outcome) {
    // Each phrase continues a sentence that starts with the routine's name, as the tell functions
    // print it. Returned gives an empty text, which the caller takes as no complaint.
    switch (outcome.End) {
    case platform::ProbeEnd::Crashed:
        return std::string("crashed when called (") + platform::ProbeDetailName(outcome) + ")";
    case platform::ProbeEnd::IllegalInstruction:
        return std::string("executed an illegal instruction (") + platform::ProbeDetailName(outcome) + ")";
    case platform::ProbeEnd::Hung:
        return "did not return within " + std::to_string(ProbeTimeoutMs / 1000) + " s (it hangs)";
    case platform::ProbeEnd::Exited:
        return std::string("ended the process it was called in (") + platform::ProbeDetailName(outcome) + ")";
    case platform::ProbeEnd::NotStarted: return "could not be tried in a separate process";
    case platform::ProbeEnd::Returned: break;
    }
    return {};
}

// CpuLevel is filled in while StartUp shows the CPU line, so this gives a true answer only after
// that.
bool MachineLacks(InstructionSet set) {
    return CpuLevel < RequiredLevelOf(set) || !Has(UsableInstructionSets, set);
}

}  // namespace

// Splits at the last colon, so a drive letter stays in the path: C:\lib\widen.dll:widen_sse2 gives
// C:\lib\widen.dll and widen_sse2. Where it returns false, the routine is left unchanged.
bool SplitRoutineArgument(const char* argument, LoadedRoutine& routine) {
    const char* colon = nullptr;
    for (const char* c = argument; *c != '\0'; ++c)
        if (*c == ':') colon = c;
    if (colon == nullptr || colon == argument || colon[1] == '\0') return false;
    const auto fileLength = static_cast<std::size_t>(colon - argument);
    const std::size_t symbolLength = std::strlen(colon + 1);
    // A length equal to the array's size is refused too, since the zero needs a byte.
    if (fileLength >= routine.File.size() || symbolLength >= routine.Symbol.size()) return false;
    std::memcpy(routine.File.data(), argument, fileLength);
    routine.File[fileLength] = '\0';
    std::memcpy(routine.Symbol.data(), colon + 1, symbolLength + 1);
    return true;
}

// Clears the entry, then fills it step by step. On success it holds an open Module that the caller
// has to free; on a fault the library is already closed and the entry must not be used.
std::string LoadRoutine(const char* argument, LoadedRoutine& routine) {
    routine = {};
    if (!SplitRoutineArgument(argument, routine))
        return "quendle: '--routine " + Shown(argument) + "' is not PATH:SYMBOL (a file, a colon, a symbol)";
    const std::string where = "quendle: " + Shown(routine.File.data()) + ": ";
    // Looked up before loading, so that a missing file or a folder gets a plain message instead of
    // the loader's own reason.
    const std::uint32_t attributes = platform::GetFileAttributesA(routine.File.data());
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) return where + "no such file";
    if ((attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) return where + "is a folder, not a library";
    routine.Module = platform::LoadLibraryA(routine.File.data());
    if (routine.Module == nullptr) {
        const platform::LoadFailure failure = platform::LastLoadFailure();
        const std::string why = failure.Text[0] != '\0' ? Shown(failure.Text) : "no reason given";
        if (failure.NoLibrary) return where + "is not a shared library (or DLL) that this program can load (" + why + ")";
        return where + "cannot be loaded: " + why;
    }
    routine.Routine = reinterpret_cast<UserRoutineProc>(platform::GetProcAddress(routine.Module, routine.Symbol.data()));
    std::string fault;
    if (routine.Routine == nullptr) fault = where + "has no symbol '" + Shown(routine.Symbol.data()) + "'";
    // Each check runs only if the ones before it found nothing, so the user sees the first fault.
    // They read from the loaded library and must be done before it is freed below.
    if (fault.empty()) fault = ReadLabel(routine, where);
    if (fault.empty()) fault = ReadRequires(routine, where);
    if (fault.empty()) fault = ReadSize(routine, where);
    if (!fault.empty()) {
        platform::FreeLibrary(routine.Module);
        routine.Module = nullptr;
        return fault;
    }
    return {};
}

// A library's start-up code runs as soon as it is loaded and may crash, hang or end the process. A
// child process takes that first, and the outcome becomes a message here.
std::string LookAtLibraryFirst(const char* argument) {
    platform::ProbeReport report{};
    const platform::ProbeOutcome outcome =
        platform::ProbeInChild(LibraryProbeOption, argument, LoadAndReport, argument, ProbeTimeoutMs, &report);
    // Returning is not enough: a library that ends the child with status 0 looks the same, but the
    // byte from LoadAndReport is then missing.
    if (outcome.End == platform::ProbeEnd::Returned && report.Length == 1) return {};
    LoadedRoutine named{};
    // The argument may not split into file and symbol; the message then shows it whole.
    const std::string file = SplitRoutineArgument(argument, named) ? Shown(named.File.data()) : Shown(argument);
    const std::string where = "quendle: " + file + ": ";
    switch (outcome.End) {
    case platform::ProbeEnd::Crashed:
    case platform::ProbeEnd::IllegalInstruction:
        return where + "crashed while it was loaded (" + platform::ProbeDetailName(outcome) + ")";
    case platform::ProbeEnd::Hung:
        return where + "did not finish loading within " + std::to_string(ProbeTimeoutMs / 1000) + " s";
    case platform::ProbeEnd::NotStarted: return where + "could not be loaded in a separate process first";
    case platform::ProbeEnd::Returned:
    case platform::ProbeEnd::Exited: break;
    }
    // Returned without the byte is told as an exit as well, so the outcome is rebuilt as Exited
    // for ProbeDetailName to describe.
    const platform::ProbeOutcome ended{platform::ProbeEnd::Exited, outcome.Detail};
    return where + "ended the process that loaded it (" + platform::ProbeDetailName(ended) + ")";
}

// Replaces whatever was loaded before. Returns 0, or 2 at the first argument that fails; routines
// loaded before that one stay counted, so a later call frees them.
int LoadRoutines(const CommandLine& line) {
    for (int i = 0; i < LoadedRoutineCount; ++i) platform::FreeLibrary(LoadedRoutines[static_cast<std::size_t>(i)].Module);
    LoadedRoutineCount = 0;
    for (int i = 0; i < line.RoutineCount && i < UserSlotCount; ++i) {
        LoadedRoutine& routine = LoadedRoutines[static_cast<std::size_t>(i)];
        const char* argument = line.Routines[static_cast<std::size_t>(i)];
        std::string fault = LookAtLibraryFirst(argument);
        if (fault.empty()) fault = LoadRoutine(argument, routine);
        if (!fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            return 2;
        }
        // Counted only after success, so entries below the count have a library to free.
        ++LoadedRoutineCount;
    }
    return 0;
}

// Runs after LoadRoutines and after the CPU is identified. Slots are cleared and given out anew,
// so it can be called again for the same loaded routines.
void AdmitRoutines(void (*tell)(const char* routine, const char* what)) {
    ClearUserSlots();
    // Counts placed routines, not loaded ones, so one left out makes no gap: if the second of
    // three crashes, the others get places 0 and 1.
    int next = 0;
    for (int i = 0; i < LoadedRoutineCount; ++i) {
        LoadedRoutine& routine = LoadedRoutines[static_cast<std::size_t>(i)];
        // 0 stands for no slot, and it remains if the routine is left out below.
        routine.Slot = 0;
        // A routine whose instruction set this machine lacks is not tried, as the call could only
        // fail. It still gets its slot, and its feature goes along with it.
        if (!MachineLacks(routine.Feature)) {
            std::array<char, 1300> argument{};
            // Puts PATH:SYMBOL together again, because a child started as a new process has to
            // load the routine itself, through RunRoutineProbe.
            std::snprintf(argument.data(), argument.size(), "%s:%s", routine.File.data(), routine.Symbol.data());
            platform::ProbeReport report{};
            platform::ProbeOutcome outcome = platform::ProbeInChild(RoutineProbeOption, argument.data(),
                                                                    CallGuardedAndReport, &routine, ProbeTimeoutMs, &report);
            std::string what;
            GuardFindings findings{};
            // A routine that ends its process with status 0 sends no findings.
            if (outcome.End == platform::ProbeEnd::Returned && report.Length != sizeof findings)
                outcome = {platform::ProbeEnd::Exited, 0};
            if (outcome.End != platform::ProbeEnd::Returned) {
                what = WhatHappened(outcome);
            } else {
                std::memcpy(&findings, report.Bytes.data(), sizeof findings);
                // A routine that returned can still be left out, for what the guard found during
                // the call.
                if (!KeptTheRules(findings)) {
                    std::array<char, 512> text{};
                    DescribeFindings(findings, text.data(), text.size());
                    what = text.data();
                }
            }
            if (!what.empty()) {
                tell(NameOf(routine).c_str(), what.c_str());
                continue;
            }
        }
        routine.Slot = PlaceUserRoutine(next++, {routine.Label.data(), routine.Routine, routine.Size, routine.Feature});
    }
}

void TellOnStandardError(const char* routine, const char* what) {
    std::fprintf(stderr, "quendle: %s %s: it is left out of the table\n", routine, what);
}

void TellInMessageBox(const char* routine, const char* what) {
    const std::string text = std::string("The routine ") + routine + " " + what + ".\n\nIt is left out of the table.";
    platform::MessageBoxA(nullptr, text.c_str(), MessageCaption, MessageStyle);
}

// The pointer leads into LoadedRoutines and holds until the next LoadRoutines call. Ask with the
// number of a real slot: 0 would match a routine that was left out.
const LoadedRoutine* RoutineInSlot(int number) {
    for (int i = 0; i < LoadedRoutineCount; ++i)
        if (LoadedRoutines[static_cast<std::size_t>(i)].Slot == number) return &LoadedRoutines[static_cast<std::size_t>(i)];
    return nullptr;
}

int RunRoutineProbe(const char* argument) {
    // Comes before the load, since the library's own code already runs then.
    platform::PrepareProbeChild();
    static LoadedRoutine routine{};
    // The nonzero status tells the parent that the routine was never called.
    if (!LoadRoutine(argument, routine).empty()) return 3;
    CallGuardedAndReport(&routine);
    return 0;
}

// The status is 0 whatever the checks found; the byte sent by LoadAndReport is what tells the
// parent that loading finished.
int RunLibraryProbe(const char* argument) {
    platform::PrepareProbeChild();
    LoadAndReport(argument);
    return 0;
}

}  // namespace quendle
