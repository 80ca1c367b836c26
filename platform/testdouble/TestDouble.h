// The test double of the platform layer: the virtual console, an in-memory file system,
// scripted dialogs and message boxes, a recording clipboard, and settable locale,
// version, time and priority. Tests reach everything through State().
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/Types.h"
#include "platform/virtual/VirtualConsole.h"

namespace testdouble {

struct FakeFile {
    std::vector<std::uint8_t> Bytes;
    bool ReadOnly = false;
    std::uint32_t Attributes = 0;  // further Windows attributes (hidden, archive...)
    std::uint32_t Links = 1;       // names the file has; the double holds only this one
    std::optional<platform::OpenFault> Refuses{};  // opening it fails, and WhyNotOpened says this
};

// A library by its file name: the names it exports and their addresses.
struct FakeLibrary {
    std::map<std::string, const void*> Symbols;
};

struct MessageBoxCall {
    std::string Text;
    std::string Caption;
    std::uint32_t Style;
};

struct DialogCall {
    bool Save;                  // GetSaveFileNameA, else GetOpenFileNameA
    platform::OPENFILENAMEA Record;  // as the caller filled it (pointers valid during the call only)
    std::string Title;
    std::string Filter;         // the filter list with its zeros
};

struct State {
    platform::VirtualConsole Console{{90, 40}};
    bool InputFails = false;     // ReadConsoleInputA fails once the queue is empty
    // Runs as ReadConsoleInputA starts: the screen as the user sees it while the program waits.
    std::function<void()> OnInputRead;
    // Standard output as a console (GetConsoleMode) with this mode; false: a file or a pipe.
    bool OutputIsConsole = false;
    std::uint32_t OutputMode = platform::ENABLE_PROCESSED_OUTPUT;

    // Files by name. Folders named here accept no new file.
    std::map<std::string, FakeFile> Files;
    std::vector<std::string> ReadOnlyFolders;
    std::int64_t WriteBudget = -1;   // bytes WriteFile may still write; -1 unlimited
    bool FailReserve = false;        // ReserveFileSpace finds no room
    bool ShortWriteSucceeds = false; // a write cut short by WriteBudget still reports success
    std::size_t MaxPath = 259;       // longer names are refused, as Windows' file calls refuse them
    bool FailFlush = false;
    bool FailMove = false;           // MoveFileExA and ReplaceFileA
    int OpenHandles = 0;
    std::vector<std::string> CreateCalls;  // "name access share creation"
    // Between HoldEndingSignals and ReleaseEndingSignals.
    bool EndingSignalsHeld = false;
    // Each WriteFile and SetEndOfFile on a file: "write NAME COUNT" or "end NAME", and
    // " held" where ending signals were held.
    std::vector<std::string> FileSteps;

    // Dialog answers in order; an empty name cancels. With none queued, cancel.
    std::deque<std::string> DialogAnswers;
    std::vector<DialogCall> Dialogs;

    std::deque<std::int32_t> MessageBoxAnswers;  // with none queued: IDOK or IDYES by style
    std::vector<MessageBoxCall> MessageBoxes;
    std::uint64_t ConsoleChangesAtLastBox = 0;

    // Clipboard.
    bool FailOpenClipboard = false, FailGlobalAlloc = false, FailSetClipboardData = false,
         FailCloseClipboard = false;
    bool ClipboardOpen = false;
    std::vector<std::uint8_t> ClipboardText;  // what SetClipboardData took, zero included
    std::uint32_t ClipboardFormat = 0;
    int LiveBlocks = 0;                       // allocated and neither freed nor handed over

    // Locale and number text.
    std::string ThousandsSeparator = ",";     // in the "ANSI" code page (UTF-8 here)
    bool FailNumberFormat = false;

    // Version and system information.
    platform::OSVERSIONINFOEXA Version{};
    bool HasNativeSystemInfo = true;
    std::uint16_t NativeArchitecture = platform::PROCESSOR_ARCHITECTURE_INTEL;
    std::uint16_t Architecture = platform::PROCESSOR_ARCHITECTURE_INTEL;
    bool HasProductInfo = true;
    std::uint32_t ProductType = 0;
    int ServerR2 = 0;
    bool HasHostOsInfo = false;
    platform::HostOsInfo HostOs{};

    platform::SYSTEMTIME Time{2026, 12, 0, 20, 22, 15, 0, 0};

    std::string ModuleFileName;  // the program's own path; empty: it cannot be told

    std::uint32_t PriorityClass = platform::NORMAL_PRIORITY_CLASS;
    std::vector<std::uint32_t> PriorityChanges;
    bool RefuseHighPriority = false;  // as for a user without the right to raise it
    std::vector<std::pair<const void*, std::size_t>> RenewedPages;  // RenewWholePages, in order
    // The processors the thread may run on; every set RunOnProcessors gave it, in order.
    std::vector<std::uint32_t> AllowedProcessors{0};
    std::vector<std::vector<std::uint32_t>> ProcessorChanges;
    bool ClipboardUnconfirmed = false;  // as the terminal's clipboard, which answers nothing

    // Libraries by file name; the sizes a symbol table gives symbols, by address.
    std::map<std::string, FakeLibrary> Libraries;
    std::map<const void*, std::uint32_t> SymbolSizes;
    std::map<const void*, std::uint32_t> ImageBytes;  // ImageBytesFrom, by address
    int LoadedLibraries = 0;  // loaded and not yet freed
    // How the probes end, in order; with none queued, or Returned, the call is made here
    // and returns, with what it sent as the report. A library's file in LoadsThatEnd ends its probe so.
    std::deque<platform::ProbeOutcome> ProbeAnswers;
    std::vector<std::string> Probes;  // each probe's option and argument
    std::map<std::string, platform::ProbeOutcome> LoadsThatEnd;
    platform::ProbeReport SentReport{};

    bool MemoryConsoleStarted = false;
    // What WriteStandardOutput took, and how it answers.
    std::string StandardOutput;
    platform::OutputResult StandardOutputAnswer = platform::OutputResult::Written;
    // The performance counter: each query moves it by PerformanceStep.
    std::int64_t PerformanceCount = 0, PerformanceStep = 1000, PerformanceFrequency = 1000000000;
};

State& Get();
// A fresh double: new console, no files, no answers queued.
void Reset();
void QueueKey(std::uint16_t virtualKey, bool down = true);
// The console's characters of one row as text (CP437 bytes).
std::string RowText(int row);
std::string Text(int column, int row, int count);

}  // namespace testdouble
