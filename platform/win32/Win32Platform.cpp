// The platform interface on 32-bit Windows: each call goes straight to kernel32, user32 or
// comdlg32 with the caller's arguments. Records whose layout matches the real one are
// handed over as they are; the others are copied field by field.
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// The constants of the interface, taken before <windows.h> defines its macros of the same
// names, so that they can be compared with the real ones below.
namespace win32constants {
// Windows defines these two ids as DWORD casts of -10 and -11. They are kept signed here, and the
// matching assertions cast the real ones back, so both sides of the comparison have one type.
constexpr std::int32_t OurStdInputHandle = platform::STD_INPUT_HANDLE;
constexpr std::int32_t OurStdOutputHandle = platform::STD_OUTPUT_HANDLE;
constexpr auto OurKeyEvent = platform::KEY_EVENT;
constexpr auto OurGenericRead = platform::GENERIC_READ;
constexpr auto OurGenericWrite = platform::GENERIC_WRITE;
constexpr auto OurFileShareRead = platform::FILE_SHARE_READ;
constexpr auto OurCreateNew = platform::CREATE_NEW;
constexpr auto OurCreateAlways = platform::CREATE_ALWAYS;
constexpr auto OurOpenExisting = platform::OPEN_EXISTING;
constexpr auto OurFileAttributeNormal = platform::FILE_ATTRIBUTE_NORMAL;
constexpr auto OurMoveReplaceExisting = platform::MOVEFILE_REPLACE_EXISTING;
constexpr auto OurMoveWriteThrough = platform::MOVEFILE_WRITE_THROUGH;
constexpr auto OurAttributeReadOnly = platform::FILE_ATTRIBUTE_READONLY;
constexpr auto OurAttributeHidden = platform::FILE_ATTRIBUTE_HIDDEN;
constexpr auto OurAttributeDirectory = platform::FILE_ATTRIBUTE_DIRECTORY;
constexpr auto OurAttributeArchive = platform::FILE_ATTRIBUTE_ARCHIVE;
constexpr auto OurAttributeDevice = platform::FILE_ATTRIBUTE_DEVICE;
constexpr auto OurAttributeReparsePoint = platform::FILE_ATTRIBUTE_REPARSE_POINT;
constexpr auto OurInvalidAttributes = platform::INVALID_FILE_ATTRIBUTES;
// The dialog flags are compared as one combined mask. A flag added to this mask has to be added to
// the matching assertion below as well, or the build stops there.
constexpr auto OurOfnOpenFlags =
    platform::OFN_HIDEREADONLY | platform::OFN_FILEMUSTEXIST | platform::OFN_EXPLORER | platform::OFN_LONGNAMES;
constexpr auto OurOfnSaveFlags =
    platform::OFN_OVERWRITEPROMPT | platform::OFN_HIDEREADONLY | platform::OFN_EXPLORER | platform::OFN_LONGNAMES;
constexpr auto OurMbYesNo = platform::MB_YESNO;
constexpr auto OurMbIconQuestion = platform::MB_ICONQUESTION;
constexpr auto OurMbIconInformation = platform::MB_ICONINFORMATION;
constexpr auto OurMbSystemModal = platform::MB_SYSTEMMODAL;
constexpr auto OurIdOk = platform::IDOK;
constexpr auto OurIdYes = platform::IDYES;
constexpr auto OurIdNo = platform::IDNO;
constexpr auto OurCfOemText = platform::CF_OEMTEXT;
constexpr auto OurGmemMoveable = platform::GMEM_MOVEABLE;
constexpr auto OurGmemDdeShare = platform::GMEM_DDESHARE;
constexpr auto OurLocaleUserDefault = platform::LOCALE_USER_DEFAULT;
constexpr auto OurLocaleSThousand = platform::LOCALE_STHOUSAND;
constexpr auto OurArchIntel = platform::PROCESSOR_ARCHITECTURE_INTEL;
constexpr auto OurArchIa64 = platform::PROCESSOR_ARCHITECTURE_IA64;
constexpr auto OurArchAmd64 = platform::PROCESSOR_ARCHITECTURE_AMD64;
constexpr auto OurSmServerR2 = platform::SM_SERVERR2;
constexpr auto OurNormalPriority = platform::NORMAL_PRIORITY_CLASS;
constexpr auto OurHighPriority = platform::HIGH_PRIORITY_CLASS;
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

// The offsets are checked besides the size because two records of equal size could still have
// their fields in another order, and a cast pointer would then swap values silently.
static_assert(SameSize<platform::COORD, ::COORD>);
static_assert(offsetof(platform::COORD, X) == offsetof(::COORD, X));
static_assert(offsetof(platform::COORD, Y) == offsetof(::COORD, Y));

static_assert(SameSize<platform::SMALL_RECT, ::SMALL_RECT>);
static_assert(offsetof(platform::SMALL_RECT, Left) == offsetof(::SMALL_RECT, Left));
static_assert(offsetof(platform::SMALL_RECT, Top) == offsetof(::SMALL_RECT, Top));
static_assert(offsetof(platform::SMALL_RECT, Right) == offsetof(::SMALL_RECT, Right));
static_assert(offsetof(platform::SMALL_RECT, Bottom) == offsetof(::SMALL_RECT, Bottom));

// Whole arrays of this record go to the block read and write calls, so the size is also the
// stride: cell i is expected at i times that size.
static_assert(SameSize<platform::CHAR_INFO, ::CHAR_INFO>);
static_assert(offsetof(platform::CHAR_INFO, Char) == offsetof(::CHAR_INFO, Char));
static_assert(offsetof(platform::CHAR_INFO, Attributes) == offsetof(::CHAR_INFO, Attributes));

static_assert(SameSize<platform::CONSOLE_CURSOR_INFO, ::CONSOLE_CURSOR_INFO>);
static_assert(offsetof(platform::CONSOLE_CURSOR_INFO, dwSize) == offsetof(::CONSOLE_CURSOR_INFO, dwSize));
static_assert(offsetof(platform::CONSOLE_CURSOR_INFO, bVisible) == offsetof(::CONSOLE_CURSOR_INFO, bVisible));

static_assert(SameSize<platform::CONSOLE_SCREEN_BUFFER_INFO, ::CONSOLE_SCREEN_BUFFER_INFO>);
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, dwSize) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, dwSize));
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, dwCursorPosition) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, dwCursorPosition));
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, wAttributes) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, wAttributes));
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, srWindow) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, srWindow));
static_assert(offsetof(platform::CONSOLE_SCREEN_BUFFER_INFO, dwMaximumWindowSize) ==
              offsetof(::CONSOLE_SCREEN_BUFFER_INFO, dwMaximumWindowSize));

static_assert(SameSize<platform::KEY_EVENT_RECORD, ::KEY_EVENT_RECORD>);
static_assert(offsetof(platform::KEY_EVENT_RECORD, bKeyDown) == offsetof(::KEY_EVENT_RECORD, bKeyDown));
static_assert(offsetof(platform::KEY_EVENT_RECORD, wRepeatCount) == offsetof(::KEY_EVENT_RECORD, wRepeatCount));
static_assert(offsetof(platform::KEY_EVENT_RECORD, wVirtualKeyCode) ==
              offsetof(::KEY_EVENT_RECORD, wVirtualKeyCode));
static_assert(offsetof(platform::KEY_EVENT_RECORD, wVirtualScanCode) ==
              offsetof(::KEY_EVENT_RECORD, wVirtualScanCode));
// The real uChar is a union of a wide and a one-byte character that start at the same address, so
// comparing against the union itself covers both. The ANSI input call fills the one-byte member.
static_assert(offsetof(platform::KEY_EVENT_RECORD, UnicodeChar) == offsetof(::KEY_EVENT_RECORD, uChar));
static_assert(offsetof(platform::KEY_EVENT_RECORD, dwControlKeyState) ==
              offsetof(::KEY_EVENT_RECORD, dwControlKeyState));

static_assert(SameSize<platform::INPUT_RECORD, ::INPUT_RECORD>);
static_assert(offsetof(platform::INPUT_RECORD, EventType) == offsetof(::INPUT_RECORD, EventType));
static_assert(offsetof(platform::INPUT_RECORD, Event) == offsetof(::INPUT_RECORD, Event));

static_assert(SameSize<platform::OSVERSIONINFOEXA, ::OSVERSIONINFOEXA>);
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwMajorVersion) == offsetof(::OSVERSIONINFOEXA, dwMajorVersion));
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwMinorVersion) == offsetof(::OSVERSIONINFOEXA, dwMinorVersion));
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwBuildNumber) == offsetof(::OSVERSIONINFOEXA, dwBuildNumber));
static_assert(offsetof(platform::OSVERSIONINFOEXA, dwPlatformId) == offsetof(::OSVERSIONINFOEXA, dwPlatformId));
static_assert(offsetof(platform::OSVERSIONINFOEXA, szCSDVersion) == offsetof(::OSVERSIONINFOEXA, szCSDVersion));
static_assert(offsetof(platform::OSVERSIONINFOEXA, wServicePackMajor) ==
              offsetof(::OSVERSIONINFOEXA, wServicePackMajor));
static_assert(offsetof(platform::OSVERSIONINFOEXA, wServicePackMinor) ==
              offsetof(::OSVERSIONINFOEXA, wServicePackMinor));
static_assert(offsetof(platform::OSVERSIONINFOEXA, wSuiteMask) == offsetof(::OSVERSIONINFOEXA, wSuiteMask));
static_assert(offsetof(platform::OSVERSIONINFOEXA, wProductType) == offsetof(::OSVERSIONINFOEXA, wProductType));

// This record holds two string pointers, so the match also depends on both sides being built with
// the same pointer size.
static_assert(SameSize<platform::NUMBERFMTA, ::NUMBERFMTA>);
static_assert(offsetof(platform::NUMBERFMTA, NumDigits) == offsetof(::NUMBERFMTA, NumDigits));
static_assert(offsetof(platform::NUMBERFMTA, LeadingZero) == offsetof(::NUMBERFMTA, LeadingZero));
static_assert(offsetof(platform::NUMBERFMTA, Grouping) == offsetof(::NUMBERFMTA, Grouping));
static_assert(offsetof(platform::NUMBERFMTA, lpDecimalSep) == offsetof(::NUMBERFMTA, lpDecimalSep));
static_assert(offsetof(platform::NUMBERFMTA, lpThousandSep) == offsetof(::NUMBERFMTA, lpThousandSep));
static_assert(offsetof(platform::NUMBERFMTA, NegativeOrder) == offsetof(::NUMBERFMTA, NegativeOrder));

static_assert(SameSize<platform::SYSTEMTIME, ::SYSTEMTIME>);
static_assert(offsetof(platform::SYSTEMTIME, wYear) == offsetof(::SYSTEMTIME, wYear));
static_assert(offsetof(platform::SYSTEMTIME, wMonth) == offsetof(::SYSTEMTIME, wMonth));
static_assert(offsetof(platform::SYSTEMTIME, wDayOfWeek) == offsetof(::SYSTEMTIME, wDayOfWeek));
static_assert(offsetof(platform::SYSTEMTIME, wDay) == offsetof(::SYSTEMTIME, wDay));
static_assert(offsetof(platform::SYSTEMTIME, wHour) == offsetof(::SYSTEMTIME, wHour));
static_assert(offsetof(platform::SYSTEMTIME, wMinute) == offsetof(::SYSTEMTIME, wMinute));
static_assert(offsetof(platform::SYSTEMTIME, wSecond) == offsetof(::SYSTEMTIME, wSecond));
static_assert(offsetof(platform::SYSTEMTIME, wMilliseconds) == offsetof(::SYSTEMTIME, wMilliseconds));

// The real OPENFILENAMEA has grown since; the 76-byte form is its first fields.
// (OPENFILENAME_SIZE_VERSION_400A is not a constant expression in these headers.)
static_assert(offsetof(::OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76);
// 36 bytes is the size with 4-byte pointers. With 8-byte pointers the record is larger, so a
// 64-bit build stops at this line.
static_assert(sizeof(::SYSTEM_INFO) == 36);

// The constants the logic passes mean what Windows means by them.
using namespace win32constants;
static_assert(OurStdInputHandle == static_cast<std::int32_t>(STD_INPUT_HANDLE));
static_assert(OurStdOutputHandle == static_cast<std::int32_t>(STD_OUTPUT_HANDLE));
static_assert(OurKeyEvent == KEY_EVENT);
static_assert(OurGenericRead == GENERIC_READ && OurGenericWrite == GENERIC_WRITE);
static_assert(OurFileShareRead == FILE_SHARE_READ);
static_assert(OurCreateNew == CREATE_NEW && OurCreateAlways == CREATE_ALWAYS && OurOpenExisting == OPEN_EXISTING);
static_assert(OurFileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(OurMoveReplaceExisting == MOVEFILE_REPLACE_EXISTING && OurMoveWriteThrough == MOVEFILE_WRITE_THROUGH);
static_assert(OurAttributeReadOnly == FILE_ATTRIBUTE_READONLY && OurAttributeHidden == FILE_ATTRIBUTE_HIDDEN &&
              OurAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY && OurAttributeArchive == FILE_ATTRIBUTE_ARCHIVE &&
              OurAttributeDevice == FILE_ATTRIBUTE_DEVICE && OurAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT &&
              OurInvalidAttributes == INVALID_FILE_ATTRIBUTES);
// GetFileInformationByHandle lets Windows fill our record in place, and this size check keeps it
// from writing past the end.
static_assert(SameSize<platform::BY_HANDLE_FILE_INFORMATION, ::BY_HANDLE_FILE_INFORMATION>);
static_assert(offsetof(platform::BY_HANDLE_FILE_INFORMATION, nNumberOfLinks) ==
              offsetof(::BY_HANDLE_FILE_INFORMATION, nNumberOfLinks));
static_assert(OurOfnOpenFlags == (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES));
static_assert(OurOfnSaveFlags == (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES));
static_assert(OurMbYesNo == MB_YESNO && OurMbIconQuestion == MB_ICONQUESTION &&
              OurMbIconInformation == MB_ICONINFORMATION && OurMbSystemModal == MB_SYSTEMMODAL);
static_assert(OurIdOk == IDOK && OurIdYes == IDYES && OurIdNo == IDNO);
static_assert(OurCfOemText == CF_OEMTEXT);
static_assert(OurGmemMoveable == GMEM_MOVEABLE && OurGmemDdeShare == GMEM_DDESHARE);
static_assert(OurLocaleUserDefault == LOCALE_USER_DEFAULT && OurLocaleSThousand == LOCALE_STHOUSAND);
static_assert(OurArchIntel == PROCESSOR_ARCHITECTURE_INTEL && OurArchIa64 == PROCESSOR_ARCHITECTURE_IA64 &&
              OurArchAmd64 == PROCESSOR_ARCHITECTURE_AMD64);
static_assert(OurSmServerR2 == SM_SERVERR2);
static_assert(OurNormalPriority == NORMAL_PRIORITY_CLASS && OurHighPriority == HIGH_PRIORITY_CLASS);
static_assert(OurVkEscape == VK_ESCAPE && OurVkF1 == VK_F1 && OurVkShift == VK_SHIFT);

::COORD Real(platform::COORD c) { return ::COORD{c.X, c.Y}; }

// The count a call reports goes back through our 32-bit cell; the caller may pass none.
void Report(std::uint32_t* cell, DWORD value) {
    // The calls fill a local DWORD first and pass it through here. DWORD is unsigned long, a type
    // distinct from the caller's cell although equally wide, and a local also gives Windows a
    // valid address when the caller passes null. The count is reported after a failed call too.
    if (cell) *cell = static_cast<std::uint32_t>(value);
}

// Functions that older systems lack, looked up by name.
template <typename Function>
Function Kernel32Function(const char* name) {
    // This only looks up a module that is already loaded and takes no reference, so there is
    // nothing to release. kernel32 stays loaded as long as the process lives, which keeps the
    // returned address valid.
    const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
    if (!kernel32) return nullptr;
    // A name the system does not export gives null, and the casts keep it null. Callers must test
    // the result before calling through it.
    const FARPROC address = ::GetProcAddress(kernel32, name);
    // Through the generic function type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

::OPENFILENAMEA RealDialog(const platform::OPENFILENAMEA& ours) {
    ::OPENFILENAMEA dialog{};
    // The caller's size goes over unchanged, since Windows uses it to tell which form of the
    // record it was given. The record was zeroed first, so the fields not copied here, such as the
    // hook and the initial directory, stay null or 0.
    dialog.lStructSize = ours.lStructSize;
    dialog.hwndOwner = static_cast<HWND>(ours.hwndOwner);
    dialog.hInstance = static_cast<HINSTANCE>(ours.hInstance);
    dialog.lpstrFilter = ours.lpstrFilter;
    // RunFileDialog replaces this pointer and the size after it with its own larger buffer before
    // the dialog opens.
    dialog.lpstrFile = ours.lpstrFile;
    dialog.nMaxFile = ours.nMaxFile;
    dialog.lpstrTitle = ours.lpstrTitle;
    dialog.Flags = ours.Flags;
    return dialog;
}

// The extension of the filter's first pattern where that is one "*.ext": the save dialog
// adds it to a name typed without one, as the Linux dialog does. Null otherwise.
const char* FilterExtension(const char* filter) {
    // A filter is a list of zero-terminated strings in pairs, description then pattern, closed by
    // an empty string. An empty first string means there is no pair to look at, and stepping past
    // it could leave the list.
    if (filter == nullptr || *filter == '\0') return nullptr;
    // For "Text\0*.txt\0\0" the description is 4 characters long, so the pattern starts at offset
    // 5 and the function returns a pointer to "txt".
    const char* pattern = filter + std::strlen(filter) + 1;
    // The tests run from left to right and stop at the first mismatch, so a short or empty pattern
    // is never read beyond its terminating zero.
    if (pattern[0] != '*' || pattern[1] != '.' || pattern[2] == '\0') return nullptr;
    // Any of these characters means the pattern is not one plain extension: "*.*" fails on the
    // star, "*.txt;*.doc" on the semicolon and "*.tar.gz" on the dot. The result points into the
    // filter itself, so the filter must outlive its use.
    return std::strpbrk(pattern + 2, "*?[;/ .") == nullptr ? pattern + 2 : nullptr;
}

}  // namespace

namespace platform {

// The program's result becomes the exit code, with a negative one wrapping: -1 turns into
// 4294967295. The process ends inside this call, so the caller's local objects are not destroyed.
[[noreturn]] void RunConsoleProgram(int (*program)()) { ExitProcess(static_cast<std::uint32_t>(program())); }

// Console.

bool AllocConsole() { return !memory::Active() && ::AllocConsole() != 0; }

HANDLE GetStdHandle(std::int32_t nStdHandle) {
    // The console functions ask memory::Active() before they touch Windows. Handles of the two
    // sides do not mix: one fetched from Windows before the memory console became active would
    // afterwards be handed to the memory functions, so fetch handles after the switch.
    if (memory::Active()) return memory::GetStdHandle(nStdHandle);
    // The cast restores the unsigned form Windows expects: -11 becomes 4294967285, which is its id
    // for standard output.
    return ::GetStdHandle(static_cast<DWORD>(nStdHandle));
}

bool SetConsoleTitleA(const char* title) {
    if (memory::Active()) return memory::SetConsoleTitleA(title);
    return ::SetConsoleTitleA(title) != 0;
}

bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) {
    if (memory::Active()) return memory::GetConsoleCursorInfo(output, info);
    // The layout assertions at the top are what permit this cast and the similar ones below. A
    // change to one of our records has to keep them true.
    return ::GetConsoleCursorInfo(output, reinterpret_cast<::CONSOLE_CURSOR_INFO*>(info)) != 0;
}

bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    if (memory::Active()) return memory::SetConsoleCursorInfo(output, info);
    return ::SetConsoleCursorInfo(output, reinterpret_cast<const ::CONSOLE_CURSOR_INFO*>(info)) != 0;
}

bool SetConsoleScreenBufferSize(HANDLE output, COORD size) {
    if (memory::Active()) return memory::SetConsoleScreenBufferSize(output, size);
    // The size travels by value, so there is no pointer to cast; Real builds a Windows COORD from
    // the two fields.
    return ::SetConsoleScreenBufferSize(output, Real(size)) != 0;
}

bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (memory::Active()) return memory::GetConsoleScreenBufferInfo(output, info);
    return ::GetConsoleScreenBufferInfo(output, reinterpret_cast<::CONSOLE_SCREEN_BUFFER_INFO*>(info)) != 0;
}

bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) {
    if (memory::Active()) return memory::SetConsoleWindowInfo(output, absolute, window);
    // With absolute set, the rectangle holds the new corners in buffer coordinates; without it,
    // the values are offsets from the current corners. The right and bottom edges are inclusive,
    // so 80 columns run from 0 to 79.
    return ::SetConsoleWindowInfo(output, absolute ? TRUE : FALSE, reinterpret_cast<const ::SMALL_RECT*>(window)) != 0;
}

bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD imageSize, COORD imageOrigin,
                         SMALL_RECT* region) {
    if (memory::Active()) return memory::WriteConsoleOutputA(output, image, imageSize, imageOrigin, region);
    // The region is read and then overwritten with the rectangle actually written, after clipping
    // to the screen buffer. A caller that reuses its region must set it again before the next
    // call.
    return ::WriteConsoleOutputA(output, reinterpret_cast<const ::CHAR_INFO*>(image), Real(imageSize),
                                 Real(imageOrigin), reinterpret_cast<::SMALL_RECT*>(region)) != 0;
}

bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD imageSize, COORD imageOrigin, SMALL_RECT* region) {
    if (memory::Active()) return memory::ReadConsoleOutputA(output, image, imageSize, imageOrigin, region);
    // As with writing, the region comes back clipped. Image cells outside the clipped part are not
    // filled, so they keep what the caller had in them.
    return ::ReadConsoleOutputA(output, reinterpret_cast<::CHAR_INFO*>(image), Real(imageSize), Real(imageOrigin),
                                reinterpret_cast<::SMALL_RECT*>(region)) != 0;
}

bool FillConsoleOutputCharacterA(HANDLE output, char character, std::uint32_t length, COORD start,
                                 std::uint32_t* written) {
    if (memory::Active()) return memory::FillConsoleOutputCharacterA(output, character, length, start, written);
    DWORD count = 0;
    // The fill runs on over row ends and stops at the end of the buffer. In a buffer 80 columns
    // wide, 160 characters from column 0 of row 5 fill rows 5 and 6. The count may therefore be
    // smaller than the length asked for.
    const bool ok = ::FillConsoleOutputCharacterA(output, character, length, Real(start), &count) != 0;
    Report(written, count);
    return ok;
}

bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t attribute, std::uint32_t length, COORD start,
                                std::uint32_t* written) {
    if (memory::Active()) return memory::FillConsoleOutputAttribute(output, attribute, length, start, written);
    DWORD count = 0;
    // This walks the cells in the same way as the character fill but changes only their colours.
    // Clearing an area fully takes both calls.
    const bool ok = ::FillConsoleOutputAttribute(output, attribute, length, Real(start), &count) != 0;
    Report(written, count);
    return ok;
}

bool SetConsoleCursorPosition(HANDLE output, COORD position) {
    if (memory::Active()) return memory::SetConsoleCursorPosition(output, position);
    // The position is zero-based and counts from the corner of the screen buffer, not of the
    // visible window. One outside the buffer makes the call fail.
    return ::SetConsoleCursorPosition(output, Real(position)) != 0;
}

bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) {
    if (memory::Active()) return memory::SetConsoleTextAttribute(output, attribute);
    // The attribute applies to text written from now on; cells already on the screen keep theirs.
    return ::SetConsoleTextAttribute(output, attribute) != 0;
}

bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) {
    if (memory::Active()) return memory::WriteConsoleA(output, text, count, written);
    DWORD done = 0;
    // The count is in characters, which for the ANSI call means bytes of the text, and no
    // terminating zero is needed.
    const bool ok = ::WriteConsoleA(output, text, count, &done, nullptr) != 0;
    Report(written, done);
    return ok;
}

bool ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, std::uint32_t length, std::uint32_t* read) {
    if (memory::Active()) return memory::ReadConsoleInputA(input, records, length, read);
    DWORD done = 0;
    // This waits until at least one event is there and may then deliver fewer than asked for. Only
    // the first "read" records are filled.
    const bool ok = ::ReadConsoleInputA(input, reinterpret_cast<::INPUT_RECORD*>(records), length, &done) != 0;
    Report(read, done);
    return ok;
}

// The in-memory console of batch mode is nobody's terminal.
bool GetConsoleMode(HANDLE console, std::uint32_t* mode) {
    // Windows writes to a local, so the caller's cell stays untouched unless the whole test
    // succeeds. The call fails for a file or a pipe, which makes it a test for a real terminal,
    // and the memory check comes first so that the handle is not even offered to Windows.
    DWORD value = 0;
    if (memory::Active() || mode == nullptr || ::GetConsoleMode(console, &value) == 0) return false;
    *mode = value;
    return true;
}

// Files.

HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t shareMode, std::uint32_t creation,
                   std::uint32_t attributes) {
    // The first null means default security and a handle that child processes do not inherit; the
    // second means no template file. Failure is INVALID_HANDLE_VALUE, not null, so a null test
    // does not detect it.
    return ::CreateFileA(name, access, shareMode, nullptr, creation, attributes, nullptr);
}

bool ReadFile(HANDLE file, void* buffer, std::uint32_t count, std::uint32_t* read) {
    DWORD done = 0;
    // At the end of a file the call succeeds with a count of 0, so callers need both the result
    // and the count to tell the end from an error.
    const bool ok = ::ReadFile(file, buffer, count, &done, nullptr) != 0;
    Report(read, done);
    return ok;
}

bool WriteFile(HANDLE file, const void* buffer, std::uint32_t count, std::uint32_t* written) {
    // Standard output of the memory console is that console, as a real one's is.
    if (memory::Active() && file == memory::GetStdHandle(OurStdOutputHandle))
        return memory::WriteConsoleA(file, buffer, count, written);
    // Without an overlapped record Windows may require a place for the count, so it gets this
    // local even when the caller wants none.
    DWORD done = 0;
    const bool ok = ::WriteFile(file, buffer, count, &done, nullptr) != 0;
    Report(written, done);
    return ok;
}

// The handle must have been opened for writing. The call returns once Windows has pushed the
// file's buffered data out to the device.
bool FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file) != 0; }

// There is no memory branch here, so this is for handles that Windows gave out, such as those from
// CreateFileA.
bool CloseHandle(HANDLE handle) { return ::CloseHandle(handle) != 0; }

bool MoveFileExA(const char* existing, const char* replacement, std::uint32_t flags) {
    // Without the replace flag the move fails if the target name exists. The flags need no
    // translation because their values were asserted equal above.
    return ::MoveFileExA(existing, replacement, flags) != 0;
}

bool DeleteFileA(const char* name) { return ::DeleteFileA(name) != 0; }

// Failure is a value with all bits set, so it has to be compared with INVALID_FILE_ATTRIBUTES
// before any single bit is tested; otherwise a missing file looks like a directory.
std::uint32_t GetFileAttributesA(const char* name) { return ::GetFileAttributesA(name); }

bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    return ::GetFileInformationByHandle(file, reinterpret_cast<::BY_HANDLE_FILE_INFORMATION*>(info)) != 0;
}

// The file is cut or extended at the handle's current position, so the position must be set before
// this call.
bool SetEndOfFile(HANDLE file) { return ::SetEndOfFile(file) != 0; }

// The systems back to NT 4.0 have no call that reserves room without writing it.
bool ReserveFileSpace(HANDLE, std::uint64_t) { return true; }

// Windows 2000 and later replace a file keeping its attributes and access list; NT 4.0 has
// no such call, so there the new file is moved over the old one.
bool ReplaceFileA(const char* replaced, const char* replacement) {
    // The attributes are read before anything moves, because after the move the name belongs to
    // the new file and the old values are lost.
    const DWORD attributes = ::GetFileAttributesA(replaced);
    // The target must already exist and be a file. This function does not create a new name, so a
    // first save has to go another way.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    using Function = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID);
    // The lookup runs once, on the first call, and its answer is kept, null included.
    static const Function replace = Kernel32Function<Function>("ReplaceFileA");
    bool done = false;
    if (replace != nullptr) {
        // No backup name is given, so a failure halfway can leave the target name empty. In the
        // check that follows, GetLastError has to come before GetFileAttributesA, which would
        // overwrite the code. The repair move omits the replace flag, so it fails rather than
        // overwrite a file that took the name in the meantime.
        done = replace(replaced, replacement, nullptr, 0, nullptr, nullptr) != 0;
        // The old file is gone but the new one did not take its name: it takes it now.
        if (!done && ::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            ::GetFileAttributesA(replaced) == INVALID_FILE_ATTRIBUTES)
            done = ::MoveFileExA(replacement, replaced, MOVEFILE_WRITE_THROUGH) != 0;
    } else {
        // Here the old file is still in place, so the move needs the replace flag. Write-through
        // makes the call return only after the move has reached the disk.
        done = ::MoveFileExA(replacement, replaced, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    // The move keeps the new file's own attributes: the old ones are set again.
    constexpr DWORD Settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;
    // Bits such as directory or compressed cannot be set through SetFileAttributesA, so they are
    // masked out of both sides. Example: the old file had read-only and archive (0x21) and the new
    // one has archive (0x20); they differ, so 0x21 is set. If nothing is wanted,
    // FILE_ATTRIBUTE_NORMAL stands for "no attributes".
    const DWORD wanted = attributes & Settable;
    if (done && (::GetFileAttributesA(replaced) & Settable) != wanted)
        ::SetFileAttributesA(replaced, wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL);
    // The result speaks for the content alone: a failure to restore the attributes does not turn a
    // finished replacement into a failure.
    return done;
}

// File links came with Windows Vista, and with them the call that follows them; on older
// systems every name stands for itself.
bool FollowLinksA(const char* name, char* path, std::uint32_t size) {
    if (name == nullptr || name[0] == '\0' || path == nullptr) return false;
    // The name itself is the answer unless a link is found below, so a file that does not exist
    // yet passes through unchanged.
    const char* final = name;
    char found[MAX_PATH + 8];  // room for the "\\?\" that the call puts in front
    // For a link this gives the attributes of the link, not of its target. The test concerns the
    // last part of the name: a plain file reached through a linked directory keeps the name it was
    // given.
    const DWORD attributes = ::GetFileAttributesA(name);
    using Function = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const Function finalPath = Kernel32Function<Function>("GetFinalPathNameByHandleA");
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        finalPath != nullptr) {
        // Access 0 is enough to ask for the path, and full sharing keeps the open from getting in
        // the way of other users of the file. The backup flag is needed to open a directory, and
        // leaving out the reparse-point flag makes Windows follow the link to its target.
        const HANDLE file = ::CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;  // a link that leads nowhere
        // On success this is the length without the zero; if the buffer is too small it is the
        // size needed. A value not below the buffer size therefore means nothing usable was
        // written.
        const DWORD length = finalPath(file, found, sizeof found, 0);
        ::CloseHandle(file);
        if (length == 0 || length >= sizeof found) return false;
        // Back to the forms the ANSI calls take: "\\?\UNC\server\..." and "\\?\C:\...".
        final = found;
        // The longer prefix must be tested first, since it also begins with the shorter one. In
        // "\\?\UNC\server\share" index 6 is the C; it becomes a backslash, and the text from there
        // on reads "\\server\share".
        if (std::strncmp(found, "\\\\?\\UNC\\", 8) == 0) {
            found[6] = '\\';
            final = found + 6;
        } else if (std::strncmp(found, "\\\\?\\", 4) == 0) {
            // Dropping four characters turns "\\?\C:\a.txt" into "C:\a.txt".
            final = found + 4;
        }
    }
    const std::size_t length = std::strlen(final);
    // The size includes the terminating zero, so a path of 10 characters needs 11. One that does
    // not fit is refused, not cut, and the caller's buffer stays as it was.
    if (length + 1 > size) return false;
    std::memcpy(path, final, length + 1);
    return true;
}

// File dialogs. The chosen name lands in the caller's buffer, which both records share.

// The dialog gets room for a longer name than the caller's buffer holds: a system that
// cuts the name to fit (with the extension it adds) would save under another name. A name
// that does not fit the caller's buffer is refused with a message instead.
bool RunFileDialog(OPENFILENAMEA* dialog, bool save) {
    // This is static to keep 32 KB off the stack. All calls share it, so two dialogs must not run
    // at the same time.
    static char chosen[32768];
    ::OPENFILENAMEA real = RealDialog(*dialog);
    // The caller's preset name is read for at most nMaxFile - 1 characters, so a buffer without a
    // zero is not overrun. With 260 that is 259; with 0 nothing is copied.
    const std::size_t start = dialog->nMaxFile > 0 ? strnlen(dialog->lpstrFile, dialog->nMaxFile - 1) : 0;
    std::memcpy(chosen, dialog->lpstrFile, start);
    // With no preset this leaves an empty string, which the dialog takes as "no initial name".
    chosen[start] = '\0';
    real.lpstrFile = chosen;
    real.nMaxFile = sizeof chosen;
    // The default extension matters only when saving. If FilterExtension answers null, the typed
    // name is left as it is.
    if (save) real.lpstrDefExt = FilterExtension(dialog->lpstrFilter);
    // Windows answers 0 both when the user cancels and when the dialog fails, and the two are not
    // told apart here. The caller's buffer is unchanged on this path.
    if ((save ? ::GetSaveFileNameA(&real) : ::GetOpenFileNameA(&real)) == 0) return false;
    const std::size_t length = std::strlen(chosen);
    // The zero needs room too. With nMaxFile 80, a name of 80 characters needs 81 bytes and is
    // refused, and the message says that at most 79 fit.
    if (dialog->nMaxFile == 0 || length + 1 > dialog->nMaxFile) {
        char text[160];
        std::snprintf(text, sizeof text, "The file name is too long: %u characters, at most %u fit.",
                      static_cast<unsigned>(length), dialog->nMaxFile > 0 ? dialog->nMaxFile - 1 : 0u);
        ::MessageBoxA(static_cast<::HWND>(dialog->hwndOwner), text, "Program Message",
                      MB_SYSTEMMODAL | MB_ICONINFORMATION);
        // Emptying the buffer keeps the caller from mistaking its own preset name for the user's
        // choice.
        if (dialog->nMaxFile > 0) dialog->lpstrFile[0] = '\0';
        return false;
    }
    std::memcpy(dialog->lpstrFile, chosen, length + 1);
    return true;
}

bool GetOpenFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, false); }

bool GetSaveFileNameA(OPENFILENAMEA* dialog) { return RunFileDialog(dialog, true); }

// Message boxes.

std::int32_t MessageBoxA(HWND owner, const char* text, const char* caption, std::uint32_t style) {
    // The answer is the id of the pressed button, or 0 if the box could not be shown. The ids were
    // asserted equal above, so they go back untranslated.
    return ::MessageBoxA(static_cast<::HWND>(owner), text, caption, style);
}

// Clipboard and global memory.

bool OpenClipboard(HWND owner) { return ::OpenClipboard(static_cast<::HWND>(owner)) != 0; }

// This belongs between OpenClipboard and SetClipboardData: it frees the previous contents and
// makes the window that opened the clipboard its owner.
bool EmptyClipboard() { return ::EmptyClipboard() != 0; }

// On success the block belongs to the system, and the caller must no longer write to it or free
// it. On null it is still the caller's and has to be released with GlobalFree.
HANDLE SetClipboardData(std::uint32_t format, HGLOBAL block) { return ::SetClipboardData(format, block); }

// Until this call other programs cannot open the clipboard, so failure paths after OpenClipboard
// need it as well.
bool CloseClipboard() { return ::CloseClipboard() != 0; }

// The system's own clipboard holds what SetClipboardData took.
bool ClipboardTookText() { return true; }

// With GMEM_MOVEABLE the result is a handle and not an address; GlobalLock gives the address to
// write to. Null means the allocation failed.
HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) { return ::GlobalAlloc(flags, bytes); }

void* GlobalLock(HGLOBAL block) { return ::GlobalLock(block); }

bool GlobalUnlock(HGLOBAL block) {
    // Zero is also the answer for "now unlocked"; only the error code tells a failure.
    ::SetLastError(NO_ERROR);
    // Nonzero means the block is still locked by an earlier GlobalLock. That and zero with
    // NO_ERROR both count as success; without the reset above, an old error code could pass for a
    // failure.
    return ::GlobalUnlock(block) != 0 || ::GetLastError() == NO_ERROR;
}

// The answer is the reverse of most calls: null means the block was freed, and the block itself
// comes back on failure.
HGLOBAL GlobalFree(HGLOBAL block) { return ::GlobalFree(block); }

// Locale and number text.

int GetLocaleInfoA(std::uint32_t locale, std::uint32_t type, char* data, int size) {
    // The count returned includes the terminating zero, and 0 means failure. A size of 0 asks for
    // the room needed without writing anything.
    return ::GetLocaleInfoA(locale, type, data, size);
}

// No size is passed, so the destination must hold at least as many bytes as the source with its
// zero.
bool CharToOemA(const char* source, char* destination) { return ::CharToOemA(source, destination) != 0; }

int GetNumberFormatA(std::uint32_t locale, std::uint32_t flags, const char* value, const NUMBERFMTA* format,
                     char* out, int size) {
    // The value must be plain text of digits, with an optional leading minus and one decimal
    // point. When a format record is given, the flags must be 0.
    return ::GetNumberFormatA(locale, flags, value, reinterpret_cast<const ::NUMBERFMTA*>(format), out, size);
}

// Version and system information.

bool GetVersionExA(OSVERSIONINFOEXA* info) {
    // The caller must set the size at the start of the record before the call, since Windows reads
    // it to tell the short form from the extended one. The cast works because the extended record
    // begins with the fields of the short one.
    return ::GetVersionExA(reinterpret_cast<::OSVERSIONINFOA*>(info)) != 0;
}

bool GetNativeSystemInfo(SYSTEM_INFO* info) {
    using Function = void(WINAPI*)(::LPSYSTEM_INFO);
    // In a 32-bit program on 64-bit Windows this call names the real processor architecture, while
    // GetSystemInfo names the emulated 32-bit one. When the system lacks it, the answer is false
    // and the record is untouched.
    const Function function = Kernel32Function<Function>("GetNativeSystemInfo");
    if (!function) return false;
    ::SYSTEM_INFO real{};
    function(&real);
    info->wProcessorArchitecture = real.wProcessorArchitecture;
    return true;
}

bool GetProductInfo(std::uint32_t major, std::uint32_t minor, std::uint32_t spMajor, std::uint32_t spMinor,
                    std::uint32_t* productType) {
    using Function = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    const Function function = Kernel32Function<Function>("GetProductInfo");
    // When the function is missing, the caller's cell is not written. Once the function has been
    // called, the cell is written even if the answer is false.
    if (!function) return false;
    DWORD type = 0;
    const bool ok = function(major, minor, spMajor, spMinor, &type) != 0;
    *productType = static_cast<std::uint32_t>(type);
    return ok;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    ::SYSTEM_INFO real{};
    ::GetSystemInfo(&real);
    info->wProcessorArchitecture = real.wProcessorArchitecture;
}

int GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

bool GetHostOsInfo(HostOsInfo*) { return false; }

// Time.

void GetSystemTime(SYSTEMTIME* time) { ::GetSystemTime(reinterpret_cast<::SYSTEMTIME*>(time)); }

// Process.

std::uint32_t GetModuleFileNameA(HMODULE module, char* fileName, std::uint32_t size) {
    if (fileName == nullptr || size == 0) return 0;
    // A path that does not fit comes back cut to size (without its zero on older systems).
    const DWORD length = ::GetModuleFileNameA(static_cast<::HMODULE>(module), fileName, size);
    // A path that fits has at most size - 1 characters, so a length equal to the size means it was
    // cut: with 260, a length of 259 is whole and 260 is not. The buffer is emptied so that no
    // partial path gets used.
    if (length == 0 || length >= size) {
        fileName[0] = '\0';
        return 0;
    }
    return length;
}

// This is a constant pseudo handle that means "the calling process" wherever it is used; it need
// not be closed.
HANDLE GetCurrentProcess() { return ::GetCurrentProcess(); }

bool SetPriorityClass(HANDLE process, std::uint32_t priorityClass) {
    return ::SetPriorityClass(process, priorityClass) != 0;
}

// Windows lets no user program read the core cycle counters.
bool OpenCoreCycleCounter() { return false; }
std::uint64_t ReadCoreCycleCounter() { return 0; }

// A closed pipe is an error of WriteFile here already.
void StartMemoryConsole() { memory::Start(); }

bool QueryPerformanceCounter(std::int64_t* count) {
    LARGE_INTEGER value{};
    // The count is in ticks and has a meaning only as a difference divided by the frequency:
    // 5,000,000 ticks at 10,000,000 per second are half a second.
    if (count == nullptr || !::QueryPerformanceCounter(&value)) return false;
    *count = value.QuadPart;
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    LARGE_INTEGER value{};
    // The frequency is fixed while the system runs, so a caller may ask once and keep the value.
    if (frequency == nullptr || !::QueryPerformanceFrequency(&value)) return false;
    *frequency = value.QuadPart;
    return true;
}

std::uint32_t OemTextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size) {
    if (length == 0) return 0;
    // Console text is a row at a time: 90 characters, never more than a screen.
    wchar_t wide[4096];
    // The limit is in characters: 4096 pass and 4097 give 0. An OEM byte yields at most one wide
    // character here, so input within the limit also fits the buffer.
    if (length > sizeof wide / sizeof wide[0]) return 0;
    // Windows has no direct conversion from the OEM page to UTF-8, so the text goes through
    // UTF-16. The explicit length means that the input needs no terminating zero and that none is
    // produced.
    const int characters = ::MultiByteToWideChar(CP_OEMCP, 0, text, static_cast<int>(length), wide,
                                                 static_cast<int>(sizeof wide / sizeof wide[0]));
    if (characters <= 0) return 0;
    // One OEM character can take three bytes: a line-drawing character such as U+2500 becomes E2
    // 94 80, so a row of 90 may need 270. Output that does not fit makes the call fail, and the
    // result is 0. The text is not zero-terminated, so the caller must use the returned length.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, characters, out, static_cast<int>(size), nullptr, nullptr);
    return bytes > 0 ? static_cast<std::uint32_t>(bytes) : 0;
}

[[noreturn]] void ExitProcess(std::uint32_t code) {
    ::ExitProcess(code);
    // This tells the compiler that control does not come back from the call above, as [[noreturn]]
    // promises.
    __builtin_unreachable();
}

}  // namespace platform
