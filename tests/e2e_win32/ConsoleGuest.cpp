// The user's side of the console, for the tests of how quendle.exe hands it back:
//   console_guest.exe host LOG COMMAND [ARG...]
//     fills its console as a shell would (a buffer of 120 x 300 with text, a window scrolled
//     down, a cursor, an attribute, a title), runs the command in that console, and once
//     it has ended writes to LOG what differs from before and the command's exit status.
//     Exit code 0 when everything is as it was, 1 when not, 2 on a usage error.
//   console_guest.exe codepage
//     writes the ANSI code page's number to standard output.
//   console_guest.exe interrupt-save FOLDER
//     sets up the program's console, starts a save's new file in FOLDER as the program's
//     save does, and sends itself Ctrl+C in the middle of it. Ends with 3 if it lives on.
//   console_guest.exe interrupt-in-place FILE
//     writes a screen file over FILE where it is, with what would end the process held as
//     the program's save holds it, and sends itself Ctrl+C after the header. Ends with 3
//     if it lives on.
//   console_guest.exe exit-unanswered MARKER
//     sets up the program's console, creates the file MARKER, and 5 s later leaves by the
//     program's way out, which hands the console back first: the caller stops the console
//     host in between. Ends with 0 as the program does.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "screen/Console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

namespace {

constexpr SHORT Columns = 120;
constexpr SHORT Rows = 300;
constexpr SHORT Band = 50;  // rows per read: old systems take at most 64 KB a call

struct Snapshot {
    CONSOLE_SCREEN_BUFFER_INFO Buffer{};
    CONSOLE_CURSOR_INFO Cursor{};
    DWORD InputMode = 0;
    wchar_t Title[512]{};
    std::vector<CHAR_INFO> Cells;
};

bool ReadCells(HANDLE output, std::vector<CHAR_INFO>& cells) {
    cells.assign(static_cast<std::size_t>(Columns) * Rows, CHAR_INFO{});
    for (SHORT top = 0; top < Rows; top = static_cast<SHORT>(top + Band)) {
        SMALL_RECT region{0, top, Columns - 1, static_cast<SHORT>(top + Band - 1)};
        if (!::ReadConsoleOutputW(output, cells.data() + static_cast<std::size_t>(top) * Columns, {Columns, Band},
                                  {0, 0}, &region))
            return false;
    }
    return true;
}

Snapshot Take(HANDLE output) {
    Snapshot shot;
    ::GetConsoleScreenBufferInfo(output, &shot.Buffer);
    ::GetConsoleCursorInfo(output, &shot.Cursor);
    ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &shot.InputMode);
    ::GetConsoleTitleW(shot.Title, sizeof shot.Title / sizeof shot.Title[0]);
    ReadCells(output, shot.Cells);
    return shot;
}

void Fill(HANDLE output) {
    ::SetConsoleScreenBufferSize(output, {Columns, Rows});
    for (SHORT row = 0; row < Rows; row = static_cast<SHORT>(row + 7)) {
        ::SetConsoleTextAttribute(output, static_cast<WORD>(0x07 + row % 9));
        ::SetConsoleCursorPosition(output, {static_cast<SHORT>(row % 50), row});
        char line[160];
        const int length = std::snprintf(line, sizeof line, "row %d of what the shell showed before, to column %d",
                                         row, row % 50 + 60);
        DWORD written = 0;
        ::WriteConsoleA(output, line, static_cast<DWORD>(length), &written, nullptr);
    }
    ::SetConsoleCursorPosition(output, {3, 150});
    const SMALL_RECT window{0, 130, 89, 169};
    ::SetConsoleWindowInfo(output, TRUE, &window);
    ::SetConsoleTextAttribute(output, 0x2E);
    const CONSOLE_CURSOR_INFO cursor{37, TRUE};
    ::SetConsoleCursorInfo(output, &cursor);
    ::SetConsoleTitleW(L"The shell's own title");
}

// Writes one line per difference; true when there is none.
bool Compare(std::FILE* log, const char* what, const Snapshot& before, const Snapshot& after) {
    int differences = 0;
    const auto differ = [&](const char* field, long was, long is) {
        if (was == is) return;
        std::fprintf(log, "%s: %s was %ld, is %ld\n", what, field, was, is);
        ++differences;
    };
    differ("buffer width", before.Buffer.dwSize.X, after.Buffer.dwSize.X);
    differ("buffer height", before.Buffer.dwSize.Y, after.Buffer.dwSize.Y);
    differ("cursor column", before.Buffer.dwCursorPosition.X, after.Buffer.dwCursorPosition.X);
    differ("cursor row", before.Buffer.dwCursorPosition.Y, after.Buffer.dwCursorPosition.Y);
    differ("attribute", before.Buffer.wAttributes, after.Buffer.wAttributes);
    differ("window left", before.Buffer.srWindow.Left, after.Buffer.srWindow.Left);
    differ("window top", before.Buffer.srWindow.Top, after.Buffer.srWindow.Top);
    differ("window right", before.Buffer.srWindow.Right, after.Buffer.srWindow.Right);
    differ("window bottom", before.Buffer.srWindow.Bottom, after.Buffer.srWindow.Bottom);
    differ("cursor size", static_cast<long>(before.Cursor.dwSize), static_cast<long>(after.Cursor.dwSize));
    differ("cursor visible", before.Cursor.bVisible, after.Cursor.bVisible);
    differ("input mode", static_cast<long>(before.InputMode), static_cast<long>(after.InputMode));
    if (std::wcscmp(before.Title, after.Title) != 0) {
        std::fprintf(log, "%s: the title changed\n", what);
        ++differences;
    }
    int cells = 0, first = -1;
    for (std::size_t n = 0; n < before.Cells.size() && n < after.Cells.size(); ++n)
        if (before.Cells[n].Char.UnicodeChar != after.Cells[n].Char.UnicodeChar ||
            before.Cells[n].Attributes != after.Cells[n].Attributes) {
            if (first < 0) first = static_cast<int>(n);
            ++cells;
        }
    if (cells > 0 || before.Cells.size() != after.Cells.size()) {
        std::fprintf(log, "%s: %d cells changed, the first at column %d of row %d\n", what, cells,
                     first < 0 ? 0 : first % Columns, first < 0 ? 0 : first / Columns);
        ++differences;
    }
    return differences == 0;
}

// Ctrl+C reaches every process of the console: the guest's own command line ends by it,
// the host does not.
BOOL WINAPI StayOn(DWORD) { return TRUE; }

int Host(int argc, wchar_t** argv) {
    std::FILE* log = _wfopen(argv[2], L"w");
    if (log == nullptr) return 2;
    std::wstring command;
    for (int i = 3; i < argc; ++i) {
        if (!command.empty()) command += L' ';
        command += L'"';
        command += argv[i];
        command += L'"';
    }
    ::SetConsoleCtrlHandler(StayOn, TRUE);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    Fill(output);
    const Snapshot before = Take(output);
    std::fprintf(log, "before: buffer %d x %d, window %d,%d to %d,%d, cursor at %d,%d\n", before.Buffer.dwSize.X,
                 before.Buffer.dwSize.Y, before.Buffer.srWindow.Left, before.Buffer.srWindow.Top,
                 before.Buffer.srWindow.Right, before.Buffer.srWindow.Bottom, before.Buffer.dwCursorPosition.X,
                 before.Buffer.dwCursorPosition.Y);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(log, "the command did not start (error %lu)\n", ::GetLastError());
        std::fclose(log);
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    // Through the handle the shell holds and through what the console shows now.
    bool same = Compare(log, "standard output", before, Take(output));
    const HANDLE shown = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    same = Compare(log, "the buffer shown", before, Take(shown)) && same;
    ::CloseHandle(shown);
    std::fprintf(log, "exit status 0x%08lX\n%s\n", status, same ? "as it was" : "changed");
    std::fclose(log);
    return same ? 0 : 1;
}

int InterruptSave(int argc, char** argv) {
    if (argc != 3) return 2;
    quendle::SetupConsole();
    quendle::SetTextColor(14, 1);
    quendle::PutText(2, 2, "a save under way", 16);
    char name[1024];
    std::snprintf(name, sizeof name, "%s\\~s4ve01", argv[2]);
    // The Windows names are macros here; the platform's constants mean the same.
    const platform::HANDLE file = platform::CreateFileA(name, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return 4;
    std::uint32_t written = 0;
    platform::WriteFile(file, "\x01\x28\x01\x5a", 4, &written);
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ::Sleep(30000);
    return 3;
}

int InterruptInPlace(int argc, char** argv) {
    if (argc != 3) return 2;
    quendle::SetupConsole();
    const platform::HANDLE file = platform::CreateFileA(argv[2], GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return 4;
    static char body[7200];
    std::memset(body, 'n', sizeof body);
    std::uint32_t written = 0;
    platform::HoldEndingSignals();
    platform::WriteFile(file, "\x01\x28\x01\x5a", 4, &written);
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    // Time for the handler's thread to come; held, it waits for the rest of the file.
    ::Sleep(500);
    platform::WriteFile(file, body, sizeof body, &written);
    platform::SetEndOfFile(file);
    platform::ReleaseEndingSignals();
    ::Sleep(30000);
    return 3;
}

int ExitUnanswered(int argc, char** argv) {
    if (argc != 3) return 2;
    quendle::SetupConsole();
    quendle::SetTextColor(14, 1);
    quendle::PutText(2, 2, "about to leave", 14);
    std::FILE* marker = std::fopen(argv[2], "w");
    if (marker == nullptr) return 4;
    std::fclose(marker);
    ::Sleep(5000);
    platform::ExitProcess(0);
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    char** arguments = platform::ProgramArguments(argc, argv, &count);
    if (count >= 4 && std::strcmp(arguments[1], "host") == 0) {
        int wideCount = 0;
        wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &wideCount);
        return wide != nullptr ? Host(wideCount, wide) : 2;
    }
    if (count == 2 && std::strcmp(arguments[1], "codepage") == 0) return std::printf("%u\n", ::GetACP()) > 0 ? 0 : 1;
    if (count >= 2 && std::strcmp(arguments[1], "interrupt-save") == 0) return InterruptSave(count, arguments);
    if (count >= 2 && std::strcmp(arguments[1], "interrupt-in-place") == 0) return InterruptInPlace(count, arguments);
    if (count >= 2 && std::strcmp(arguments[1], "exit-unanswered") == 0) return ExitUnanswered(count, arguments);
    return 2;
}
