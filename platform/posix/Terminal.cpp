// The ncursesw front end: keeps a shadow of what the terminal shows and draws only the
// cells that differ from it, turns the terminal's keys into console keys, and makes sure
// the terminal is handed back as it was on every way out of the process.
// One file of about 480 lines: drawing and key reading share the terminal's state, which
// stays private to it (the keys typed ahead are counted at each drawing).
#include "platform/posix/Terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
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
#include "platform/posix/TerminalSignals.h"
#include "platform/virtual/Cp437.h"

// Last: its function-like macros (erase, move, clear ...) would rewrite the others.
#include <curses.h>
#include <term.h>

namespace platform::posix {

namespace {
constexpr std::uint32_t Undrawn = 0xFFFFFFFFu;
constexpr CHAR_INFO OutsideWindow{0x20, 0x07};
// How long a key sequence that starts with ESC may take to arrive whole. A terminal sends
// one sequence in one write, so its bytes come together even over a network link; a lone
// Esc waits this long before it counts, well below what a user notices.
constexpr int EscapeDelayMilliseconds = 25;
constexpr int TitleCapacity = 512;
// Input that is said to be there yet gives no key this often in a row has ended.
constexpr int EmptyReadLimit = 100;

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
    bool XtermFunctionKeys = false;  // F13 and up are F1..F12 with modifiers
};

TerminalState State;

TypedAhead Ahead;

void ForgetTypedAhead() { Ahead = {}; }

// At each drawing while no key has been read from what waits.
void NoteTypedAhead() {
    int waiting = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0) Ahead.Look(waiting);
}

bool TypedAheadEndsHere() { return Ahead.EndsHere(); }

bool HasCapability(const char* value) { return value != nullptr && value != reinterpret_cast<char*>(-1); }

// Bytes for a signal handler to write, prepared while ncurses can still be asked.
struct TerminalBytes {
    std::array<char, 256> Bytes{};
    std::size_t Length = 0;

    void Append(const char* text, std::size_t length) {
        if (Length + length > Bytes.size()) return;
        std::memcpy(Bytes.data() + Length, text, length);
        Length += length;
    }
    void AppendCapability(const char* name) {
        const char* value = tigetstr(name);
        if (HasCapability(value)) Append(value, std::strlen(value));
    }
};

// Hands the terminal to the signal handlers, with what leaves the program's screen and
// what enters it again.
void HoldTerminalForSignals() {
    TerminalBytes leave, enter;
    // CAN first: a signal may cut an escape sequence short, and the terminal would read
    // the bytes after it as the rest of that sequence.
    leave.Append("\030", 1);
    leave.AppendCapability("sgr0");
    leave.AppendCapability("cnorm");
    leave.AppendCapability("rmkx");
    if (HasCapability(tigetstr("rmcup"))) {
        leave.AppendCapability("rmcup");
    } else {
        // No second screen to leave: at least start the shell on a fresh line.
        leave.Append("\r\n", 2);
    }
    enter.AppendCapability("smcup");
    enter.AppendCapability("smkx");
    termios programModes{};
    ::tcgetattr(STDIN_FILENO, &programModes);
    HoldTerminal(State.SavedModesValid ? &State.SavedModes : nullptr, programModes, leave.Bytes.data(),
                 leave.Length, enter.Bytes.data(), enter.Length);
}

// Raw input, but the terminal's own keys for interrupt, quit and suspend send their
// signals, so that they act at once even while a pass keeps the program from reading.
void LetTerminalKeysSignal() {
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_lflag |= ISIG;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
}

// A full screen needs a terminal that can place the cursor; one that cannot (TERM=dumb, a
// printing terminal) is told apart before ncurses starts to write anything.
void RequireScreenTerminal() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        std::fputs("quendle: TERM is not set, so the terminal's type is not known\n", stderr);
        std::exit(1);
    }
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        std::fprintf(stderr, "quendle: the terminal type \"%s\" (TERM) is not known here\n", type);
        std::exit(1);
    }
    const bool addressable = HasCapability(tigetstr("cup")) && tigetflag("hc") <= 0;
    del_curterm(cur_term);
    if (!addressable) {
        std::fprintf(stderr,
                     "quendle: the terminal type \"%s\" (TERM) cannot move the cursor, which the screen needs\n", type);
        std::exit(1);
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
    const attr_t bold = BoldFor(cell.Attributes) ? A_BOLD : A_NORMAL;
    if (State.Unicode) {
        const wchar_t text[2] = {static_cast<wchar_t>(CellGlyph(code)), L'\0'};
        cchar_t wide{};
        setcchar(&wide, text, bold, static_cast<short>(pair), nullptr);
        mvadd_wch(row, column, &wide);
        return;
    }
    const char32_t glyph = CellGlyph(code);
    chtype shown = '?';
    if (glyph < 0x7F) shown = static_cast<chtype>(glyph);
    else if (const char letter = LineDrawingLetter(code)) shown = NCURSES_ACS(letter);
    mvaddch(row, column, shown | static_cast<chtype>(COLOR_PAIR(pair)) | bold);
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
    ReleaseTerminal();
    std::fflush(stdout);
    termios modes{};
    if (ShellModes(&modes)) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
}

// After a stop the terminal shows what the shell left, or an empty screen.
void RedrawAfterStop() {
    State.FullRepaint = true;
    State.TitleDrawn = false;
    clearok(curscr, TRUE);
    // The stop showed the cursor; ncurses writes the cursor's state only when it changes.
    const int cursor = curs_set(1);
    if (cursor != ERR && cursor != 1) curs_set(cursor);
}

void StartTerminal() {
    RequireScreenTerminal();
    NoteInheritedSignals();
    // From the first change of the terminal until the handlers that hand it back are in
    // place, a signal waits: one that came in between would leave the terminal raw.
    sigset_t waiting, before;
    ::sigfillset(&waiting);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) ::sigdelset(&waiting, fault);
    ::pthread_sigmask(SIG_BLOCK, &waiting, &before);
    State.SavedModesValid = ::tcgetattr(STDIN_FILENO, &State.SavedModes) == 0;
    ChooseCharacterSet();
    // The size from the terminal itself: COLUMNS and LINES may be left over from another
    // window, and ncurses would believe them before the window-size call.
    ::unsetenv("COLUMNS");
    ::unsetenv("LINES");
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        std::fprintf(stderr, "quendle: the terminal type \"%s\" (TERM) is not known here\n", std::getenv("TERM"));
        std::exit(1);
    }
    set_term(screen);
    raw();
    noecho();
    LetTerminalKeysSignal();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    set_escdelay(EscapeDelayMilliseconds);
    // Keys are taken as they come; the waiting is ReadTerminalKey's, so that a signal can
    // wake it.
    wtimeout(stdscr, 0);
    const char* shiftF1 = tigetstr("kf13");
    State.XtermFunctionKeys = HasCapability(shiftF1) && std::strcmp(shiftF1, XtermShiftF1) == 0;
    PrepareColors();
    HoldTerminalForSignals();
    State.Active = true;
    InstallTerminalSignals();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
    NoteTypedAhead();
    if (TakeContinued()) RedrawAfterStop();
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

namespace {
enum class InputWait { Ready, Woken, Ended };

// Shift, Ctrl and Alt do not change which key a function key is.
TerminalKey KeyForTerminalKeyCode(int keyCode) {
    return KeyForKeyCode(State.XtermFunctionKeys ? UnmodifiedFunctionKey(keyCode) : keyCode);
}

// Sleeps until input comes or a signal needs the screen (a continue, a resize).
InputWait WaitForInput() {
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeDescriptor(), POLLIN, 0}};
    const int n = ::poll(waits, waits[1].fd >= 0 ? 2 : 1, -1);
    if (n < 0) return errno == EINTR ? InputWait::Woken : InputWait::Ended;
    if (waits[1].revents != 0) DrainWakes();
    if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return InputWait::Ended;
    return (waits[0].revents & POLLIN) != 0 ? InputWait::Ready : InputWait::Woken;
}

// A key that came right behind an ESC: ncurses has waited the escape delay for it already.
// Alt sends ESC before the key, and Alt does not change the key.
void TakeKeyAfterEscape(TerminalKey* key) {
    wint_t c = 0;
    const int result = get_wch(&c);
    if (result == OK) {
        Ahead.TookCharacter(static_cast<char32_t>(c));
        *key = KeyForCharacter(static_cast<char32_t>(c));
        return;
    }
    if (result != KEY_CODE_YES) return;
    Ahead.TookSequence();
    const TerminalKey following = KeyForTerminalKeyCode(static_cast<int>(c));
    if (following.Resize) ungetch(KEY_RESIZE);  // for the next call; this one is the Esc
    else if (following.VirtualKey != 0) *key = following;
}
}  // namespace

// After a key: where nothing else waits, what comes next is typed afresh. The look takes
// the next key, if any, and puts it back.
void ForgetTypedAheadIfNothingWaits() {
    wint_t next = 0;
    const int result = get_wch(&next);
    if (result == ERR) ForgetTypedAhead();
    else if (result == KEY_CODE_YES) ungetch(static_cast<int>(next));
    else unget_wch(static_cast<wchar_t>(next));
}

bool ReadTerminalKey(TerminalKey* key) {
    if (!State.Active) return false;
    int emptyReads = 0;
    for (;;) {
        if (TakeContinued()) {
            RedrawAfterStop();
            RepaintAll();
            *key = {0, 0, true};
            return true;
        }
        wint_t c = 0;
        const int result = get_wch(&c);
        if (result == ERR) {
            ForgetTypedAhead();  // nothing waits: what comes next is typed afresh
            const InputWait wait = WaitForInput();
            if (wait == InputWait::Ended) return false;
            if (wait == InputWait::Ready && ++emptyReads > EmptyReadLimit) return false;
            continue;
        }
        emptyReads = 0;
        if (result == KEY_CODE_YES) Ahead.TookSequence();  // a sequence of its own length
        else Ahead.TookCharacter(static_cast<char32_t>(c));
        if (result == KEY_CODE_YES) {
            *key = KeyForTerminalKeyCode(static_cast<int>(c));
            if (key->Resize) {
                RepaintAll();
                return true;
            }
            if (key->VirtualKey != 0) {
                ForgetTypedAheadIfNothingWaits();
                return true;
            }
            continue;  // a key the console does not know, such as a mouse report
        }
        // Ctrl+C that the terminal passes on as a character ends the program as a console's
        // does.
        if (c == 0x03) ::raise(SIGINT);
        *key = KeyForCharacter(static_cast<char32_t>(c));
        // An Esc typed on its own while a pass ran is the Esc key, whatever came after it.
        if (c == 0x1B && !TypedAheadEndsHere()) TakeKeyAfterEscape(key);
        ForgetTypedAheadIfNothingWaits();
        return true;
    }
}

void WriteTerminalBytes(const char* bytes, std::size_t count) {
    // Escape sequences are for a terminal only, never for a file or a pipe.
    if (!State.Active) return;
    std::fflush(stdout);
    WriteAllBytes(STDOUT_FILENO, bytes, count);
}

int ColorPairFor(std::uint16_t attribute) { return PairOf(attribute); }
bool BoldFor(std::uint16_t attribute) { return DrawsBold(attribute, State.Colors); }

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
