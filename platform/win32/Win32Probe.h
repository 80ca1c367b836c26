// What the tests of the Windows layer read back from Windows beyond the platform
// interface: the console title, the console input queue, file attributes, code pages,
// the priority class and the clipboard's content. Not linked into the program. Names are
// UTF-8; one of MAX_PATH characters or more is given in the "\\?\" form.
#pragma once

#include <cstdint>

namespace win32probe {

// The console title into out (zero-terminated); false when it cannot be read.
bool ConsoleTitle(char* out, int size);
// Queues one key event on the process's console input, as a key press would.
bool QueueConsoleKey(std::uint16_t virtualKey, bool down);
// Events waiting in the console input queue.
std::uint32_t PendingConsoleInput();
// Drops whatever waits in the console input queue.
void FlushConsoleInput();
// Text in the buffer the console shows: count characters from column, row, into out (no
// zero added).
bool ReadShownText(std::int16_t column, std::int16_t row, char* out, int count);
// The cursor position as the console keeps it.
bool CursorPosition(std::int16_t* column, std::int16_t* row);

bool SetReadOnly(const char* name, bool readOnly);
bool SetAttributes(const char* name, std::uint32_t attributes);
// Length of the file in bytes, -1 when there is none.
std::int64_t FileLength(const char* name);
// A second name for an existing file (Windows 2000 and later; false where there is none).
bool MakeHardLink(const char* link, const char* existing);
// The full path of a name into out (zero-terminated); its length, 0 on failure.
int FullPath(const char* name, char* out, int size);
bool MakeFolder(const char* name);
// The system's folder for temporary files, with its closing backslash, into out; its
// length, 0 on failure.
int TemporaryFolder(char* out, int size);
// Deletes a folder and everything in it, read-only files and trees past MAX_PATH too.
bool RemoveFolder(const char* name);
// Entries in a folder; -1 when it cannot be read.
int FileCount(const char* folder);

unsigned AnsiCodePage();
unsigned OemCodePage();
unsigned ConsoleOutputCodePage();

std::uint32_t PriorityClass();
// The calling thread's affinity mask, as SetThreadAffinityMask answers it (and sets it
// back); 0 where it cannot be read.
std::uint32_t ThreadAffinity();
// Where the calling thread runs now (Windows Vista and later; -1 where that cannot be told).
int CurrentProcessor();

// The clipboard's content in the given format into out, terminating zero included;
// returns the number of bytes copied, -1 when the clipboard or the format is not there.
int ClipboardBytes(std::uint32_t format, char* out, int size);
constexpr std::uint32_t TextFormat = 1;  // CF_TEXT

// The clipboard's CF_UNICODETEXT into out, terminating zero included: the units copied,
// -1 when the clipboard or the format is not there.
int ClipboardWideText(wchar_t* out, int size);
constexpr std::uint32_t UnicodeTextFormat = 13;  // CF_UNICODETEXT

// The character of one console cell as the console keeps it (UTF-16), and one written so.
wchar_t ConsoleCharacter(std::int16_t column, std::int16_t row);
bool PutConsoleCharacter(std::int16_t column, std::int16_t row, wchar_t character);

// Standard output taken over by a new file of that name, or by the write end of a pipe
// whose read end is closed at once; the previous handle comes back, for RestoreOutput.
void* OutputToFile(const char* name);
void* OutputToClosedPipe();
void RestoreOutput(void* previous);

std::uint32_t LastError();

// Wine's version text when the program runs under Wine, else null.
const char* WineVersion();

}  // namespace win32probe
