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
