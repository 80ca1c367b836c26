// Records and constants of the platform interface. They keep the Windows names and
// field layouts so that the Win32 layer can hand them straight to the real calls;
// the other layers give them the same meaning.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using HANDLE = void*;
using HWND = void*;
using HGLOBAL = void*;
using HMODULE = void*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr std::int32_t STD_INPUT_HANDLE = -10;
constexpr std::int32_t STD_OUTPUT_HANDLE = -11;

// Output modes of a console (GetConsoleMode).
constexpr std::uint32_t ENABLE_PROCESSED_OUTPUT = 0x0001;
constexpr std::uint32_t ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;  // takes ANSI escape sequences

struct COORD {
    std::int16_t X;
    std::int16_t Y;
};

struct SMALL_RECT {
    std::int16_t Left;
    std::int16_t Top;
    std::int16_t Right;
    std::int16_t Bottom;
};

struct CHAR_INFO {
    std::uint16_t Char;        // low byte: the CP437 character
    std::uint16_t Attributes;  // low byte: the TextAttribute
};
static_assert(sizeof(CHAR_INFO) == 4);

struct CONSOLE_CURSOR_INFO {
    std::uint32_t dwSize;  // height in percent of a cell
    std::int32_t bVisible;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    std::uint16_t wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};
static_assert(sizeof(CONSOLE_SCREEN_BUFFER_INFO) == 22);

constexpr std::uint16_t KEY_EVENT = 0x0001;
constexpr std::uint16_t MOUSE_EVENT = 0x0002;
constexpr std::uint16_t WINDOW_BUFFER_SIZE_EVENT = 0x0004;
constexpr std::uint16_t MENU_EVENT = 0x0008;
constexpr std::uint16_t FOCUS_EVENT = 0x0010;

struct KEY_EVENT_RECORD {
    std::int32_t bKeyDown;
    std::uint16_t wRepeatCount;
    std::uint16_t wVirtualKeyCode;
    std::uint16_t wVirtualScanCode;
    char16_t UnicodeChar;
    std::uint32_t dwControlKeyState;
};

struct INPUT_RECORD {
    std::uint16_t EventType;
    union {
        KEY_EVENT_RECORD KeyEvent;
        std::uint8_t Raw[16];  // mouse, buffer-size, menu and focus events: never looked at
    } Event;
};
static_assert(sizeof(INPUT_RECORD) == 20);

// Virtual-key codes the system and its front ends use.
constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_SPACE = 0x20;
constexpr std::uint16_t VK_PRIOR = 0x21;
constexpr std::uint16_t VK_NEXT = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_NUMPAD0 = 0x60;
constexpr std::uint16_t VK_F1 = 0x70;

// Files.
constexpr std::uint32_t GENERIC_READ = 0x80000000u;
constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
constexpr std::uint32_t FILE_SHARE_READ = 0x1;
constexpr std::uint32_t CREATE_NEW = 1;
constexpr std::uint32_t CREATE_ALWAYS = 2;
constexpr std::uint32_t OPEN_EXISTING = 3;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr std::uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr std::uint32_t MOVEFILE_WRITE_THROUGH = 0x8;
constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr std::uint32_t FILE_ATTRIBUTE_DEVICE = 0x40;
constexpr std::uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;  // a symbolic link among others
constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

struct FILETIME {
    std::uint32_t dwLowDateTime;  // 100-nanosecond steps since 1601-01-01 UTC
    std::uint32_t dwHighDateTime;
};

struct BY_HANDLE_FILE_INFORMATION {
    std::uint32_t dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    std::uint32_t dwVolumeSerialNumber;
    std::uint32_t nFileSizeHigh;
    std::uint32_t nFileSizeLow;
    std::uint32_t nNumberOfLinks;  // names the file has in its file system
    std::uint32_t nFileIndexHigh;
    std::uint32_t nFileIndexLow;
};
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);

// File dialogs: the fields of the 76-byte OPENFILENAMEA that the system fills.
// The Win32 layer copies them into the real record.
constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr std::uint32_t OFN_EXPLORER = 0x80000;
constexpr std::uint32_t OFN_LONGNAMES = 0x200000;

struct OPENFILENAMEA {
    std::uint32_t lStructSize;
    HWND hwndOwner;
    void* hInstance;
    const char* lpstrFilter;
    char* lpstrFile;
    std::uint32_t nMaxFile;
    const char* lpstrTitle;
    std::uint32_t Flags;
};

// Message boxes.
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr std::uint32_t MB_ICONERROR = 0x10;
constexpr std::uint32_t MB_ICONQUESTION = 0x20;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr std::int32_t IDOK = 1;
constexpr std::int32_t IDYES = 6;
constexpr std::int32_t IDNO = 7;

// Clipboard and global memory.
constexpr std::uint32_t CF_OEMTEXT = 7;
constexpr std::uint32_t GMEM_MOVEABLE = 0x2;
constexpr std::uint32_t GMEM_DDESHARE = 0x2000;

// Locale and number text.
constexpr std::uint32_t LOCALE_USER_DEFAULT = 0x400;
constexpr std::uint32_t LOCALE_STHOUSAND = 0xF;

struct NUMBERFMTA {
    std::uint32_t NumDigits;
    std::uint32_t LeadingZero;
    std::uint32_t Grouping;
    char* lpDecimalSep;
    char* lpThousandSep;
    std::uint32_t NegativeOrder;
};

// Version and system information.
struct OSVERSIONINFOEXA {
    std::uint32_t dwOSVersionInfoSize;
    std::uint32_t dwMajorVersion;
    std::uint32_t dwMinorVersion;
    std::uint32_t dwBuildNumber;
    std::uint32_t dwPlatformId;
    char szCSDVersion[128];
    std::uint16_t wServicePackMajor;
    std::uint16_t wServicePackMinor;
    std::uint16_t wSuiteMask;
    std::uint8_t wProductType;
    std::uint8_t wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

constexpr std::uint16_t PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr std::uint16_t PROCESSOR_ARCHITECTURE_IA64 = 6;
constexpr std::uint16_t PROCESSOR_ARCHITECTURE_AMD64 = 9;

// Only the architecture is read; the Win32 layer fills it from the real 36-byte record.
struct SYSTEM_INFO {
    std::uint16_t wProcessorArchitecture;
};

constexpr int SM_SERVERR2 = 89;

// What a host that is not Windows tells about itself (the Win32 layer has none).
struct HostOsInfo {
    char OsRelease[4096];          // the text of /etc/os-release, zero-terminated
    std::uint32_t OsReleaseLength;  // 0: no such file
    char KernelName[65];
    char KernelRelease[65];
    std::uint32_t PointerBits;      // 64 or 32, by the machine
};

// Time.
struct SYSTEMTIME {
    std::uint16_t wYear;
    std::uint16_t wMonth;
    std::uint16_t wDayOfWeek;
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};

// Process.
constexpr std::uint32_t NORMAL_PRIORITY_CLASS = 0x20;
constexpr std::uint32_t HIGH_PRIORITY_CLASS = 0x80;

}  // namespace platform
