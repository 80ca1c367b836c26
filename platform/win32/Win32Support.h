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

}  // namespace platform::win32
