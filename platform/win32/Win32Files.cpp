// Files by name on Windows: create, move, replace, delete, attributes, links. Names are
// UTF-8 inside the program and go to the wide calls, so no character is lost to the ANSI
// code page.
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#include <cstring>
#include <cwchar>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

namespace win32 {

namespace {

// From this length on a name takes the long form: below MAX_PATH, as a folder's name must
// leave room for an 8.3 name inside it.
constexpr std::size_t LongPathFrom = MAX_PATH - 12;

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

bool Append(wchar_t* out, std::size_t size, std::size_t* used, const wchar_t* text) {
    const std::size_t length = std::wcslen(text);
    if (*used + length + 1 > size) return false;
    std::wmemcpy(out + *used, text, length + 1);
    *used += length;
    return true;
}

// The file the last CREATE_NEW made, while it exists under that name. The lock needs no
// setting up, as the control handler may take it at any time.
struct NewFile {
    wchar_t Path[WidePathSize];
    ::HANDLE Handle;
    bool Present;
    bool Open;
};
NewFile Made{};
volatile LONG MadeBusy = 0;

void LockMade() {
    while (::InterlockedExchange(&MadeBusy, 1) != 0) ::Sleep(1);
}
void UnlockMade() { ::InterlockedExchange(&MadeBusy, 0); }

// Called with the lock held, once the name no longer stands for the new file.
void ForgetMade(const wchar_t* path) {
    if (Made.Present && std::wcscmp(Made.Path, path) == 0) Made.Present = false;
}

// The file calls run on the program's one thread; two names at most go into one call.
wchar_t FirstName[WidePathSize];
wchar_t SecondName[WidePathSize];

}  // namespace

bool WidePath(const char* name, wchar_t* out, std::size_t size) {
    if (!Utf8ToWide(name, out, size)) return false;
    if (std::wcslen(out) < LongPathFrom || StartsWith(out, L"\\\\?\\")) return true;
    // The long form is taken as it stands: made absolute first, with "." and ".." resolved
    // and '/' turned into '\\'.
    static wchar_t full[WidePathSize];
    const DWORD length = ::GetFullPathNameW(out, WidePathSize, full, nullptr);
    if (length == 0 || length >= WidePathSize) return false;
    std::size_t used = 0;
    out[0] = L'\0';
    if (StartsWith(full, L"\\\\.\\")) return Append(out, size, &used, full);  // a device
    if (StartsWith(full, L"\\\\"))
        return Append(out, size, &used, L"\\\\?\\UNC\\") && Append(out, size, &used, full + 2);
    return Append(out, size, &used, L"\\\\?\\") && Append(out, size, &used, full);
}

bool CloseHandleOf(HANDLE handle) {
    LockMade();
    if (Made.Present && Made.Open && Made.Handle == handle) Made.Open = false;
    const bool closed = ::CloseHandle(handle) != 0;
    UnlockMade();
    return closed;
}

void RemoveNewFile() {
    LockMade();  // never given back: the process ends
    if (!Made.Present) return;
    if (Made.Open) ::CloseHandle(Made.Handle);
    // A write of the program's thread may still hold the file for a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::DeleteFileW(Made.Path) || ::GetLastError() != ERROR_SHARING_VIOLATION) return;
        ::Sleep(10);
    }
}

}  // namespace win32

using win32::FirstName;
using win32::SecondName;
using win32::WidePath;
using win32::WidePathSize;

// Files.

HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t shareMode, std::uint32_t creation,
                   std::uint32_t attributes) {
    if (!WidePath(name, FirstName, WidePathSize)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (creation != CREATE_NEW)
        return ::CreateFileW(FirstName, access, shareMode, nullptr, creation, attributes, nullptr);
    win32::LockMade();
    const ::HANDLE file = ::CreateFileW(FirstName, access, shareMode, nullptr, creation, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        std::wmemcpy(win32::Made.Path, FirstName, std::wcslen(FirstName) + 1);
        win32::Made.Handle = file;
        win32::Made.Present = true;
        win32::Made.Open = true;
    }
    const DWORD error = ::GetLastError();
    win32::UnlockMade();
    ::SetLastError(error);
    return file;
}

OpenFault WhyNotOpened(const char*) {
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return OpenFault::Missing;
    case ERROR_ACCESS_DENIED: return OpenFault::NoRight;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return OpenFault::InUse;
    default: return OpenFault::Other;
    }
}

bool MoveFileExA(const char* existing, const char* replacement, std::uint32_t flags) {
    if (!WidePath(existing, FirstName, WidePathSize) || !WidePath(replacement, SecondName, WidePathSize)) return false;
    win32::LockMade();
    const bool moved = ::MoveFileExW(FirstName, SecondName, flags) != 0;
    if (moved) win32::ForgetMade(FirstName);
    win32::UnlockMade();
    return moved;
}

bool DeleteFileA(const char* name) {
    if (!WidePath(name, FirstName, WidePathSize)) return false;
    win32::LockMade();
    const bool deleted = ::DeleteFileW(FirstName) != 0;
    if (deleted) win32::ForgetMade(FirstName);
    win32::UnlockMade();
    return deleted;
}

std::uint32_t GetFileAttributesA(const char* name) {
    if (!WidePath(name, FirstName, WidePathSize)) return INVALID_FILE_ATTRIBUTES;
    return ::GetFileAttributesW(FirstName);
}

// Windows 2000 and later replace a file keeping its attributes and access list; NT 4.0 has
// no such call, so there the new file is moved over the old one.
bool ReplaceFileA(const char* replaced, const char* replacement) {
    if (!WidePath(replaced, FirstName, WidePathSize) || !WidePath(replacement, SecondName, WidePathSize)) return false;
    const DWORD attributes = ::GetFileAttributesW(FirstName);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    using Function = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID);
    static const Function replace = win32::Kernel32Function<Function>("ReplaceFileW");
    bool done = false;
    win32::LockMade();
    if (replace != nullptr) {
        done = replace(FirstName, SecondName, nullptr, 0, nullptr, nullptr) != 0;
        // The old file is gone but the new one did not take its name: it takes it now.
        if (!done && ::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            ::GetFileAttributesW(FirstName) == INVALID_FILE_ATTRIBUTES)
            done = ::MoveFileExW(SecondName, FirstName, MOVEFILE_WRITE_THROUGH) != 0;
    } else {
        done = ::MoveFileExW(SecondName, FirstName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (done) win32::ForgetMade(SecondName);
    win32::UnlockMade();
    // The move keeps the new file's own attributes: the old ones are set again.
    constexpr DWORD Settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;
    const DWORD wanted = attributes & Settable;
    if (done && (::GetFileAttributesW(FirstName) & Settable) != wanted)
        ::SetFileAttributesW(FirstName, wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL);
    return done;
}

// File links came with Windows Vista, and with them the call that follows them; on older
// systems every name stands for itself.
bool FollowLinksA(const char* name, char* path, std::uint32_t size) {
    if (name == nullptr || name[0] == '\0' || path == nullptr || size == 0) return false;
    if (!WidePath(name, FirstName, WidePathSize)) return false;
    const DWORD attributes = ::GetFileAttributesW(FirstName);
    using Function = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    static const Function finalPath = win32::Kernel32Function<Function>("GetFinalPathNameByHandleW");
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
        finalPath == nullptr) {
        const std::size_t length = std::strlen(name);
        if (length + 1 > size) return false;
        std::memcpy(path, name, length + 1);
        return true;
    }
    const ::HANDLE file = ::CreateFileW(FirstName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;  // a link that leads nowhere
    const DWORD length = finalPath(file, SecondName, WidePathSize, 0);
    ::CloseHandle(file);
    if (length == 0 || length >= WidePathSize) return false;
    // Back to the plain forms, "\\server\..." and "C:\...": the file calls give a long one
    // its "\\?\" again.
    wchar_t* final = SecondName;
    if (std::wcsncmp(SecondName, L"\\\\?\\UNC\\", 8) == 0) {
        SecondName[6] = L'\\';
        final = SecondName + 6;
    } else if (std::wcsncmp(SecondName, L"\\\\?\\", 4) == 0) {
        final = SecondName + 4;
    }
    return win32::WideToUtf8(final, path, size);
}

}  // namespace platform
