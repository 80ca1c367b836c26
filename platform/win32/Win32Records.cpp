// The records and constants of the platform interface against the real ones of Windows:
// records whose layout matches are handed to the real calls as they are, so a difference
// must stop the build. Nothing here runs.
#include "platform/Platform.h"

#include <cstddef>

// The constants of the interface, taken before <windows.h> defines its macros of the same
// names, so that they can be compared with the real ones below.
namespace win32constants {
// After <windows.h>, platform::KEY_EVENT would expand to platform:: followed by a number and not
// compile, so a constant added to the checks needs its copy here first. These two get a fixed
// signed type, the one the real values are cast to below.
constexpr std::int32_t OurStdInputHandle = platform::STD_INPUT_HANDLE;
constexpr std::int32_t OurStdOutputHandle = platform::STD_OUTPUT_HANDLE;
constexpr auto OurKeyEvent = platform::KEY_EVENT;
// The top bit, 0x80000000, which no signed 32-bit type holds; auto keeps the type the interface
// chose.
constexpr auto OurGenericRead = platform::GENERIC_READ;
constexpr auto OurGenericWrite = platform::GENERIC_WRITE;
constexpr auto OurFileShareRead = platform::FILE_SHARE_READ;
// The creation modes are the numbers 1, 2 and 3, not flags. A mixed-up one would still be a valid
// mode: CREATE_ALWAYS in place of OPEN_EXISTING empties the file.
constexpr auto OurCreateNew = platform::CREATE_NEW;
constexpr auto OurCreateAlways = platform::CREATE_ALWAYS;
constexpr auto OurOpenExisting = platform::OPEN_EXISTING;
constexpr auto OurFileAttributeNormal = platform::FILE_ATTRIBUTE_NORMAL;
constexpr auto OurMoveReplaceExisting = platform::MOVEFILE_REPLACE_EXISTING;
constexpr auto OurMoveWriteThrough = platform::MOVEFILE_WRITE_THROUGH;
// Attributes are single bits that combine: a hidden (0x2) folder (0x10) reads as 0x12.
constexpr auto OurAttributeReadOnly = platform::FILE_ATTRIBUTE_READONLY;
constexpr auto OurAttributeHidden = platform::FILE_ATTRIBUTE_HIDDEN;
constexpr auto OurAttributeDirectory = platform::FILE_ATTRIBUTE_DIRECTORY;
constexpr auto OurAttributeArchive = platform::FILE_ATTRIBUTE_ARCHIVE;
constexpr auto OurAttributeDevice = platform::FILE_ATTRIBUTE_DEVICE;
constexpr auto OurAttributeReparsePoint = platform::FILE_ATTRIBUTE_REPARSE_POINT;
// All 32 bits are set, so it would pass a test for any attribute; it has to be compared as a whole
// before single bits are looked at.
constexpr auto OurInvalidAttributes = platform::INVALID_FILE_ATTRIBUTES;
// The flags are joined here, while our names can still be written: 0x4 + 0x1000 + 0x80000 +
// 0x200000 = 0x281004.
constexpr auto OurOfnOpenFlags =
    platform::OFN_HIDEREADONLY | platform::OFN_FILEMUSTEXIST | platform::OFN_EXPLORER | platform::OFN_LONGNAMES;
// The same way, 0x2 + 0x4 + 0x80000 + 0x200000 = 0x280006.
constexpr auto OurOfnSaveFlags =
    platform::OFN_OVERWRITEPROMPT | platform::OFN_HIDEREADONLY | platform::OFN_EXPLORER | platform::OFN_LONGNAMES;
// Buttons, icon and modality occupy different hex digits, so they can be joined with |: a question
// with Yes and No is 0x4 | 0x20 = 0x24.
constexpr auto OurMbYesNo = platform::MB_YESNO;
constexpr auto OurMbIconQuestion = platform::MB_ICONQUESTION;
constexpr auto OurMbIconInformation = platform::MB_ICONINFORMATION;
constexpr auto OurMbIconError = platform::MB_ICONERROR;
constexpr auto OurMbSystemModal = platform::MB_SYSTEMMODAL;
// The answers are plain numbers, 1, 6 and 7, and not bits: 7 contains the bits of 6, so they must
// be compared with ==.
constexpr auto OurIdOk = platform::IDOK;
constexpr auto OurIdYes = platform::IDYES;
constexpr auto OurIdNo = platform::IDNO;
constexpr auto OurCfOemText = platform::CF_OEMTEXT;
constexpr auto OurGmemMoveable = platform::GMEM_MOVEABLE;
constexpr auto OurGmemDdeShare = platform::GMEM_DDESHARE;
constexpr auto OurLocaleUserDefault = platform::LOCALE_USER_DEFAULT;
constexpr auto OurLocaleSThousand = platform::LOCALE_STHOUSAND;
// Intel is 0, so a zeroed record reads as that architecture; the other two are 6 and 9.
constexpr auto OurArchIntel = platform::PROCESSOR_ARCHITECTURE_INTEL;
constexpr auto OurArchIa64 = platform::PROCESSOR_ARCHITECTURE_IA64;
constexpr auto OurArchAmd64 = platform::PROCESSOR_ARCHITECTURE_AMD64;
constexpr auto OurSmServerR2 = platform::SM_SERVERR2;
constexpr auto OurNormalPriority = platform::NORMAL_PRIORITY_CLASS;
constexpr auto OurHighPriority = platform::HIGH_PRIORITY_CLASS;
// Virtual-key codes name keys, not characters. Escape is 0x1B in both senses, but F1 is 0x70,
// which as a character is "p".
constexpr auto OurVkEscape = platform::VK_ESCAPE;
constexpr auto OurVkF1 = platform::VK_F1;
constexpr auto OurVkShift = platform::VK_SHIFT;
}  // namespace win32constants

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>

namespace {

// Our records where the real calls read or write them in place: same size, same field offsets.
template <typename Ours, typename Theirs>
constexpr bool SameSize = sizeof(Ours) == sizeof(Theirs) && alignof(Ours) <= alignof(Theirs);

// The size alone would not show X and Y exchanged, as both are 16-bit; the offsets, 0 and 2, do.
// SameSize also refuses a record of ours that needs a stricter alignment than the real one.
static_assert(SameSize<platform::COORD, ::COORD>);
static_assert(offsetof(platform::COORD, X) == offsetof(::COORD, X));
static_assert(offsetof(platform::COORD, Y) == offsetof(::COORD, Y));

// Four 16-bit fields at 0, 2, 4 and 6. Any order of them gives 8 bytes, so each one is pinned.
static_assert(SameSize<platform::SMALL_RECT, ::SMALL_RECT>);
static_assert(offsetof(platform::SMALL_RECT, Left) == offsetof(::SMALL_RECT, Left));
static_assert(offsetof(platform::SMALL_RECT, Top) == offsetof(::SMALL_RECT, Top));
static_assert(offsetof(platform::SMALL_RECT, Right) == offsetof(::SMALL_RECT, Right));
static_assert(offsetof(platform::SMALL_RECT, Bottom) == offsetof(::SMALL_RECT, Bottom));

// Cells are passed as arrays, so the size of 4 bytes is also the step from one cell to the next: a
// wrong size would shift each cell after the first.
static_assert(SameSize<platform::CHAR_INFO, ::CHAR_INFO>);
static_assert(offsetof(platform::CHAR_INFO, Char) == offsetof(::CHAR_INFO, Char));
static_assert(offsetof(platform::CHAR_INFO, Attributes) == offsetof(::CHAR_INFO, Attributes));

// Two 4-byte fields, as BOOL is an int and not a one-byte bool.
static_assert(SameSize<platform::CONSOLE_CURSOR_INFO, ::CONSOLE_CURSOR_INFO>);
static_assert(offsetof(platform::CONSOLE_CURSOR_INFO, dwSize) == offsetof(::CONSOLE_CURSOR_INFO, dwSize));
static_assert(offsetof(platform::CONSOLE_CURSOR_INFO, bVisible) == offsetof(::CONSOLE_CURSOR_INFO, bVisible));

// The parts are 16-bit throughout, so there is no padding: 4 + 4 + 2 + 8 + 4 = 22 bytes. It
// contains COORD and SMALL_RECT, and so rests on the checks above.
static_assert(SameSize<platform::CONSOLE_SCREEN_BUFFER_INFO, ::CONSOLE_SCREEN_BUFFER_INFO>);
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, dwSize) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, dwSize));
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, dwCursorPosition) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, dwCursorPosition));
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, wAttributes) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, wAttributes));
// At offset 10, not a multiple of 4; a 32-bit field put in ahead of it would move it.
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, srWindow) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, srWindow));
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, dwMaximumWindowSize) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, dwMaximumWindowSize));

// One 4-byte flag, four 16-bit fields and the 4-byte key state make 16 bytes, without gaps.
static_assert(SameSize<platform::KEY_EVENT_RECORD, ::KEY_EVENT_RECORD>);
static_assert(offsetof(platform::KEY_EVENT_RECORD, bKeyDown) == offsetof(::KEY_EVENT_RECORD, bKeyDown));
static_assert(offsetof(platform::KEY_EVENT_RECORD, wRepeatCount) == offsetof(::KEY_EVENT_RECORD, wRepeatCount));
static_assert(offsetof(platform::KEY_EVENT_RECORD, wVirtualKeyCode) ==
              offsetof(::KEY_EVENT_RECORD, wVirtualKeyCode));
static_assert(offsetof(platform::KEY_EVENT_RECORD, wVirtualScanCode) ==
              offsetof(::KEY_EVENT_RECORD, wVirtualScanCode));
// The names differ on purpose of the check: the real field is a union of a wide and a narrow
// character, and the members of a union start at its own offset, here 10.
static_assert(offsetof(platform::KEY_EVENT_RECORD, UnicodeChar) == offsetof(::KEY_EVENT_RECORD, uChar));
static_assert(offsetof(platform::KEY_EVENT_RECORD, dwControlKeyState) ==
              offsetof(::KEY_EVENT_RECORD, dwControlKeyState));

static_assert(SameSize<platform::INPUT_RECORD, ::INPUT_RECORD>);
static_assert(offsetof(platform::INPUT_RECORD, EventType) == offsetof(::INPUT_RECORD, EventType));
// EventType takes 2 bytes, but the union after it holds 4-byte fields and so starts at 4. The two
// bytes between are padding, and the whole record is 20 bytes.
static_assert(offsetof(platform::INPUT_RECORD, Event) == offsetof(::INPUT_RECORD, Event));

// Windows tells the plain record from the extended one by the size stored in its first field, so
// the total of 156 bytes matters as much as the offsets.
static_assert(SameSize<platform::OSVERSIONINFOEXA, ::OSVERSIONINFOEXA>);
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwMajorVersion) == offsetof(::OSVERSIONINFOEXA, dwMajorVersion));
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwMinorVersion) == offsetof(::OSVERSIONINFOEXA, dwMinorVersion));
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwBuildNumber) == offsetof(::OSVERSIONINFOEXA, dwBuildNumber));
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwPlatformId) == offsetof(::OSVERSIONINFOEXA, dwPlatformId));
// Five 4-byte fields come first, so the text starts at 20; its 128 bytes put the service pack
// numbers at 148 and 150.
static_assert(offsetof(platform::OSVERSIONINFOEXA, szCSDVersion) == offsetof(::OSVERSIONINFOEXA, szCSDVersion));
static_assert(offsetof(platform::OSVERSIONINFOEXA, wServicePackMajor) ==
              offsetof(::OSVERSIONINFOEXA, wServicePackMajor));
static_assert(offsetof(platform::OSVERSIONINFOEXA, wServicePackMinor) ==
              offsetof(::OSVERSIONINFOEXA, wServicePackMinor));
static_assert(offsetof(platform::OSVERSIONINFOEXA, wSuiteMask) == offsetof(::OSVERSIONINFOEXA, wSuiteMask));
// A single byte at 154; the reserved byte after it completes the 156.
static_assert(offsetof(platform::OSVERSIONINFOEXA, wProductType) == offsetof(::OSVERSIONINFOEXA, wProductType));

// The caller fills this one and Windows reads it, so a misplaced field would change how a number
// is formatted or be followed as a pointer.
static_assert(SameSize<platform::NUMBERFMTA, ::NUMBERFMTA>);
static_assert(offsetof(platform::NUMBERFMTA, NumDigits) == offsetof(::NUMBERFMTA, NumDigits));
static_assert(offsetof(platform::NUMBERFMTA, LeadingZero) == offsetof(::NUMBERFMTA, LeadingZero));
static_assert(offsetof(platform::NUMBERFMTA, Grouping) == offsetof(::NUMBERFMTA, Grouping));
// Three 4-byte numbers precede the two text pointers, which with 4-byte pointers lie at 12 and 16
// and leave NegativeOrder at 20.
static_assert(offsetof(platform::NUMBERFMTA, lpDecimalSep) == offsetof(::NUMBERFMTA, lpDecimalSep));
static_assert(offsetof(platform::NUMBERFMTA, lpThousandSep) == offsetof(::NUMBERFMTA, lpThousandSep));
static_assert(offsetof(platform::NUMBERFMTA, NegativeOrder) == offsetof(::NUMBERFMTA, NegativeOrder));

// Eight 16-bit fields, 16 bytes in all; an exchange of two would keep the size, hence a check for
// each.
static_assert(SameSize<platform::SYSTEMTIME, ::SYSTEMTIME>);
static_assert(offsetof(platform::SYSTEMTIME, wYear) == offsetof(::SYSTEMTIME, wYear));
static_assert(offsetof(platform::SYSTEMTIME, wMonth) == offsetof(::SYSTEMTIME, wMonth));
// The day of the week stands between month and day, at offset 4, which is easy to get wrong when
// the record is written out as a date.
static_assert(offsetof(platform::SYSTEMTIME, wDayOfWeek) == offsetof(::SYSTEMTIME, wDayOfWeek));
static_assert(offsetof(platform::SYSTEMTIME, wDay) == offsetof(::SYSTEMTIME, wDay));
static_assert(offsetof(platform::SYSTEMTIME, wHour) == offsetof(::SYSTEMTIME, wHour));
static_assert(offsetof(platform::SYSTEMTIME, wMinute) == offsetof(::SYSTEMTIME, wMinute));
static_assert(offsetof(platform::SYSTEMTIME, wSecond) == offsetof(::SYSTEMTIME, wSecond));
static_assert(offsetof(platform::SYSTEMTIME, wMilliseconds) == offsetof(::SYSTEMTIME, wMilliseconds));

// The real OPENFILENAMEA has grown since; the 76-byte form is its first fields.
// (OPENFILENAME_SIZE_VERSION_400A is not a constant expression in these headers.)
static_assert(offsetof(::OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76);
// It has this size only with 4-byte pointers; with 8-byte ones it is 48. Together with the 76
// above, this makes a 64-bit build stop here.
static_assert(sizeof(::SYSTEM_INFO) == 36);

// The constants the logic passes mean what Windows means by them.
using namespace win32constants;
// The real macro is an unsigned DWORD, 4294967286; the cast makes it -10, so both sides are
// compared as the same signed type.
static_assert(OurStdInputHandle == static_cast<std::int32_t>(STD_INPUT_HANDLE));
static_assert(OurStdOutputHandle == static_cast<std::int32_t>(STD_OUTPUT_HANDLE));
static_assert(OurKeyEvent == KEY_EVENT);
static_assert(OurGenericRead == GENERIC_READ && OurGenericWrite == GENERIC_WRITE);
static_assert(OurFileShareRead == FILE_SHARE_READ);
static_assert(OurCreateNew == CREATE_NEW && OurCreateAlways == CREATE_ALWAYS && OurOpenExisting == OPEN_EXISTING);
static_assert(OurFileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(OurMoveReplaceExisting == MOVEFILE_REPLACE_EXISTING && OurMoveWriteThrough == MOVEFILE_WRITE_THROUGH);
// The real names are macros by now, so each comparison sets the copy taken above against the
// number Windows uses.
static_assert(OurAttributeReadOnly == FILE_ATTRIBUTE_READONLY && OurAttributeHidden == FILE_ATTRIBUTE_HIDDEN &&
              OurAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY && OurAttributeArchive == FILE_ATTRIBUTE_ARCHIVE &&
              OurAttributeDevice == FILE_ATTRIBUTE_DEVICE && OurAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT &&
              OurInvalidAttributes == INVALID_FILE_ATTRIBUTES);
static_assert(SameSize<platform::BY_HANDLE_FILE_INFORMATION, ::BY_HANDLE_FILE_INFORMATION>);
// The attributes, three 8-byte times, the volume number and the two halves of the size come first:
// 4 + 24 + 4 + 8 puts the link count at 40.
static_assert(offsetof(platform::BY_HANDLE_FILE_INFORMATION, nNumberOfLinks) ==
              offsetof(::BY_HANDLE_FILE_INFORMATION, nNumberOfLinks));
// The joined masks are compared as the dialogs receive them, the one for opening here and the one
// for saving below.
static_assert(OurOfnOpenFlags == (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES));
static_assert(OurOfnSaveFlags == (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES));
static_assert(OurMbYesNo == MB_YESNO && OurMbIconQuestion == MB_ICONQUESTION &&
              OurMbIconInformation == MB_ICONINFORMATION && OurMbIconError == MB_ICONERROR &&
              OurMbSystemModal == MB_SYSTEMMODAL);
static_assert(OurIdOk == IDOK && OurIdYes == IDYES && OurIdNo == IDNO);
static_assert(OurCfOemText == CF_OEMTEXT);
// Memory given to the clipboard must be allocated as moveable, so this flag has to be the real
// one.
static_assert(OurGmemMoveable == GMEM_MOVEABLE && OurGmemDdeShare == GMEM_DDESHARE);
// The real locale is put together by a macro rather than written as a number, yet it is still a
// constant the compiler can compare.
static_assert(OurLocaleUserDefault == LOCALE_USER_DEFAULT && OurLocaleSThousand == LOCALE_STHOUSAND);
static_assert(OurArchIntel == PROCESSOR_ARCHITECTURE_INTEL && OurArchIa64 == PROCESSOR_ARCHITECTURE_IA64 &&
              OurArchAmd64 == PROCESSOR_ARCHITECTURE_AMD64);
// An index into the system metrics, where a wrong number would quietly ask about something else.
static_assert(OurSmServerR2 == SM_SERVERR2);
// Each class has a bit of its own, 0x20 and 0x80, and the order of the numbers is not the order of
// the priorities.
static_assert(OurNormalPriority == NORMAL_PRIORITY_CLASS && OurHighPriority == HIGH_PRIORITY_CLASS);
static_assert(OurVkEscape == VK_ESCAPE && OurVkF1 == VK_F1 && OurVkShift == VK_SHIFT);

}  // namespace
