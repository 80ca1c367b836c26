// The one seam between the system's logic and the machine it runs on. Each platform
// folder (posix/, win32/, testdouble/) implements every function here. The calls keep
// the Windows names and arguments: on Windows each is a pass-through to the real call.
#pragma once

#include <array>

#include "platform/Types.h"

namespace platform {

// Runs the program inside whatever the platform needs around it (a terminal front end,
// signal handling) and ends the process with the program's exit code.
[[noreturn]] void RunConsoleProgram(int (*program)());

// Console (kernel32).
bool AllocConsole();
HANDLE GetStdHandle(std::int32_t nStdHandle);
bool SetConsoleTitleA(const char* title);
bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info);
bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info);
bool SetConsoleScreenBufferSize(HANDLE output, COORD size);
bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info);
bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window);
bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region);
bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                        SMALL_RECT* region);
bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written);
bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length,
                                COORD start, std::uint32_t* written);
bool SetConsoleCursorPosition(HANDLE output, COORD position);
bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute);
bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written);
// Blocks until at least one record is queued. False when input cannot be read at all.
bool ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, std::uint32_t length,
                       std::uint32_t* read);
// The output mode of the standard output handle; false where standard output is no
// console (a file or a pipe).
bool GetConsoleMode(HANDLE console, std::uint32_t* mode);

// Files (kernel32). WriteFile also writes to the standard output handle; where that is a
// real console on Windows it takes UTF-8 (a sequence cut between two calls is completed by
// the next) and shows the characters.
HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t shareMode,
                   std::uint32_t creation, std::uint32_t attributes);
// Why CreateFileA could not open name for reading, asked right after it failed and before
// any other call: on Windows the call's own error; elsewhere what the name is now, where a
// named pipe that may be read failed only for having nothing to read in time.
enum class OpenFault : std::uint8_t { Other, Missing, NoRight, InUse, NothingToRead };
OpenFault WhyNotOpened(const char* name);
bool ReadFile(HANDLE file, void* buffer, std::uint32_t count, std::uint32_t* read);
bool WriteFile(HANDLE file, const void* buffer, std::uint32_t count, std::uint32_t* written);
bool FlushFileBuffers(HANDLE file);
bool CloseHandle(HANDLE handle);
bool MoveFileExA(const char* existing, const char* replacement, std::uint32_t flags);
bool DeleteFileA(const char* name);
// Attributes of the name itself: a symbolic link is not followed. INVALID_FILE_ATTRIBUTES
// when there is nothing of that name.
std::uint32_t GetFileAttributesA(const char* name);
bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
// Ends the file at the handle's current position.
bool SetEndOfFile(HANDLE file);
// Makes sure the file system holds room for bytes of the file, without changing what it
// holds or its length. True where it does, or where the file system offers no way to tell.
bool ReserveFileSpace(HANDLE file, std::uint64_t bytes);
// From HoldEndingSignals to ReleaseEndingSignals, what would end the process from outside
// (a signal such as SIGTERM or SIGHUP, Ctrl+C, a closed console window) waits, and then
// takes effect: a file written between them is left whole. Held only for a moment.
void HoldEndingSignals();
void ReleaseEndingSignals();
// The replacement's content under the replaced file's name, which must exist; the file
// keeps the replaced one's attributes and protections (owner, group, permissions, access
// list) where the process may set them. The replacement's name is gone afterwards. The
// Windows call with no backup file and no flags.
bool ReplaceFileA(const char* replaced, const char* replacement);
// The path a name finally stands for once symbolic links are followed, into path: the name
// itself where it is no link; for a link that leads nowhere, where it leads. False for a
// loop of links or a path that does not fit in size bytes.
bool FollowLinksA(const char* name, char* path, std::uint32_t size);

// File dialogs (comdlg32). True when the user chose a file; the name is in lpstrFile.
bool GetOpenFileNameA(OPENFILENAMEA* dialog);
bool GetSaveFileNameA(OPENFILENAMEA* dialog);

// Message boxes (user32): IDOK, IDYES or IDNO.
std::int32_t MessageBoxA(HWND owner, const char* text, const char* caption, std::uint32_t style);

// Clipboard (user32) and global memory (kernel32).
bool OpenClipboard(HWND owner);
bool EmptyClipboard();
HANDLE SetClipboardData(std::uint32_t format, HGLOBAL block);  // null on failure
bool CloseClipboard();
// Whether the text the clipboard last took is known to be there: false where it was only
// sent on, to a terminal's clipboard that answers nothing (the Linux layer's OSC 52).
bool ClipboardTookText();
HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
// True when a lock of the block was released, whether or not others remain (the
// Windows call's own result tells those apart, and a failure only by its error code).
bool GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null when freed

// Locale and number text.
int GetLocaleInfoA(std::uint32_t locale, std::uint32_t type, char* data, int size);
bool CharToOemA(const char* source, char* destination);
int GetNumberFormatA(std::uint32_t locale, std::uint32_t flags, const char* value,
                     const NUMBERFMTA* format, char* out, int size);

// Version and system information.
bool GetVersionExA(OSVERSIONINFOEXA* info);
// These two are looked up by name at run time where the platform may lack them:
// false when the function is not there.
bool GetNativeSystemInfo(SYSTEM_INFO* info);
bool GetProductInfo(std::uint32_t major, std::uint32_t minor, std::uint32_t spMajor,
                    std::uint32_t spMinor, std::uint32_t* productType);
void GetSystemInfo(SYSTEM_INFO* info);
int GetSystemMetrics(int index);
// False on Windows, whose version record says it all.
bool GetHostOsInfo(HostOsInfo* info);

// Time.
void GetSystemTime(SYSTEMTIME* time);

// Process.
// The full path of the program's own file (module null) into fileName, zero-terminated and
// in UTF-8: its length in bytes, or 0 when the path cannot be told or does not fit in size
// bytes.
std::uint32_t GetModuleFileNameA(HMODULE module, char* fileName, std::uint32_t size);
HANDLE GetCurrentProcess();
// The program's arguments, its own name first, in UTF-8 as every name inside the program,
// with their number in count: on Windows from the wide command line (argv has them in the
// ANSI code page, every other character turned into '?'), elsewhere argv as it is. argv
// where they cannot be read otherwise.
char** ProgramArguments(int argc, char** argv, int* count);
bool SetPriorityClass(HANDLE process, std::uint32_t priorityClass);
// New memory under the whole pages within [begin, begin + bytes): the same addresses, other
// physical pages, each byte zero; the bytes of pages only partly inside keep theirs. False
// where the system cannot (Windows: the pages of a program's image are its own).
bool RenewWholePages(void* begin, std::size_t bytes);
// The logical processors the calling thread may run on: their numbers, lowest first, into
// numbers (at most most of them); how many there are, also where more than most; 0 where
// that cannot be told.
std::uint32_t AllowedProcessors(std::uint32_t* numbers, std::uint32_t most);
// From now on the calling thread runs on these processors only; false where refused.
bool RunOnProcessors(const std::uint32_t* numbers, std::uint32_t count);

// Libraries of routines (kernel32; dlopen and dlsym on POSIX). Names are UTF-8.
// LoadLibraryA: null where the file is no library this process can load. What the
// library's start-up code writes to standard output goes nowhere: the bench's output is
// its own.
HMODULE LoadLibraryA(const char* fileName);
// Why the last LoadLibraryA failed: NoLibrary where the file is no library of this
// platform at all; Text the system's words (dlerror; on Windows GetLastError's), empty
// where it gave none.
struct LoadFailure {
    bool NoLibrary;
    const char* Text;
};
LoadFailure LastLoadFailure();
// Null where the library exports no such name.
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
// The size in bytes that the library's symbol table gives the symbol starting at address
// (ELF's st_size); 0 where the format keeps none (a DLL's exports) or none starts there.
std::uint32_t SymbolSize(const void* address);
// The bytes of the library's loaded image from address to its end (on ELF, to the end of
// the segment that holds it); 0 where address lies in none of it.
std::uint32_t ImageBytesFrom(HMODULE module, const void* address);

// A task done once in another process, so that a fault, a hang or an exit in it cannot
// reach this one. On POSIX a fork calls call(context); on Windows the program's own file
// is started again (CreateProcessW) with the hidden option and its argument, and that
// process does the task. A child still running after timeoutMs is ended. The child may
// send its parent a few bytes (SendProbeReport), which land in report; its standard
// output goes nowhere.
enum class ProbeEnd : std::uint8_t { Returned, Crashed, IllegalInstruction, Hung, Exited, NotStarted };
struct ProbeOutcome {
    ProbeEnd End;
    std::uint32_t Detail;  // Crashed, IllegalInstruction: the signal or exception code; Exited: the status
};
constexpr std::uint32_t ProbeReportBytes = 128;
struct ProbeReport {
    std::uint32_t Length;  // 0: the child sent nothing
    std::array<std::uint8_t, ProbeReportBytes> Bytes;
};
ProbeOutcome ProbeInChild(const char* option, const char* argument, void (*call)(const void* context),
                          const void* context, std::uint32_t timeoutMs, ProbeReport* report);
// In the process that a probe started: a fault ends it at once with the fault's own code,
// with no error box or debugger in between, and standard output goes nowhere.
void PrepareProbeChild();
// In that process: bytes for the parent (at most ProbeReportBytes, sent once).
bool SendProbeReport(const void* bytes, std::uint32_t length);
// A fault's name for a message: "SIGSEGV", "STATUS_ACCESS_VIOLATION"; "exit status 3".
const char* ProbeDetailName(const ProbeOutcome& outcome);

// Core clock cycles of the calling thread, where user space may count them (Linux perf
// events): Open answers false where the platform or the machine gives no such counter,
// and Read is valid only after it answered true.
bool OpenCoreCycleCounter();
std::uint64_t ReadCoreCycleCounter();
[[noreturn]] void ExitProcess(std::uint32_t code);

// Batch mode, the pass without a user: from this call on the console calls work on an
// in-memory console (no real console or terminal is needed or touched), and writing to a
// closed pipe ends the process quietly.
void StartMemoryConsole();

// The performance counter (kernel32) and its rate in counts per second: a clock that
// only moves forward, to tell the time-stamp counter's rate.
bool QueryPerformanceCounter(std::int64_t* count);
bool QueryPerformanceFrequency(std::int64_t* frequency);

// What became of the options' output on standard output.
enum class OutputResult { Written, ReaderGone, Failed };

// The options' output (batch mode, --help, --version, --compare): UTF-8 text with "\n"
// line ends onto the process's own standard output, also while the memory console is
// active. A file or a pipe takes the bytes (on Windows with "\r\n" line ends, where a line
// does not end so already), a console
// shows the characters. ReaderGone where the reader went away (a closed pipe); Failed
// otherwise, with why in reason (zero-terminated, at most size bytes).
OutputResult WriteStandardOutput(const char* text, std::size_t length, char* reason, std::size_t size);

// Console text as UTF-8: the logic's console text is code page 437 whatever code page the
// system's console uses (the Windows layer shows it through the same table). The bytes
// written into out, with no terminating zero, or 0 when they do not fit in size.
std::uint32_t OemTextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size);

}  // namespace platform
