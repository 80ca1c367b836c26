// The console calls on a real Windows console (Wine's under a 90 x 40 terminal).
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/virtual/Cp437.h"
#include "platform/win32/Win32Probe.h"
#include "screen/Console.h"

// The layer's own handover, which its ways out call.
namespace platform::win32 {
// Declared by hand, so name, namespace and parameters have to match the definition or the program
// does not link.
void HandBackConsole();
}

namespace {

using platform::CHAR_INFO;
using platform::COORD;
using platform::SMALL_RECT;

// Sixteen bits wide like the members of COORD and SMALL_RECT, so the constants fit their braces
// without a narrowing error.
constexpr std::int16_t Columns = 90;
constexpr std::int16_t Rows = 40;
constexpr int Cells = Columns * Rows;

// The handle is asked for at each use and not kept, so the helpers follow the standard output if
// it comes to stand for another buffer.
platform::HANDLE Output() { return platform::GetStdHandle(platform::STD_OUTPUT_HANDLE); }
platform::HANDLE Input() { return platform::GetStdHandle(platform::STD_INPUT_HANDLE); }

platform::CONSOLE_SCREEN_BUFFER_INFO BufferInfo() {
    platform::CONSOLE_SCREEN_BUFFER_INFO info{};
    // EXPECT and not ASSERT, because ASSERT returns without a value and compiles only in void
    // functions. After a failure the caller gets a zeroed record.
    EXPECT_TRUE(platform::GetConsoleScreenBufferInfo(Output(), &info));
    return info;
}

std::vector<CHAR_INFO> ReadWhole() {
    std::vector<CHAR_INFO> cells(Cells);
    // Both corners belong to the region, hence the minus one: columns 0 to 89 and rows 0 to 39.
    // The call writes the region back, so it cannot be a constant.
    SMALL_RECT region{0, 0, Columns - 1, Rows - 1};
    EXPECT_TRUE(platform::ReadConsoleOutputA(Output(), cells.data(), {Columns, Rows}, {0, 0}, &region));
    return cells;
}

void WriteWhole(const std::vector<CHAR_INFO>& cells) {
    SMALL_RECT region{0, 0, Columns - 1, Rows - 1};
    ASSERT_TRUE(platform::WriteConsoleOutputA(Output(), cells.data(), {Columns, Rows}, {0, 0}, &region));
}

// Reads the whole screen for one cell. Cells lie row by row: column 7 of row 1 is number 97.
CHAR_INFO CellAt(int column, int row) { return ReadWhole()[static_cast<std::size_t>(row * Columns + column)]; }

std::string TextAt(int column, int row, int count) {
    const auto cells = ReadWhole();
    std::string text;
    // Only the low byte is the character code. As a char it compares equal to the same code in a
    // literal, also above 0x7F.
    for (int i = 0; i < count; ++i) text += static_cast<char>(cells[static_cast<std::size_t>(row * Columns + column + i)].Char & 0xFF);
    return text;
}

// A screen that uses every character code and many attributes, as the images of the
// program do: character in the low byte, high bytes zero.
std::vector<CHAR_INFO> PatternScreen(int seed) {
    std::vector<CHAR_INFO> cells(Cells);
    // The character changes at each cell and the attribute at every seventh: with seed 0, cell 100
    // has character 100 and attribute 14. The characters repeat after 256 cells and not after a
    // row of 90, so a screen shifted by a row does not match.
    for (int n = 0; n < Cells; ++n)
        cells[static_cast<std::size_t>(n)] = {static_cast<std::uint16_t>((n + seed) % 256),
                                              static_cast<std::uint16_t>((n / 7 + seed) % 256)};
    return cells;
}

class RealConsole : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can take a real
        // console for granted.
        ASSERT_TRUE(platform::GetConsoleScreenBufferInfo(Output(), &before_))
            << "standard output is not a console; run this program inside a terminal";
        // Keys typed earlier or left by another test would otherwise be read ahead of the ones a
        // test queues.
        win32probe::FlushConsoleInput();
        // The attribute belongs to the console and outlives a test, so each one starts from the
        // same value.
        platform::SetConsoleTextAttribute(Output(), 0x07);
    }
    // Keeps keys that a failed test did not read from reaching whatever reads the console next.
    void TearDown() override { win32probe::FlushConsoleInput(); }

    platform::CONSOLE_SCREEN_BUFFER_INFO before_{};
};

TEST_F(RealConsole, SetupConsoleGivesTitleHiddenCursorAndWholeBuffer) {
    quendle::SetupConsole();

    char title[256];
    ASSERT_TRUE(win32probe::ConsoleTitle(title, sizeof title));
    EXPECT_STREQ(title, quendle::ConsoleTitle);
    platform::CONSOLE_CURSOR_INFO cursor{};
    ASSERT_TRUE(platform::GetConsoleCursorInfo(Output(), &cursor));
    EXPECT_EQ(cursor.bVisible, 0);
    const auto info = BufferInfo();
    EXPECT_EQ(info.dwSize.X, Columns);
    EXPECT_EQ(info.dwSize.Y, Rows);
    EXPECT_EQ(info.srWindow.Left, 0);
    EXPECT_EQ(info.srWindow.Top, 0);
    // An upper bound only: the window may be smaller than the buffer where the terminal is, but
    // never larger.
    EXPECT_LE(info.srWindow.Right, Columns - 1);
    EXPECT_LE(info.srWindow.Bottom, Rows - 1);

    // Besides checking the way back, this leaves the cursor visible for the tests that follow.
    quendle::ShowCursor();
    ASSERT_TRUE(platform::GetConsoleCursorInfo(Output(), &cursor));
    EXPECT_EQ(cursor.bVisible, 1);
}

TEST_F(RealConsole, WholeScreenWriteThenReadGivesTheSameCells) {
    // The second seed gives each cell another character than the first, so cells left over from
    // the first write cannot pass for the second.
    for (int seed : {0, 131}) {
        const auto image = PatternScreen(seed);
        WriteWhole(image);
        const auto back = ReadWhole();
        // Counts the differences and keeps the first, so that a bad transfer gives one message and
        // not one for each of 3600 cells.
        int differing = 0, first = -1;
        for (int n = 0; n < Cells; ++n) {
            const auto& a = image[static_cast<std::size_t>(n)];
            const auto& b = back[static_cast<std::size_t>(n)];
            // Characters are compared by their low byte, attributes in full.
            if ((a.Char & 0xFF) != (b.Char & 0xFF) || a.Attributes != b.Attributes) {
                if (first < 0) first = n;
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "seed " << seed << ", first differing cell " << first << ": wrote char 0x"
                                << std::hex << image[static_cast<std::size_t>(first < 0 ? 0 : first)].Char
                                << ", read 0x" << back[static_cast<std::size_t>(first < 0 ? 0 : first)].Char;
    }
}

TEST_F(RealConsole, TransferReportsTheRegionItCovered) {
    const auto image = PatternScreen(3);
    // Goes in as the wanted region and comes back as the one covered; a smaller one would mean
    // that the transfer was clipped.
    SMALL_RECT region{0, 0, Columns - 1, Rows - 1};
    ASSERT_TRUE(platform::WriteConsoleOutputA(Output(), image.data(), {Columns, Rows}, {0, 0}, &region));
    EXPECT_EQ(region.Left, 0);
    EXPECT_EQ(region.Top, 0);
    EXPECT_EQ(region.Right, Columns - 1);
    EXPECT_EQ(region.Bottom, Rows - 1);
}

TEST_F(RealConsole, BlockSavedAndRestoredComesBackWhole) {
    const auto base = PatternScreen(7);
    WriteWhole(base);
    constexpr int top = 6, left = 46, bottom = 36, right = 88;
    // Columns 46 to 88 are 43 and rows 6 to 36 are 31, both ends included. A block with other
    // bounds needs another size here.
    std::array<CHAR_INFO, 43 * 31> block{};
    // Runs after the pattern is written, so the checks below also need it to leave the cells as
    // they are.
    quendle::SetupConsole();
    quendle::SaveBlock(block.data(), top, left, bottom, right);
    // The block starts with its top left corner: cell 6 * 90 + 46 = 586 of the screen, whose
    // character is (586 + 7) % 256 = 81.
    EXPECT_EQ(block[0].Char & 0xFF, base[static_cast<std::size_t>(top * Columns + left)].Char);

    // Slot-row writes inside the block and one write outside it.
    platform::SetConsoleTextAttribute(Output(), 0x1E);
    // Twelve characters from column 47 end at column 58, so all sixteen writes stay inside the
    // block.
    for (int row = 6; row <= 36; row += 2) quendle::PutText(47, row, "123,456  987", 12);
    // Covers columns 4 to 10, left of the block, where the restore must not reach.
    quendle::PutText(4, 6, "outside", 7);
    quendle::RestoreBlock(block.data(), top, left, bottom, right);

    const auto back = ReadWhole();
    int insideDiffering = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            const auto n = static_cast<std::size_t>(row * Columns + column);
            // The text was written in another attribute, so the restore has to bring back both
            // halves of a cell.
            if ((back[n].Char & 0xFF) != base[n].Char || back[n].Attributes != base[n].Attributes) ++insideDiffering;
        }
    EXPECT_EQ(insideDiffering, 0);
    EXPECT_EQ(TextAt(4, 6, 7), "outside");
    // Still the attribute of the write: the restore did not touch this cell.
    EXPECT_EQ(CellAt(4, 6).Attributes, 0x1E);
}

TEST_F(RealConsole, CursorVisibilityChangesAloneAndKeepsTheSize) {
    platform::CONSOLE_CURSOR_INFO original{};
    ASSERT_TRUE(platform::GetConsoleCursorInfo(Output(), &original));
    // The size is a percentage of the cell. Windows sets it together with the visibility and
    // refuses values outside 1 to 100, so hiding the cursor has to pass on a valid size.
    ASSERT_GE(original.dwSize, 1u);
    ASSERT_LE(original.dwSize, 100u);

    quendle::HideCursor();
    platform::CONSOLE_CURSOR_INFO hidden{};
    ASSERT_TRUE(platform::GetConsoleCursorInfo(Output(), &hidden));
    EXPECT_EQ(hidden.bVisible, 0);
    // A size made up by HideCursor, and not read first, would show here.
    EXPECT_EQ(hidden.dwSize, original.dwSize);

    quendle::ShowCursor();
    platform::CONSOLE_CURSOR_INFO shown{};
    ASSERT_TRUE(platform::GetConsoleCursorInfo(Output(), &shown));
    EXPECT_EQ(shown.bVisible, 1);
    EXPECT_EQ(shown.dwSize, original.dwSize);
}

TEST_F(RealConsole, TitleIsWhatWasSet) {
    // Two titles in turn, so that the second cannot pass on a title that was there before.
    for (const char* wanted : {"First title", "New Quendle Ver. 1.30 // Conversion of a string byte to word byte"}) {
        ASSERT_TRUE(platform::SetConsoleTitleA(wanted));
        char title[256];
        ASSERT_TRUE(win32probe::ConsoleTitle(title, sizeof title));
        EXPECT_STREQ(title, wanted);
    }
}

TEST_F(RealConsole, BufferSizeFailsWhileTheWindowIsLarger) {
    // Make the buffer and then the window larger than 90 x 40.
    ASSERT_TRUE(platform::SetConsoleScreenBufferSize(Output(), {120, 50}));
    // Inclusive corners again: 100 columns by 45 rows, larger than 90 x 40 both ways.
    const SMALL_RECT large{0, 0, 99, 44};
    if (!platform::SetConsoleWindowInfo(Output(), true, &large)) {
        // Puts the buffer back before skipping, since the other tests count on 90 x 40.
        platform::SetConsoleScreenBufferSize(Output(), {Columns, Rows});
        GTEST_SKIP() << "this console keeps the window within the display";
    }

    // A buffer of 90 x 40 could not hold the window of 100 x 45, so the call must fail and leave
    // the old size in place.
    EXPECT_FALSE(platform::SetConsoleScreenBufferSize(Output(), {Columns, Rows}));
    auto info = BufferInfo();
    EXPECT_EQ(info.dwSize.X, 120);
    EXPECT_EQ(info.dwSize.Y, 50);

    // Once the window fits again, so does the buffer.
    const SMALL_RECT fitting{0, 0, Columns - 1, Rows - 1};
    // Shrinking goes the other way round from growing: the window first, then the buffer.
    ASSERT_TRUE(platform::SetConsoleWindowInfo(Output(), true, &fitting));
    EXPECT_TRUE(platform::SetConsoleScreenBufferSize(Output(), {Columns, Rows}));
    info = BufferInfo();
    EXPECT_EQ(info.dwSize.X, Columns);
    EXPECT_EQ(info.dwSize.Y, Rows);
}

TEST_F(RealConsole, TextGoesToTheCursorInTheCurrentAttribute) {
    // Dots in a known attribute make each cell that the writes below touch, or wrongly touch,
    // stand out.
    WriteWhole(std::vector<CHAR_INFO>(Cells, CHAR_INFO{'.', 0x07}));
    ASSERT_TRUE(platform::SetConsoleTextAttribute(Output(), 0x4F));
    ASSERT_TRUE(platform::SetConsoleCursorPosition(Output(), {7, 1}));
    std::uint32_t written = 0;
    ASSERT_TRUE(platform::WriteConsoleA(Output(), "Hello\r\n", 7, &written));
    // The count includes the carriage return and the line feed, though neither fills a cell.
    EXPECT_EQ(written, 7u);

    // The line break leaves the cursor at column 0 of the next row.
    std::int16_t column = -1, row = -1;
    ASSERT_TRUE(win32probe::CursorPosition(&column, &row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 2);

    // Standard output writes through the same console.
    ASSERT_TRUE(platform::WriteFile(Output(), "abc", 3, &written));
    EXPECT_EQ(written, 3u);
    ASSERT_TRUE(win32probe::CursorPosition(&column, &row));
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 2);

    EXPECT_EQ(TextAt(6, 1, 7), ".Hello.");
    EXPECT_EQ(CellAt(7, 1).Attributes, 0x4F);
    EXPECT_EQ(CellAt(11, 1).Attributes, 0x4F);
    // Column 12 is the cell after the text. It keeps its dot and its attribute, so the line break
    // painted nothing.
    EXPECT_EQ(CellAt(12, 1).Attributes, 0x07);
    EXPECT_EQ(TextAt(0, 2, 4), "abc.");
    EXPECT_EQ(CellAt(2, 2).Attributes, 0x4F);
    // The attribute of cells already there does not change.
    EXPECT_EQ(CellAt(0, 0).Attributes, 0x07);
}

// The console holds the characters, not the codes: what it shows (and what a reader of
// its cells gets) is the CP437 glyph whatever its code page.
TEST_F(RealConsole, CellsHoldTheirCp437GlyphsAndReadBackAsTheirCodes) {
    const auto image = PatternScreen(0);
    WriteWhole(image);
    int wrong = 0, first = -1;
    // With seed 0, cell n holds code n, so code 200 is looked up at column 20 of row 2. Code 0 is
    // left out of the comparison.
    for (int n = 1; n < 256; ++n) {
        // Asks for the character itself, past the layer's conversion. Reading the codes back would
        // not notice a wrong glyph if both directions were wrong in the same way.
        const wchar_t shown = win32probe::ConsoleCharacter(static_cast<std::int16_t>(n % Columns),
                                                          static_cast<std::int16_t>(n / Columns));
        if (static_cast<char32_t>(shown) != platform::Cp437Glyphs[static_cast<std::size_t>(n)]) {
            if (first < 0) first = n;
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong code 0x" << std::hex << first << " in console code page "
                        << std::dec << win32probe::ConsoleOutputCodePage();

    // A character that CP437 has no code for, put there by another program.
    ASSERT_TRUE(win32probe::PutConsoleCharacter(5, 3, L'\x4E2D'));
    // Reading has to give some code for each cell, and a character outside the set becomes a
    // question mark.
    EXPECT_EQ(CellAt(5, 3).Char & 0xFF, '?');
}

TEST_F(RealConsole, TextAndFillOfCp437CodesShowTheirGlyphs) {
    WriteWhole(std::vector<CHAR_INFO>(Cells, CHAR_INFO{'.', 0x07}));
    ASSERT_TRUE(platform::SetConsoleCursorPosition(Output(), {2, 4}));
    std::uint32_t written = 0;
    // Five codes go to columns 2 to 6; column 5 is the plain x, and the cells around it are
    // checked as glyphs.
    ASSERT_TRUE(platform::WriteConsoleA(Output(), "\xDA\xC4\xBF" "x\x82", 5, &written));
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(win32probe::ConsoleCharacter(2, 4), L'\x250C');
    EXPECT_EQ(win32probe::ConsoleCharacter(3, 4), L'\x2500');
    EXPECT_EQ(win32probe::ConsoleCharacter(4, 4), L'\x2510');
    EXPECT_EQ(win32probe::ConsoleCharacter(6, 4), L'\x00E9');
    // The same cells read through the layer give the codes again, with an untouched dot on either
    // side.
    EXPECT_EQ(TextAt(1, 4, 7), ".\xDA\xC4\xBF" "x\x82.");

    // Fills columns 10 to 12. The last one is checked as a glyph, and the dots at 9 and 13 show
    // that the count was kept.
    ASSERT_TRUE(platform::FillConsoleOutputCharacterA(Output(), '\xB1', 3, {10, 6}, &written));
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(win32probe::ConsoleCharacter(12, 6), L'\x2592');
    EXPECT_EQ(TextAt(9, 6, 5), ".\xB1\xB1\xB1.");
}

// Standard output takes UTF-8 on a console: a character cut between two writes shows whole,
// and malformed bytes show as U+FFFD.
TEST_F(RealConsole, Utf8WrittenToTheConsoleShowsItsCharacters) {
    WriteWhole(std::vector<CHAR_INFO>(Cells, CHAR_INFO{'.', 0x07}));
    ASSERT_TRUE(platform::SetConsoleCursorPosition(Output(), {0, 8}));
    std::uint32_t written = 0;
    // Ends after two of the three bytes of U+250C. They count as written although the character
    // cannot be shown yet, so the layer has to keep them for the next call.
    ASSERT_TRUE(platform::WriteFile(Output(), "a\xE2\x94", 3, &written));
    EXPECT_EQ(written, 3u);
    // 0x8C completes the character, C3 A9 is U+00E9, and FF occurs nowhere in UTF-8. The literal
    // is split because b is a hex digit and would be taken into the escape before it.
    ASSERT_TRUE(platform::WriteFile(Output(), "\x8C\xC3\xA9\xFF" "b", 5, &written));
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(win32probe::ConsoleCharacter(0, 8), L'a');
    EXPECT_EQ(win32probe::ConsoleCharacter(1, 8), L'\x250C');
    EXPECT_EQ(win32probe::ConsoleCharacter(2, 8), L'\x00E9');
    EXPECT_EQ(win32probe::ConsoleCharacter(3, 8), L'\xFFFD');
    EXPECT_EQ(win32probe::ConsoleCharacter(4, 8), L'b');
    std::int16_t column = -1, row = -1;
    ASSERT_TRUE(win32probe::CursorPosition(&column, &row));
    // Eight bytes made five characters, and the cursor moved by characters.
    EXPECT_EQ(column, 5);
}

TEST_F(RealConsole, CountShorterThanTheTextWritesOnlyThatMany) {
    WriteWhole(std::vector<CHAR_INFO>(Cells, CHAR_INFO{'.', 0x07}));
    quendle::SetupConsole();
    quendle::PutText(10, 5, "abcdef", 3);
    // A count of zero must write nothing, not fall back on the length of the text.
    quendle::PutText(10, 6, "xyz", 0);
    EXPECT_EQ(TextAt(9, 5, 6), ".abc..");
    EXPECT_EQ(TextAt(9, 6, 5), ".....");
}

TEST_F(RealConsole, FillingTheWholeBufferClearsIt) {
    WriteWhole(PatternScreen(11));
    quendle::SetupConsole();
    // Foreground 15 on background 0 is the attribute 0x0F looked for below.
    quendle::SetTextColor(15, 0);
    quendle::ClearScreen();

    const auto back = ReadWhole();
    int notCleared = 0;
    // The blanks must carry the current color too: a clear that left the old attributes would fail
    // here although the text is gone.
    for (const auto& cell : back)
        if ((cell.Char & 0xFF) != ' ' || cell.Attributes != 0x0F) ++notCleared;
    EXPECT_EQ(notCleared, 0);
    std::int16_t column = -1, row = -1;
    ASSERT_TRUE(win32probe::CursorPosition(&column, &row));
    // Clearing also takes the cursor to the top left corner.
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
}

TEST_F(RealConsole, KeyEventsArriveInOrderWithTheirFields) {
    struct Key {
        std::uint16_t VirtualKey;
        bool Down;
    };
    // Includes a release and a key that gives no character, since the reader has to hand on raw
    // records without choosing among them.
    constexpr Key keys[] = {{0x48, true}, {0x48, false}, {platform::VK_SHIFT, true}, {platform::VK_F1, true}};
    for (const Key& key : keys) ASSERT_TRUE(win32probe::QueueConsoleKey(key.VirtualKey, key.Down));

    for (const Key& key : keys) {
        platform::INPUT_RECORD record{};
        std::uint32_t read = 0;
        // Takes one record at a time, so each key is compared with the one queued at the same
        // place.
        ASSERT_TRUE(platform::ReadConsoleInputA(Input(), &record, 1, &read));
        EXPECT_EQ(read, 1u);
        EXPECT_EQ(record.EventType, platform::KEY_EVENT);
        EXPECT_EQ(record.Event.KeyEvent.wVirtualKeyCode, key.VirtualKey);
        // The field is an integer in which any nonzero value means down, so it is turned into a
        // bool before comparing.
        EXPECT_EQ(record.Event.KeyEvent.bKeyDown != 0, key.Down);
    }
}

TEST_F(RealConsole, WaitKeyDownSkipsReleases) {
    quendle::SetupConsole();
    ASSERT_TRUE(win32probe::QueueConsoleKey(0x52, false));
    ASSERT_TRUE(win32probe::QueueConsoleKey(platform::VK_SHIFT, true));
    ASSERT_TRUE(win32probe::QueueConsoleKey(0x52, true));
    // The release of R is passed over, while Shift counts as a key, unlike in the command loop.
    EXPECT_EQ(quendle::WaitKeyDown(), platform::VK_SHIFT);
    EXPECT_EQ(quendle::WaitKeyDown(), 0x52);
    // All three records are gone: the skipped release was removed and not put back.
    EXPECT_EQ(win32probe::PendingConsoleInput(), 0u);
}

// Needs no console, so it stands outside the fixture and runs without a terminal too.
TEST(RealConsoleHandles, InputCannotBeReadFromAHandleThatIsNoConsole) {
    platform::INPUT_RECORD record{};
    // Starts at a value other than zero, so the zero below shows that the failed call set the
    // count.
    std::uint32_t read = 7;
    EXPECT_FALSE(platform::ReadConsoleInputA(platform::INVALID_HANDLE_VALUE, &record, 1, &read));
    EXPECT_EQ(read, 0u);
}

// Last of the console's tests: from here on the user's buffer is the one shown again.
// (Under Wine standard output stands for whichever buffer is shown.)
TEST_F(RealConsole, TheProgramDrawsOnABufferOfItsOwnAndHandsTheUsersBack) {
    quendle::SetupConsole();
    quendle::SetTextColor(14, 1);
    quendle::PutText(0, 5, "the program's text!", 19);
    quendle::HideCursor();
    // Nineteen characters are read into twenty zeroed bytes, so the last one ends the string after
    // both reads.
    char shown[20] = {};
    ASSERT_TRUE(win32probe::ReadShownText(0, 5, shown, 19));
    EXPECT_STREQ(shown, "the program's text!");

    platform::win32::HandBackConsole();
    ASSERT_TRUE(win32probe::ReadShownText(0, 5, shown, 19));
    // What the user's screen holds is unknown, so the test can only ask that the program's text is
    // no longer there. The title is checked the same way.
    EXPECT_STRNE(shown, "the program's text!");
    char title[256];
    ASSERT_TRUE(win32probe::ConsoleTitle(title, sizeof title));
    EXPECT_STRNE(title, quendle::ConsoleTitle);
    platform::CONSOLE_CURSOR_INFO cursor{};
    ASSERT_TRUE(platform::GetConsoleCursorInfo(Output(), &cursor));
    // The program hid the cursor before the handover, so it must be shown again as part of it.
    EXPECT_EQ(cursor.bVisible, 1);
}

}  // namespace
