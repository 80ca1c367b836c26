// A program to look at the Linux message boxes, file dialogs and clipboard by hand:
// M message box, E exit question, O open dialog, S save dialog, C copy, Esc quits.
// Each answer is written on row 1 of a screen filled with a frame, so a trace of a box
// left on the screen, or in the console, would show.
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

namespace {

using namespace platform;

HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

void FillScreen() {
    // The buffer is sized before the window, which has to fit inside it. Window edges are
    // inclusive, so 0 to 89 means 90 columns.
    SetConsoleScreenBufferSize(Output(), {90, 40});
    const SMALL_RECT window{0, 0, 89, 39};
    SetConsoleWindowInfo(Output(), true, &window);
    static CHAR_INFO cells[40][90];
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 90; ++column) {
            // The three shades B0, B1 and B2 alternate along the diagonals; row 1, column 1 gives
            // B2. Cells left over from a box would break the pattern.
            char c = static_cast<char>(0xB0 + (row + column) % 3);
            if (row == 0 || row == 39) c = static_cast<char>(0xCD);
            else if (column == 0 || column == 89) c = static_cast<char>(0xBA);
            cells[row][column] = {static_cast<std::uint8_t>(c), 0x1E};
        }
    SMALL_RECT region{0, 0, 89, 39};
    WriteConsoleOutputA(Output(), &cells[0][0], {90, 40}, {0, 0}, &region);
}

void Say(const char* text) {
    std::uint32_t written = 0;
    // Blanks cover columns 1 to 88 and leave the frame at 0 and 89 alone. Clearing first keeps the
    // tail of a longer message from staying behind.
    FillConsoleOutputCharacterA(Output(), ' ', 88, {1, 1}, &written);
    SetConsoleCursorPosition(Output(), {2, 1});
    SetConsoleTextAttribute(Output(), 0x1F);
    WriteConsoleA(Output(), text, static_cast<std::uint32_t>(std::strlen(text)), &written);
}

void AskFile(bool save) {
    static char name[260];
    // Description and pattern each end in a zero, and the literal's own zero closes the list.
    static const char filter[] = "POP files *.pop\0*.pop\0";
    // The buffer is static and would otherwise offer the previous answer as the starting name.
    name[0] = '\0';
    OPENFILENAMEA record{};
    record.lStructSize = 76;
    record.lpstrFilter = filter;
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    record.lpstrTitle = save ? "Save a Screen File to Disk" : "Open a Screen File to Display";
    record.Flags = save ? 0x280006 : 0x281004;
    const bool chosen = save ? GetSaveFileNameA(&record) : GetOpenFileNameA(&record);
    // The longest line is 17 characters of prefix, 259 of name, a bracket and the zero, 278 in
    // all.
    char line[300];
    std::snprintf(line, sizeof line, "%s: %s [%s]", save ? "save" : "open",
                  chosen ? "chosen" : "cancelled", name);
    Say(line);
}

void Copy() {
    static const char text[] = "[code]\r\n\xDA\xC4\xC4\xBF copied \xB3\r\n[/code]\r\n";
    if (!OpenClipboard(nullptr)) return Say("OpenClipboard failed");
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(0x2002, sizeof text);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    const bool set = SetClipboardData(CF_OEMTEXT, block) != nullptr;
    // Only a refused block is freed here; an accepted one belongs to the clipboard.
    if (!set) GlobalFree(block);
    CloseClipboard();
    Say(set ? "copied" : "SetClipboardData failed");
}

int Program() {
    SetConsoleTitleA("Dialogs by hand");
    FillScreen();
    Say("M message  E exit box  O open  S save  C copy  Esc quit");
    while (true) {
        INPUT_RECORD record{};
        std::uint32_t read = 0;
        if (!ReadConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &record, 1, &read)) return 1;
        // Key releases are skipped, so a key press acts once.
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        // Virtual key codes for letters equal the capital letters, so M works with or without
        // Shift.
        switch (record.Event.KeyEvent.wVirtualKeyCode) {
        case 'M':
            Say(MessageBoxA(nullptr, "Screen saved to Disk", "Program Message", 0x1040) == IDOK
                    ? "message: OK" : "message: ?");
            break;
        case 'E': {
            const std::int32_t answer =
                MessageBoxA(nullptr, "Confirm exit the program ?", "Exit Program", 0x1024);
            Say(answer == IDYES ? "exit: Yes" : answer == IDNO ? "exit: No" : "exit: ?");
            break;
        }
        case 'O': AskFile(false); break;
        case 'S': AskFile(true); break;
        case 'C': Copy(); break;
        case VK_ESCAPE: return 0;
        default: break;
        }
    }
}

}  // namespace

int main() { platform::RunConsoleProgram(Program); }
