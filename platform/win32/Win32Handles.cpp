// Reading and writing open files and standard output on Windows.
#include "platform/Platform.h"
#include "platform/virtual/MemoryConsole.h"
#include "platform/win32/Win32Support.h"

#include <cstdio>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

using win32::Report;

namespace {

// A console shows characters, not bytes: the program's UTF-8 goes to it as UTF-16, so that
// the console's code page does not matter. A sequence cut between two writes waits for
// the rest in the decoder of that console.
::HANDLE DecodedConsole = nullptr;
win32::Utf8Decoder Decoder;

bool WriteToConsole(::HANDLE console, const char* bytes, std::uint32_t count) {
    if (console != DecodedConsole) {
        DecodedConsole = console;
        Decoder = {};
    }
    constexpr std::uint32_t Piece = 1024;
    wchar_t wide[Piece + 2];
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t length = count - done < Piece ? count - done : Piece;
        const std::size_t units = win32::DecodeUtf8(Decoder, bytes + done, length, wide);
        for (std::size_t at = 0; at < units;) {
            DWORD taken = 0;
            if (::WriteConsoleW(console, wide + at, static_cast<DWORD>(units - at), &taken, nullptr) == 0 ||
                taken == 0)
                return false;
            at += taken;
        }
        done += length;
    }
    return true;
}

bool IsConsole(::HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// Bytes for a file or a pipe, characters for a console; the count taken into done.
bool WriteBytes(::HANDLE file, const char* bytes, std::uint32_t count, DWORD* done) {
    *done = 0;
    if (IsConsole(file)) {
        if (!WriteToConsole(file, bytes, count)) return false;
        *done = count;
        return true;
    }
    return ::WriteFile(file, bytes, count, done, nullptr) != 0;
}

}  // namespace

bool ReadFile(HANDLE file, void* buffer, std::uint32_t count, std::uint32_t* read) {
    DWORD done = 0;
    const bool ok = ::ReadFile(file, buffer, count, &done, nullptr) != 0;
    Report(read, done);
    return ok;
}

bool WriteFile(HANDLE file, const void* buffer, std::uint32_t count, std::uint32_t* written) {
    // Standard output of the memory console is that console, as a real one's is.
    if (memory::Active() && file == memory::Calls().GetStdHandle(static_cast<std::int32_t>(STD_OUTPUT_HANDLE)))
        return memory::Calls().WriteConsoleA(file, buffer, count, written);
    DWORD done = 0;
    const bool ok = WriteBytes(file, static_cast<const char*>(buffer), count, &done);
    Report(written, done);
    return ok;
}

OutputResult WriteStandardOutput(const char* text, std::size_t length, char* reason, std::size_t size) {
    // The real one: the memory console's is only the pass's.
    const ::HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD error = ERROR_INVALID_HANDLE;
    bool ok = output != nullptr && output != INVALID_HANDLE_VALUE;
    // Windows' line end, as the C runtime's text mode gave it; a text whose lines end in
    // CR LF already (CSV's own line end) keeps them as they are.
    char piece[4096];
    std::size_t used = 0;
    for (std::size_t i = 0; ok && i <= length; ++i) {
        if (i < length) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) piece[used++] = '\r';
            piece[used++] = text[i];
        }
        if (used + 2 > sizeof piece || (i == length && used > 0)) {
            for (std::size_t at = 0; ok && at < used;) {
                DWORD done = 0;
                ok = WriteBytes(output, piece + at, static_cast<std::uint32_t>(used - at), &done) && done > 0;
                if (!ok) error = ::GetLastError();
                at += done;
            }
            used = 0;
        }
    }
    if (ok) return OutputResult::Written;
    // The reader closed its end: Windows answers ERROR_NO_DATA or ERROR_BROKEN_PIPE, Wine
    // ERROR_PIPE_NOT_CONNECTED.
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
        return OutputResult::ReaderGone;
    if (reason != nullptr && size > 0) {
        const DWORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
        const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
        DWORD n = ::FormatMessageA(flags, nullptr, error, english, reason, static_cast<DWORD>(size), nullptr);
        while (n > 0 && (reason[n - 1] == '\n' || reason[n - 1] == '\r' || reason[n - 1] == ' ' || reason[n - 1] == '.'))
            reason[--n] = '\0';
        if (n == 0) std::snprintf(reason, size, "error %lu", static_cast<unsigned long>(error));
    }
    return OutputResult::Failed;
}

bool FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file) != 0; }

bool CloseHandle(HANDLE handle) { return win32::CloseHandleOf(handle); }

// A handle to something other than a file on a disk (a device such as NUL or CON, which
// any folder's "NUL.pop" names, or a pipe) is told as a device, as the Linux layer tells it.
bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    ::SetLastError(NO_ERROR);
    const DWORD type = ::GetFileType(file);
    const bool known = type != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
    if (info != nullptr && known && type != FILE_TYPE_DISK) {
        *info = {};
        info->dwFileAttributes = FILE_ATTRIBUTE_DEVICE;
        info->nNumberOfLinks = 1;
        return true;
    }
    return ::GetFileInformationByHandle(file, reinterpret_cast<::BY_HANDLE_FILE_INFORMATION*>(info)) != 0;
}

bool SetEndOfFile(HANDLE file) { return ::SetEndOfFile(file) != 0; }

// The systems back to NT 4.0 have no call that reserves room without writing it.
bool ReserveFileSpace(HANDLE, std::uint64_t) { return true; }

}  // namespace platform
