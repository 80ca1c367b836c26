// Reading and writing open files and standard output on Windows.
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"
#include "platform/win32/Win32Support.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

using win32::Report;

bool ReadFile(HANDLE file, void* buffer, std::uint32_t count, std::uint32_t* read) {
    DWORD done = 0;
    const bool ok = ::ReadFile(file, buffer, count, &done, nullptr) != 0;
    Report(read, done);
    return ok;
}

bool WriteFile(HANDLE file, const void* buffer, std::uint32_t count, std::uint32_t* written) {
    // Standard output of the memory console is that console, as a real one's is.
    if (memory::Active() && file == memory::GetStdHandle(static_cast<std::int32_t>(STD_OUTPUT_HANDLE)))
        return memory::WriteConsoleA(file, buffer, count, written);
    DWORD done = 0;
    const bool ok = ::WriteFile(file, buffer, count, &done, nullptr) != 0;
    Report(written, done);
    return ok;
}

bool FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file) != 0; }

bool CloseHandle(HANDLE handle) { return win32::CloseHandleOf(handle); }

bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    return ::GetFileInformationByHandle(file, reinterpret_cast<::BY_HANDLE_FILE_INFORMATION*>(info)) != 0;
}

bool SetEndOfFile(HANDLE file) { return ::SetEndOfFile(file) != 0; }

// The systems back to NT 4.0 have no call that reserves room without writing it.
bool ReserveFileSpace(HANDLE, std::uint64_t) { return true; }

}  // namespace platform
