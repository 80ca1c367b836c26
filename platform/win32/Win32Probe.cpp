/*
 * Wraps Win32 console, file, clipboard and process calls in functions of plain types, so a caller
 * needs no Windows header. The wide file calls get their UTF-8 names through Wide, or through
 * Extended where a tree may outgrow MAX_PATH, and paths come back through Utf8. OutputToFile and
 * OutputToClosedPipe swap the process's standard output handle until RestoreOutput puts the old
 * one back. Meanwhile ConsoleCharacter and PutConsoleCharacter see the substitute, whereas
 * ReadShownText and CursorPosition open the console's own buffer.
 */
#include "platform/win32/Win32Probe.h"

#include <cstring>
#include <cwchar>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace win32probe {

namespace {
// The screen buffer the console shows, whichever handle standard output is.
HANDLE ActiveBuffer() {
    // A handle opened here belongs to the caller, which closes it after its one query.
    return ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}
}  // namespace

bool ConsoleTitle(char* out, int size) {
    if (size <= 0) return false;
    // Ended first, so that out holds an empty string even when the call below writes nothing.
    out[0] = '\0';
    return ::GetConsoleTitleA(out, static_cast<DWORD>(size)) != 0 || ::GetLastError() == NO_ERROR;
}

bool QueueConsoleKey(std::uint16_t virtualKey, bool down) {
    // Zeroed, so the event carries no character and no control-key state. A full key press takes
    // two calls, one with down true and one with down false.
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    DWORD written = 0;
    return ::WriteConsoleInputA(::GetStdHandle(STD_INPUT_HANDLE), &record, 1, &written) != 0 && written == 1;
}

// Key releases, mouse and window events count as well as key presses. A failed query also gives 0,
// so 0 alone does not prove an empty queue.
std::uint32_t PendingConsoleInput() {
    DWORD count = 0;
    if (!::GetNumberOfConsoleInputEvents(::GetStdHandle(STD_INPUT_HANDLE), &count)) return 0;
    return count;
}

void FlushConsoleInput() { ::FlushConsoleInputBuffer(::GetStdHandle(STD_INPUT_HANDLE)); }

namespace {
bool ReadText(HANDLE output, std::int16_t column, std::int16_t row, char* out, int count) {
    DWORD read = 0;
    // Reading runs on into the next row: in a buffer 80 columns wide, 4 characters from column 78
    // are two of this row and two of the next. Past the end of the buffer fewer come back, and the
    // comparison turns that into false.
    return ::ReadConsoleOutputCharacterA(output, out, static_cast<DWORD>(count), {column, row}, &read) != 0 &&
           read == static_cast<DWORD>(count);
}
}  // namespace

bool ReadShownText(std::int16_t column, std::int16_t row, char* out, int count) {
    const HANDLE active = ActiveBuffer();
    const bool read = ReadText(active, column, row, out, count);
    ::CloseHandle(active);
    return read;
}

// The position counts from the top left of the whole buffer, not of the visible window. Both
// outputs stay untouched on failure.
bool CursorPosition(std::int16_t* column, std::int16_t* row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE active = ActiveBuffer();
    const bool read = ::GetConsoleScreenBufferInfo(active, &info) != 0;
    ::CloseHandle(active);
    if (!read) return false;
    *column = info.dwCursorPosition.X;
    *row = info.dwCursorPosition.Y;
    return true;
}

namespace {
// Names are UTF-8, as the program's; a long one is given in the "\\?\" form by the test.
std::wstring Wide(const char* name) {
    // A source length of -1 makes the call count the terminating zero too: "é.txt" is 6 bytes and
    // gives 6, that is 5 units and the zero. The resize below takes that zero off again, since the
    // string keeps its own.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}
// Wide the other way round, with the same two passes: one to measure, one to convert.
std::string Utf8(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(length - 1));
    return narrow;
}
}  // namespace

bool SetReadOnly(const char* name, bool readOnly) {
    // The call replaces the whole attribute set, so a hidden or archive mark is lost either way.
    // FILE_ATTRIBUTE_NORMAL stands for no attributes at all.
    return ::SetFileAttributesW(Wide(name).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool SetAttributes(const char* name, std::uint32_t attributes) {
    return ::SetFileAttributesW(Wide(name).c_str(), attributes) != 0;
}

// Looked up at run time, so a system without the export gets false here instead of failing to load
// the program. GetModuleHandleA adds no reference, so there is nothing to free.
bool MakeHardLink(const char* link, const char* existing) {
    using Function = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES);
    const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
    const auto function = kernel32 ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
                                         ::GetProcAddress(kernel32, "CreateHardLinkW")))
                                   : nullptr;
    return function != nullptr && function(Wide(link).c_str(), Wide(existing).c_str(), nullptr) != 0;
}

int FullPath(const char* name, char* out, int size) {
    wchar_t full[32768];
    const DWORD length = ::GetFullPathNameW(Wide(name).c_str(), 32768, full, nullptr);
    // On success the length leaves out the zero; when the buffer is too small it is the size
    // needed, so 32768 or more means that full was not filled.
    if (length == 0 || length >= 32768) return 0;
    const std::string text = Utf8(full);
    // Measured in UTF-8 bytes, zero included. A path that does not fit gives 0 and leaves out
    // untouched, never a cut path.
    if (text.size() + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

namespace {
// Calls visit with the full name and the attributes of every entry in the folder; the
// count of entries, or -1.
template <typename Visit>
int ForEachEntry(const std::wstring& base, Visit visit) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((base + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    do {
        // In a do-while, continue jumps to the condition, so the next entry is still fetched. An
        // empty folder thus ends with 0, not -1.
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
        ++count;
        visit(base + L"\\" + found.cFileName, found.dwFileAttributes);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return count;
}

// The "\\?\" form of a name, so that a tree deeper than MAX_PATH can be walked.
std::wstring Extended(const char* name) {
    const std::wstring wide = Wide(name);
    // rfind from position 0 can match only at the start, so this is a prefix test. Such a name is
    // taken as it is.
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    wchar_t full[32768];
    // Windows does not resolve relative parts or forward slashes after "\\?\", so the name must be
    // made absolute before the prefix goes on.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
    if (length == 0 || length >= 32768) return wide;
    const std::wstring absolute(full, length);
    // A network path needs its own form: \\server\share\x loses its first two backslashes and
    // becomes \\?\UNC\server\share\x.
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

bool RemoveTree(const std::wstring& folder) {
    // Attributes are cleared first because DeleteFileW refuses a read-only file. The folder test
    // uses the attributes found by the search, which the clearing does not change.
    ForEachEntry(folder, [](const std::wstring& entry, DWORD attributes) {
        ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A link to a folder goes, not what it leads to.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            ::RemoveDirectoryW(entry.c_str());
        else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            RemoveTree(entry);
        else
            ::DeleteFileW(entry.c_str());
    });
    // Results inside the walk need no check of their own: whatever could not be deleted leaves the
    // folder non-empty, and this call then fails.
    return ::RemoveDirectoryW(folder.c_str()) != 0;
}
}  // namespace

// Makes the last level only: the parent must exist, and a folder already there gives false.
bool MakeFolder(const char* name) { return ::CreateDirectoryW(Extended(name).c_str(), nullptr) != 0; }

bool RemoveFolder(const char* name) { return RemoveTree(Extended(name)); }

int TemporaryFolder(char* out, int size) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return 0;
    const std::string text = Utf8(folder);
    if (text.empty() || text.size() + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// Subfolders count as one entry each and are not entered.
int FileCount(const char* folder) {
    return ForEachEntry(Wide(folder), [](const std::wstring&, DWORD) {});
}

std::int64_t FileLength(const char* name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Wide(name).c_str(), GetFileExInfoStandard, &data)) return -1;
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. A high part of 1
    // and a low part of 5 give 4294967301.
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

unsigned AnsiCodePage() { return ::GetACP(); }
unsigned OemCodePage() { return ::GetOEMCP(); }
unsigned ConsoleOutputCodePage() { return ::GetConsoleOutputCP(); }

std::uint32_t PriorityClass() { return ::GetPriorityClass(::GetCurrentProcess()); }

std::uint32_t ThreadAffinity() {
    // A thread's mask must lie within its process's, so the process mask is one that can be set
    // for the moment.
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0) return 0;
    // SetThreadAffinityMask answers the mask it replaces; the process's is set meanwhile.
    const DWORD_PTR mask = ::SetThreadAffinityMask(::GetCurrentThread(), process);
    // Zero means that the first call failed and changed nothing, so there is nothing to put back.
    if (mask != 0) ::SetThreadAffinityMask(::GetCurrentThread(), mask);
    return static_cast<std::uint32_t>(mask);
}

// The answer can be out of date at once, since the system may move the thread.
int CurrentProcessor() {
    using Query = DWORD(WINAPI*)();
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetCurrentProcessorNumber")));
    return query != nullptr ? static_cast<int>(query()) : -1;
}

int ClipboardBytes(std::uint32_t format, char* out, int size) {
    if (!::OpenClipboard(nullptr)) return -1;
    int copied = -1;
    if (HANDLE data = ::GetClipboardData(format)) {
        if (const void* bytes = ::GlobalLock(data)) {
            const SIZE_T length = ::GlobalSize(data);
            // The block may be larger than its text, or hold no zero, so the search stops at the
            // block's size. "abc" in a block of 16 bytes gives 3, and 4 bytes are wanted; with a
            // size of 2 just "ab" is copied, without a zero.
            const SIZE_T text = ::strnlen(static_cast<const char*>(bytes), length);
            const SIZE_T wanted = text < length ? text + 1 : length;
            copied = static_cast<int>(wanted < static_cast<SIZE_T>(size) ? wanted : static_cast<SIZE_T>(size));
            std::memcpy(out, bytes, static_cast<std::size_t>(copied));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return copied;
}

int ClipboardWideText(wchar_t* out, int size) {
    if (size <= 0 || !::OpenClipboard(nullptr)) return -1;
    int copied = -1;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // Counted in units of two bytes, as size is.
            const SIZE_T room = ::GlobalSize(data) / sizeof(wchar_t);
            SIZE_T length = 0;
            while (length < room && units[length] != L'\0') ++length;
            const SIZE_T wanted = length < room ? length + 1 : length;
            copied = static_cast<int>(wanted < static_cast<SIZE_T>(size) ? wanted : static_cast<SIZE_T>(size));
            std::memcpy(out, units, static_cast<std::size_t>(copied) * sizeof(wchar_t));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return copied;
}

// Both corners of the region are inclusive, so equal corners mean one cell. Zero is returned on
// failure, as when standard output is no screen buffer.
wchar_t ConsoleCharacter(std::int16_t column, std::int16_t row) {
    CHAR_INFO cell{};
    SMALL_RECT region{column, row, column, row};
    if (!::ReadConsoleOutputW(::GetStdHandle(STD_OUTPUT_HANDLE), &cell, COORD{1, 1}, COORD{0, 0}, &region)) return 0;
    return cell.Char.UnicodeChar;
}

bool PutConsoleCharacter(std::int16_t column, std::int16_t row, wchar_t character) {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = character;
    // The write sets the cell's colours along with its character, so the earlier ones are lost.
    cell.Attributes = 0x07;
    SMALL_RECT region{column, row, column, row};
    return ::WriteConsoleOutputW(::GetStdHandle(STD_OUTPUT_HANDLE), &cell, COORD{1, 1}, COORD{0, 0}, &region) != 0;
}

// Only the Win32 handle changes; the C run time's stdout keeps the descriptor it had.
void* OutputToFile(const char* name) {
    const HANDLE file = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    const HANDLE previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file);
    return previous;
}

// With no reader left, a write to this handle fails. The write end stays open until RestoreOutput
// closes it.
void* OutputToClosedPipe() {
    HANDLE reader = nullptr, writer = nullptr;
    if (!::CreatePipe(&reader, &writer, nullptr, 0)) return nullptr;
    ::CloseHandle(reader);
    const HANDLE previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, writer);
    return previous;
}

void RestoreOutput(void* previous) {
    const HANDLE taken = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, previous);
    // The substitute is closed only after it has been replaced, and not when it is the very handle
    // just put back.
    if (taken != previous) ::CloseHandle(taken);
}

// Ask straight after the call in question, since other Windows calls may overwrite the value.
std::uint32_t LastError() { return ::GetLastError(); }

// Wine's ntdll exports this function and that of Windows does not, so the lookup itself is the
// test. The text belongs to the DLL and must not be freed.
const char* WineVersion() {
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (!ntdll) return nullptr;
    using Function = const char*(__cdecl*)();
    const auto function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "wine_get_version")));
    return function ? function() : nullptr;
}

}  // namespace win32probe
