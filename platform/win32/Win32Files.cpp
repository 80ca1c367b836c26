// Files by name on Windows: create, move, replace, delete, attributes, links.
#include "platform/Platform.h"
#include "platform/win32/Win32Support.h"

#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

// Files.

HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t shareMode, std::uint32_t creation,
                   std::uint32_t attributes) {
    return ::CreateFileA(name, access, shareMode, nullptr, creation, attributes, nullptr);
}

bool MoveFileExA(const char* existing, const char* replacement, std::uint32_t flags) {
    return ::MoveFileExA(existing, replacement, flags) != 0;
}

bool DeleteFileA(const char* name) { return ::DeleteFileA(name) != 0; }

std::uint32_t GetFileAttributesA(const char* name) { return ::GetFileAttributesA(name); }

// Windows 2000 and later replace a file keeping its attributes and access list; NT 4.0 has
// no such call, so there the new file is moved over the old one.
bool ReplaceFileA(const char* replaced, const char* replacement) {
    const DWORD attributes = ::GetFileAttributesA(replaced);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    using Function = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID);
    static const Function replace = win32::Kernel32Function<Function>("ReplaceFileA");
    bool done = false;
    if (replace != nullptr) {
        done = replace(replaced, replacement, nullptr, 0, nullptr, nullptr) != 0;
        // The old file is gone but the new one did not take its name: it takes it now.
        if (!done && ::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            ::GetFileAttributesA(replaced) == INVALID_FILE_ATTRIBUTES)
            done = ::MoveFileExA(replacement, replaced, MOVEFILE_WRITE_THROUGH) != 0;
    } else {
        done = ::MoveFileExA(replacement, replaced, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    // The move keeps the new file's own attributes: the old ones are set again.
    constexpr DWORD Settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;
    const DWORD wanted = attributes & Settable;
    if (done && (::GetFileAttributesA(replaced) & Settable) != wanted)
        ::SetFileAttributesA(replaced, wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL);
    return done;
}

// File links came with Windows Vista, and with them the call that follows them; on older
// systems every name stands for itself.
bool FollowLinksA(const char* name, char* path, std::uint32_t size) {
    if (name == nullptr || name[0] == '\0' || path == nullptr) return false;
    const char* final = name;
    char found[MAX_PATH + 8];  // room for the "\\?\" that the call puts in front
    const DWORD attributes = ::GetFileAttributesA(name);
    using Function = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const Function finalPath = win32::Kernel32Function<Function>("GetFinalPathNameByHandleA");
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        finalPath != nullptr) {
        const HANDLE file = ::CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;  // a link that leads nowhere
        const DWORD length = finalPath(file, found, sizeof found, 0);
        ::CloseHandle(file);
        if (length == 0 || length >= sizeof found) return false;
        // Back to the forms the ANSI calls take: "\\?\UNC\server\..." and "\\?\C:\...".
        final = found;
        if (std::strncmp(found, "\\\\?\\UNC\\", 8) == 0) {
            found[6] = '\\';
            final = found + 6;
        } else if (std::strncmp(found, "\\\\?\\", 4) == 0) {
            final = found + 4;
        }
    }
    const std::size_t length = std::strlen(final);
    if (length + 1 > size) return false;
    std::memcpy(path, final, length + 1);
    return true;
}

}  // namespace platform
