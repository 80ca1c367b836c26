#include "platform/win32/Win32Probe.h"

#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace win32probe {

bool ConsoleTitle(char* out, int size) {
    if (size <= 0) return false;
    out[0] = '\0';
    return ::GetConsoleTitleA(out, static_cast<DWORD>(size)) != 0 || ::GetLastError() == NO_ERROR;
}

bool QueueConsoleKey(std::uint16_t virtualKey, bool down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    DWORD written = 0;
    return ::WriteConsoleInputA(::GetStdHandle(STD_INPUT_HANDLE), &record, 1, &written) != 0 && written == 1;
}

std::uint32_t PendingConsoleInput() {
    DWORD count = 0;
    if (!::GetNumberOfConsoleInputEvents(::GetStdHandle(STD_INPUT_HANDLE), &count)) return 0;
    return count;
}

void FlushConsoleInput() { ::FlushConsoleInputBuffer(::GetStdHandle(STD_INPUT_HANDLE)); }

bool CursorPosition(std::int16_t* column, std::int16_t* row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return false;
    *column = info.dwCursorPosition.X;
    *row = info.dwCursorPosition.Y;
    return true;
}

bool SetReadOnly(const char* name, bool readOnly) {
    return ::SetFileAttributesA(name, readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool SetAttributes(const char* name, std::uint32_t attributes) {
    return ::SetFileAttributesA(name, attributes) != 0;
}

bool MakeHardLink(const char* link, const char* existing) {
    using Function = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
    const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
    const auto function = kernel32 ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
                                         ::GetProcAddress(kernel32, "CreateHardLinkA")))
                                   : nullptr;
    return function != nullptr && function(link, existing, nullptr) != 0;
}

int FullPath(const char* name, char* out, int size) {
    const DWORD length = ::GetFullPathNameA(name, static_cast<DWORD>(size), out, nullptr);
    return length < static_cast<DWORD>(size) ? static_cast<int>(length) : 0;
}

bool MakeFolder(const char* name) { return ::CreateDirectoryA(name, nullptr) != 0; }

namespace {
// Calls visit with the full name of every file in the folder; the count of files, or -1.
template <typename Visit>
int ForEachFile(const char* folder, Visit visit) {
    char pattern[MAX_PATH + 4];
    if (std::strlen(folder) + 3 > sizeof pattern) return -1;
    std::strcpy(pattern, folder);
    std::strcat(pattern, "\\*");
    WIN32_FIND_DATAA found{};
    const HANDLE search = ::FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    do {
        if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
        ++count;
        char name[2 * MAX_PATH];
        if (std::strlen(folder) + std::strlen(found.cFileName) + 2 > sizeof name) continue;
        std::strcpy(name, folder);
        std::strcat(name, "\\");
        std::strcat(name, found.cFileName);
        visit(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return count;
}
}  // namespace

bool RemoveFolder(const char* name) {
    ForEachFile(name, [](const char* file) {
        ::SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(file);
    });
    return ::RemoveDirectoryA(name) != 0;
}

int FileCount(const char* folder) {
    return ForEachFile(folder, [](const char*) {});
}

std::int64_t FileLength(const char* name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

unsigned AnsiCodePage() { return ::GetACP(); }
unsigned OemCodePage() { return ::GetOEMCP(); }
unsigned ConsoleOutputCodePage() { return ::GetConsoleOutputCP(); }

std::uint32_t PriorityClass() { return ::GetPriorityClass(::GetCurrentProcess()); }

int ClipboardBytes(std::uint32_t format, char* out, int size) {
    if (!::OpenClipboard(nullptr)) return -1;
    int copied = -1;
    if (HANDLE data = ::GetClipboardData(format)) {
        if (const void* bytes = ::GlobalLock(data)) {
            const SIZE_T length = ::GlobalSize(data);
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

wchar_t ConsoleCharacter(std::int16_t column, std::int16_t row) {
    CHAR_INFO cell{};
    SMALL_RECT region{column, row, column, row};
    if (!::ReadConsoleOutputW(::GetStdHandle(STD_OUTPUT_HANDLE), &cell, COORD{1, 1}, COORD{0, 0}, &region)) return 0;
    return cell.Char.UnicodeChar;
}

bool PutConsoleCharacter(std::int16_t column, std::int16_t row, wchar_t character) {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = character;
    cell.Attributes = 0x07;
    SMALL_RECT region{column, row, column, row};
    return ::WriteConsoleOutputW(::GetStdHandle(STD_OUTPUT_HANDLE), &cell, COORD{1, 1}, COORD{0, 0}, &region) != 0;
}

void* OutputToFile(const char* name) {
    const HANDLE file = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    const HANDLE previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file);
    return previous;
}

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
    if (taken != previous) ::CloseHandle(taken);
}

std::uint32_t LastError() { return ::GetLastError(); }

const char* WineVersion() {
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (!ntdll) return nullptr;
    using Function = const char*(__cdecl*)();
    const auto function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "wine_get_version")));
    return function ? function() : nullptr;
}

}  // namespace win32probe
