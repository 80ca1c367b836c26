// Small pieces the Windows layer's files share.
#pragma once

#include "platform/Types.h"

#include <cstddef>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform::win32 {

inline ::COORD Real(platform::COORD c) { return ::COORD{c.X, c.Y}; }

// The count a call reports goes back through our 32-bit cell; the caller may pass none.
inline void Report(std::uint32_t* cell, DWORD value) {
    if (cell) *cell = static_cast<std::uint32_t>(value);
}

// Functions that older systems lack, looked up by name.
template <typename Function>
Function Kernel32Function(const char* name) {
    const ::HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
    if (!kernel32) return nullptr;
    const ::FARPROC address = ::GetProcAddress(kernel32, name);
    // Through the generic function type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// Names and text inside the program are UTF-8; the wide calls take UTF-16. Each converts a
// zero-terminated text, terminating zero included, and answers false where the result
// does not fit in size characters or the source is not well-formed.
bool Utf8ToWide(const char* text, wchar_t* out, std::size_t size);
bool WideToUtf8(const wchar_t* text, char* out, std::size_t size);

// The longest path the wide calls take, in UTF-16 units with the zero.
constexpr std::size_t WidePathSize = 32768;

// A file name of the program (UTF-8) as the wide file calls take it: a path too long for the
// plain form is made absolute and given the "\\?\" form, which has no such limit. False
// where the name is no UTF-8 or does not fit.
bool WidePath(const char* name, wchar_t* out, std::size_t size);

// The console of the interactive screen is handed back to the user: their screen buffer
// shown again, their title and input mode back. Once; safe on the control handler's thread.
void HandBackConsole();

// The file that a save makes beside its target (CreateFileA with CREATE_NEW), until it is
// moved, replaced or deleted. RemoveNewFile, for the control handler, closes and deletes it
// and keeps the program's own file calls waiting until the process has ended.
bool CloseHandleOf(HANDLE handle);
void RemoveNewFile();

// Installs the console control handler (once): Ctrl+C, Ctrl+Break, closing the console and
// the end of the session hand the console back and remove a save's new file first.
void HandleConsoleControl();

// The one way out of the process: the console handed back (and, for a control event, a
// save's new file removed), then the process ended with code. Runs no DLL's detach code,
// and once the watchdog runs (started with the console taken) it ends the process within
// a bound of seconds whatever the console host or the program's other threads do.
void StartWayOutWatchdog();
[[noreturn]] void EndProcess(std::uint32_t code, bool removeNewFile);

// The logic's console text is code page 437 whatever the console's own code page: cells
// and text go to the console in UTF-16 through the CP437 table, and come back through it.
// Code 0 stays 0, as the console keeps it.
wchar_t Cp437Wide(unsigned char code);
// The CP437 code of a character read from the console; '?' where it has none.
char Cp437OfWide(wchar_t character);

// Text in the ANSI code page as CP437 (source and destination may be the same buffer);
// characters without a CP437 form become '?'. False where the text is not converted.
bool AnsiToCp437(const char* source, char* destination);

// UTF-8 that arrives in pieces: a sequence cut at the end of one piece is completed by the
// next. A fresh record starts between characters.
struct Utf8Decoder {
    unsigned char Held[4]{};
    std::size_t Count = 0;  // the start of a sequence, waiting for the rest
};
// Decodes length bytes into out, which has room for length + 2 units; every malformed
// part becomes one U+FFFD. Returns the UTF-16 units written.
std::size_t DecodeUtf8(Utf8Decoder& decoder, const char* bytes, std::size_t length, wchar_t* out);

}  // namespace platform::win32
