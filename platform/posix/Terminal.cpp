// The ncursesw front end: keeps a shadow of what the terminal shows and draws only the
// cells that differ from it, turns the terminal's keys into console keys, and makes sure
// the terminal is handed back as it was on every way out of the process.
#include "platform/posix/Terminal.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/TerminalMapping.h"
#include "platform/virtual/Cp437.h"

// Last: its function-like macros (erase, move, clear ...) would rewrite the others.
#include <curses.h>

namespace platform::posix {

namespace {
constexpr std::uint32_t Undrawn = 0xFFFFFFFFu;
constexpr CHAR_INFO OutsideWindow{0x20, 0x07};
// Esc alone must not wait for a sequence that never comes.
constexpr int EscapeDelayMilliseconds = 25;
constexpr int TitleCapacity = 512;
constexpr int InterruptedReadRetries = 100;

struct TerminalState {
    bool Active = false;
    bool Unicode = true;
    int Colors = 16;  // 16, 8, or 0 for a terminal without colours
    TerminalLayout Layout{};
    bool FullRepaint = true;
    std::uint64_t DrawnChanges = 0;
    std::array<std::uint32_t, ScreenColumns * ScreenRows> Drawn{};
    int CursorShown = -1;  // -1 unknown
    std::array<char, TitleCapacity> Title{};  // the title as the console holds it
    bool TitleDrawn = false;
    termios SavedModes{};
    bool SavedModesValid = false;
    // The bytes that put the terminal back, ready for a signal handler to write.
    std::array<char, 256> RestoreBytes{};
    std::size_t RestoreLength = 0;
};

TerminalState State;

// Checked by the signal handlers: only what is written once and then read.
volatile std::sig_atomic_t RestoreOnSignal = 0;

constexpr std::array<int, 8> RestoringSignals{SIGINT, SIGTERM, SIGHUP, SIGSEGV,
                                              SIGBUS, SIGFPE,  SIGILL, SIGABRT};

void WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

void HandleFatalSignal(int signal) {
    // Only async-signal-safe calls: the prepared bytes and the saved modes.
    if (RestoreOnSignal) {
        WriteAll(STDOUT_FILENO, State.RestoreBytes.data(), State.RestoreLength);
        if (State.SavedModesValid) ::tcsetattr(STDIN_FILENO, TCSANOW, &State.SavedModes);
    }
    // The handler was reset on entry: the signal's default action follows.
    ::raise(signal);
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = HandleFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : RestoringSignals) ::sigaction(signal, &action, nullptr);
}

void AppendRestoreCapability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
    const std::size_t length = std::strlen(value);
    if (State.RestoreLength + length > State.RestoreBytes.size()) return;
    std::memcpy(State.RestoreBytes.data() + State.RestoreLength, value, length);
    State.RestoreLength += length;
}

void PrepareRestoreBytes() {
    State.RestoreLength = 0;
    AppendRestoreCapability("sgr0");
    AppendRestoreCapability("cnorm");
    AppendRestoreCapability("rmkx");
    const char* leaveScreen = tigetstr("rmcup");
    if (leaveScreen != nullptr && leaveScreen != reinterpret_cast<char*>(-1)) {
        AppendRestoreCapability("rmcup");
    } else if (State.RestoreLength + 2 <= State.RestoreBytes.size()) {
        // No second screen to leave: at least start the shell on a fresh line.
        std::memcpy(State.RestoreBytes.data() + State.RestoreLength, "\r\n", 2);
        State.RestoreLength += 2;
    }
}

bool CodesetIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// The user's locale; where none is chosen at all the terminal is taken to speak UTF-8,
// as every current terminal does. A chosen 8-bit locale gets line-drawing characters.
void ChooseCharacterSet() {
    std::setlocale(LC_ALL, "");
    if (CodesetIsUtf8()) {
        State.Unicode = true;
        return;
    }
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    const bool unset = ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0;
    State.Unicode = unset && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && CodesetIsUtf8();
}

void PrepareColors() {
    State.Colors = 0;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 256) State.Colors = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64) State.Colors = 8;
    else return;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    const int palette = State.Colors;
    for (int pair = 1; pair < palette * palette; ++pair) {
        const PairColors colors = ColorsOfPair(pair, State.Colors);
        init_pair(static_cast<short>(pair), static_cast<short>(colors.Foreground),
                  static_cast<short>(colors.Background));
    }
}

int PairOf(std::uint16_t attribute) { return State.Colors == 0 ? 0 : ColorPairIndex(attribute, State.Colors); }

void DrawCell(int row, int column, const CHAR_INFO& cell) {
    const auto code = static_cast<std::uint8_t>(cell.Char & 0xFF);
    const int pair = PairOf(cell.Attributes);
    if (State.Unicode) {
        const wchar_t text[2] = {static_cast<wchar_t>(CellGlyph(code)), L'\0'};
        cchar_t wide{};
        setcchar(&wide, text, A_NORMAL, static_cast<short>(pair), nullptr);
        mvadd_wch(row, column, &wide);
        return;
    }
    const char32_t glyph = CellGlyph(code);
    chtype shown = '?';
    if (glyph < 0x7F) shown = static_cast<chtype>(glyph);
    else if (const char letter = LineDrawingLetter(code)) shown = NCURSES_ACS(letter);
    mvaddch(row, column, shown | static_cast<chtype>(COLOR_PAIR(pair)));
}

void DrawSizeNote() {
    if (State.Layout.NoteRow < 0) return;
    char note[160];
    std::snprintf(note, sizeof note, "New Quendle needs a terminal of %d x %d or larger (this one is %d x %d)",
                  ScreenColumns, ScreenRows, COLS, LINES);
    attrset(A_REVERSE);
    mvaddnstr(State.Layout.NoteRow, 0, note, COLS);
    attrset(A_NORMAL);
}

void PresentTitle() {
    const std::string& title = Console().Title();
    if (State.TitleDrawn && std::strncmp(title.c_str(), State.Title.data(), State.Title.size()) == 0) return;
    std::strncpy(State.Title.data(), title.c_str(), State.Title.size() - 1);
    State.TitleDrawn = true;
    char sequence[TitleCapacity + 8] = "\033]0;";
    std::size_t n = 4 + SafeTitleText(State.Title.data(), State.Unicode, sequence + 4, TitleCapacity);
    sequence[n++] = '\a';
    WriteTerminalBytes(sequence, n);
}

void PresentCursor() {
    const VirtualConsole& console = Console();
    const COORD cursor = console.CursorPosition();
    const SMALL_RECT& window = console.Window();
    const int column = cursor.X - window.Left;
    const int row = cursor.Y - window.Top;
    const bool shown = console.CursorVisible() && column >= 0 && row >= 0 && column < State.Layout.Columns &&
                       row < State.Layout.Rows;
    if (shown) move(row, column);
    leaveok(stdscr, shown ? FALSE : TRUE);
    if (State.CursorShown != static_cast<int>(shown)) {
        curs_set(shown ? 1 : 0);
        State.CursorShown = shown;
    }
}

void StopTerminal() {
    if (!State.Active) return;
    State.Active = false;
    curs_set(1);
    endwin();
    RestoreOnSignal = 0;
    std::fflush(stdout);
    if (State.SavedModesValid) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &State.SavedModes);
}

void StartTerminal() {
    State.SavedModesValid = ::tcgetattr(STDIN_FILENO, &State.SavedModes) == 0;
    ChooseCharacterSet();
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        const char* type = std::getenv("TERM");
        if (type == nullptr || *type == '\0')
            std::fputs("quendle: TERM is not set, so the terminal's type is not known\n", stderr);
        else
            std::fprintf(stderr, "quendle: the terminal type \"%s\" (TERM) is not known here\n", type);
        std::exit(1);
    }
    set_term(screen);
    raw();
    noecho();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    set_escdelay(EscapeDelayMilliseconds);
    PrepareColors();
    PrepareRestoreBytes();
    State.Active = true;
    RestoreOnSignal = 1;
    InstallSignalHandlers();
    static bool registered = false;
    if (!registered) registered = std::atexit(StopTerminal) == 0;
    State.Layout = LayoutFor(COLS, LINES);
    State.FullRepaint = true;
    State.CursorShown = -1;
    State.TitleDrawn = false;
}
}  // namespace

VirtualConsole& Console() {
    static VirtualConsole console{{ScreenColumns, ScreenRows}};
    return console;
}

void Present() {
    if (!State.Active) return;
    VirtualConsole& console = Console();
    if (State.FullRepaint) {
        State.Layout = LayoutFor(COLS, LINES);
        State.Drawn.fill(Undrawn);
        attrset(A_NORMAL);
        erase();
        DrawSizeNote();
    } else if (console.Changes() == State.DrawnChanges) {
        PresentTitle();
        return;
    }
    const SMALL_RECT& window = console.Window();
    const COORD size = console.BufferSize();
    for (int row = 0; row < State.Layout.Rows; ++row) {
        for (int column = 0; column < State.Layout.Columns; ++column) {
            const int x = window.Left + column;
            const int y = window.Top + row;
            const bool inside = x <= window.Right && y <= window.Bottom && x < size.X && y < size.Y;
            const CHAR_INFO& cell = inside ? console.Cell(x, y) : OutsideWindow;
            const std::uint32_t key = (cell.Char & 0xFFu) | ((cell.Attributes & 0xFFu) << 8);
            std::uint32_t& drawn = State.Drawn[static_cast<std::size_t>(row * ScreenColumns + column)];
            if (drawn == key) continue;
            drawn = key;
            DrawCell(row, column, cell);
        }
    }
    State.FullRepaint = false;
    State.DrawnChanges = console.Changes();
    PresentCursor();
    refresh();
    PresentTitle();
}

void RepaintAll() {
    State.FullRepaint = true;
    if (!State.Active) return;
    clearok(curscr, TRUE);
    Present();
}

bool ReadTerminalKey(TerminalKey* key) {
    if (!State.Active) return false;
    int interrupted = 0;
    for (;;) {
        wint_t c = 0;
        const int result = get_wch(&c);
        if (result == ERR) {
            if (errno == EINTR && ++interrupted < InterruptedReadRetries) continue;
            return false;
        }
        if (result == KEY_CODE_YES) {
            *key = KeyForKeyCode(static_cast<int>(c));
            if (key->Resize) {
                RepaintAll();
                return true;
            }
            if (key->VirtualKey != 0) return true;
            continue;  // a key the console does not know, such as a mouse report
        }
        // Raw mode delivers Ctrl+C as a character; it ends the program as a console's does.
        if (c == 0x03) ::raise(SIGINT);
        *key = KeyForCharacter(static_cast<char32_t>(c));
        return true;
    }
}

void WriteTerminalBytes(const char* bytes, std::size_t count) {
    // Escape sequences are for a terminal only, never for a file or a pipe.
    if (!State.Active) return;
    std::fflush(stdout);
    WriteAll(STDOUT_FILENO, bytes, count);
}

int ColorPairFor(std::uint16_t attribute) { return PairOf(attribute); }

int TerminalColumns() { return State.Active ? COLS : 0; }
int TerminalRows() { return State.Active ? LINES : 0; }
bool TerminalActive() { return State.Active; }

}  // namespace platform::posix

namespace platform {

[[noreturn]] void RunConsoleProgram(int (*program)()) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("quendle: standard input and output must be a terminal (90 x 40 or larger)\n", stderr);
        std::exit(1);
    }
    posix::StartTerminal();
    ExitProcess(static_cast<std::uint32_t>(program()));
}

[[noreturn]] void ExitProcess(std::uint32_t code) {
    posix::StopTerminal();
    std::exit(static_cast<int>(code));
}

}  // namespace platform
