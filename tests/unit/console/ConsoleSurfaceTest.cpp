/*
 * Checks the console functions through what they leave in the test double's virtual console: its
 * cells, attributes, cursor, window and input queue. Each test starts from a reset double with the
 * console set up and the screen geometry loaded, then calls the functions and reads the result
 * back from the double. The functions share state that the tests lean on: SetTextColor sets the
 * attribute that later writes and clears use, and text goes on from wherever the cursor was left.
 */
#include <gtest/gtest.h>

#include "screen/Screens.h"
#include "platform/testdouble/TestDouble.h"
#include "screen/Console.h"

namespace {

using namespace quendle;

class ConsoleSurface : public ::testing::Test {
protected:
    // The reset comes first, since the setup acts on the double's console and would be lost if the
    // reset followed it.
    void SetUp() override {
        testdouble::Reset();
        SetupConsole();
        LoadScreenGeometry(WholeScreenHeader);
    }
    platform::VirtualConsole& Console() { return testdouble::Get().Console; }
};

// Window edges are inclusive, so 90 columns and 40 rows end at 89 and 39.
TEST_F(ConsoleSurface, SetupGivesTitleHiddenCursorAndA90By40Buffer) {
    EXPECT_EQ(Console().Title(), ConsoleTitle);
    EXPECT_FALSE(Console().CursorVisible());
    EXPECT_EQ(Console().BufferSize().X, 90);
    EXPECT_EQ(Console().BufferSize().Y, 40);
    EXPECT_EQ(Console().Window().Left, 0);
    EXPECT_EQ(Console().Window().Top, 0);
    EXPECT_EQ(Console().Window().Right, 89);
    EXPECT_EQ(Console().Window().Bottom, 39);
}

TEST_F(ConsoleSurface, ALargerWindowKeepsTheBufferAndClearScreenBlanksAllOfIt) {
    // The fixture has already set up a 90 by 40 console, so this starts over and enlarges buffer
    // and window before SetupConsole sees them. The buffer grows first because a window may not
    // reach past its buffer.
    testdouble::Reset();
    Console().Reset({200, 60});
    ASSERT_TRUE(Console().SetScreenBufferSize({120, 50}));
    ASSERT_TRUE(Console().SetWindowInfo(true, {0, 0, 119, 49}));
    SetupConsole();
    LoadScreenGeometry(WholeScreenHeader);
    EXPECT_EQ(Console().BufferSize().X, 120);
    // Column 110, row 45 lies outside 90 by 40, so a clear that covered just that area would leave
    // the x standing.
    PutText(110, 45, "x", 1);
    SetTextColor(15, 0);
    ClearScreen();
    EXPECT_EQ(Console().Cell(110, 45).Char, ' ');
    EXPECT_EQ(Console().Cell(119, 49).Attributes, 0x0F);
}

TEST_F(ConsoleSurface, WholeScreenRoundTrip) {
    CellImage image{};
    // Characters repeat after 256 cells, but the attributes differ there by 1792, so a misplaced
    // cell shows. From cell 37 on (37 * 7 = 259, 0x103) the attributes need more than their low
    // byte.
    for (int i = 0; i < ScreenCells; ++i)
        image.Cells[static_cast<std::size_t>(i)] = {static_cast<std::uint16_t>(i & 0xFF),
                                                    static_cast<std::uint16_t>((i * 7) & 0xFFFF)};
    WriteScreen(image);
    CellImage back{};
    ReadScreen(back);
    for (int i = 0; i < ScreenCells; ++i) {
        ASSERT_EQ(back.Cells[static_cast<std::size_t>(i)].Char, image.Cells[static_cast<std::size_t>(i)].Char);
        ASSERT_EQ(back.Cells[static_cast<std::size_t>(i)].Attributes,
                  image.Cells[static_cast<std::size_t>(i)].Attributes);  // all 16 bits
    }
}

TEST_F(ConsoleSurface, RestoreBlockGivesTheResultColumnsBackAndLeavesTheRest) {
    CellImage image{};
    for (int i = 0; i < ScreenCells; ++i) image.Cells[static_cast<std::size_t>(i)] = {'.', 0x1F};
    WriteScreen(image);
    // The block is given as top row, left column, bottom row, right column, edges included.
    SaveBlock(ResultsBlock.data(), 6, 46, 36, 88);
    SetTextColor(14, 1);
    for (int row = 6; row <= 36; row += 2) {
        PutText(4, row, "label", 5);
        // 43 characters from column 47 end at column 89, one past the block's right edge, so the
        // last one must survive the restore.
        PutText(47, row, "1234567890123456789012345678901234567890123", 43);
    }
    RestoreBlock(ResultsBlock.data(), 6, 46, 36, 88);
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 90; ++column) {
            const bool inside = row >= 6 && row <= 36 && column >= 46 && column <= 88;
            const bool label = row >= 6 && row <= 36 && row % 2 == 0 && column >= 4 && column < 9;
            const bool spill = row >= 6 && row <= 36 && row % 2 == 0 && column == 89;  // one past the block
            const auto& cell = Console().Cell(column, row);
            if (inside || !(label || spill)) {
                ASSERT_EQ(cell.Char, '.') << column << "," << row;
                ASSERT_EQ(cell.Attributes, 0x1F) << column << "," << row;
            } else {
                // Yellow on blue, 1 * 16 + 14 = 0x1E, differs from the 0x1F background, so the
                // attribute alone tells that the later text is still there.
                ASSERT_EQ(cell.Attributes, 0x1E) << column << "," << row;
            }
        }
}

TEST_F(ConsoleSurface, PutTextWritesExactlyCountCharactersInTheCurrentAttribute) {
    PutText(10, 3, "abc", 3);
    SetTextColor(15, 4);
    EXPECT_EQ(Console().TextAttribute(), 0x4F);
    EXPECT_EQ(Console().Cell(10, 3).Attributes, 0x07);  // cells on screen keep theirs
    // A count of 1 writes just the X, though the string is longer; the b and c beside it keep both
    // character and attribute.
    PutText(10, 3, "XYZ", 1);
    EXPECT_EQ(testdouble::Text(10, 3, 3), "Xbc");
    EXPECT_EQ(Console().Cell(10, 3).Attributes, 0x4F);
    EXPECT_EQ(Console().Cell(11, 3).Attributes, 0x07);
    PutText(20, 3, "never", 0);
    EXPECT_EQ(testdouble::Text(20, 3, 5), "     ");
}

TEST_F(ConsoleSurface, ALineBreakLeavesTheCursorAtTheStartOfTheNextRow) {
    // The count of 9 includes the carriage return and line feed after seven visible characters.
    PutText(7, 1, "OS text\r\n", 9);
    EXPECT_EQ(Console().CursorPosition().X, 0);
    EXPECT_EQ(Console().CursorPosition().Y, 2);
    WriteStdText("here");
    EXPECT_EQ(testdouble::Text(0, 2, 4), "here");
    MoveCursor(4, 22);
    WriteStdText("OpenClipboard failed");
    EXPECT_EQ(testdouble::Text(4, 22, 20), "OpenClipboard failed");
}

TEST_F(ConsoleSurface, ClearScreenBlanksEveryCellInTheCurrentAttribute) {
    PutText(3, 3, "text", 4);
    SetTextColor(15, 0);
    ClearScreen();
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 90; ++column) {
            ASSERT_EQ(Console().Cell(column, row).Char, ' ');
            ASSERT_EQ(Console().Cell(column, row).Attributes, 0x0F);
        }
    EXPECT_EQ(Console().CursorPosition().X, 0);
    EXPECT_EQ(Console().CursorPosition().Y, 0);
}

TEST_F(ConsoleSurface, HideThenShowKeepsTheCursorSize) {
    // Hiding must carry the size through: the 63 set here has to come back from ShowCursor, not
    // some fixed size.
    ASSERT_TRUE(Console().SetCursorInfo({63, 1}));
    HideCursor();
    EXPECT_FALSE(Console().CursorVisible());
    ShowCursor();
    EXPECT_TRUE(Console().CursorVisible());
    EXPECT_EQ(Console().CursorSize(), 63u);
}

TEST_F(ConsoleSurface, WaitKeyDownSkipsEverythingButKeyPresses) {
    platform::INPUT_RECORD mouse{};
    mouse.EventType = platform::MOUSE_EVENT;
    platform::INPUT_RECORD focus{};
    focus.EventType = platform::FOCUS_EVENT;
    platform::INPUT_RECORD resize{};
    resize.EventType = platform::WINDOW_BUFFER_SIZE_EVENT;
    // A release of R is queued first, yet the first key returned is Shift: releases are skipped,
    // while a modifier pressed alone counts as a key.
    Console().PushInput(platform::KeyRecord('R', false));
    Console().PushInput(mouse);
    Console().PushInput(focus);
    Console().PushInput(resize);
    Console().PushInput(platform::KeyRecord(platform::VK_SHIFT));
    Console().PushInput(platform::KeyRecord('R'));
    Console().PushInput(platform::KeyRecord('R'));  // auto-repeat: every key-down counts
    EXPECT_EQ(WaitKeyDown(), platform::VK_SHIFT);
    EXPECT_EQ(WaitKeyDown(), 'R');
    EXPECT_EQ(WaitKeyDown(), 'R');
    // Input that has ended reads as Esc.
    EXPECT_EQ(WaitKeyDown(), platform::VK_ESCAPE);
}

}  // namespace
