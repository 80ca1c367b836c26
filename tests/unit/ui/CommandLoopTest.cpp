/*
 * Feeds key records to a console double, runs the command loop over them and judges it by what it
 * leaves: the exit and rerun flags, the keys still queued, the boxes and dialogs recorded, and the
 * screen at each read. Keys have to be queued before the loop is called, since it reads on until a
 * command raises a flag or input runs dry. Tests that step through a table call SetUp for each
 * case, so that no flag, key or snapshot carries over. The last test runs the whole program
 * instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Driver.h"
#include "app/ScreenFilePlaces.h"
#include "screen/ScreenFiles.h"
#include "tests/SlotTableRows.h"
#include "tests/unit/ui/UiFixture.h"
#include "ui/CommandLoop.h"

namespace {

using namespace uitest;
using quendle::CommandLoop;
using quendle::ExitRequested;
using quendle::RerunRequested;

constexpr std::uint32_t ShiftPressed = 0x10;

class CommandLoopTest : public UiTest {};

// What a command leaves behind when a Run key follows it: a command that returns leaves
// that key queued; Help and Info consume it as the key that ends their display, and the
// loop then ends on the Esc that input which has run dry gives.
struct CommandCase {
    const char* Name;
    std::uint16_t VirtualKey;
    char Upper, Lower;
    bool Exits, Reruns;
    // Counts the R queued behind the command: 1 when the command itself ended the loop, 0 when R
    // was taken, either to end a display or as the next command.
    std::size_t LeftQueued;
    std::size_t MessageBoxes, Dialogs;
};

// Copy goes back to the loop after its box, so R is read as a command: nothing queued, rerun 1.
// Help takes R to end its display and the dry read ends the loop: nothing queued, exit 1.
constexpr CommandCase CommandCases[] = {
    {"Run", 0x52, 'R', 'r', false, true, 1, 0, 0},
    {"Copy", 0x43, 'C', 'c', false, true, 0, 1, 0},
    {"Esc", 0x1B, 0x1B, 0x1B, true, false, 1, 0, 0},
    {"Help", 0x48, 'H', 'h', true, false, 0, 0, 0},
    {"F1", 0x70, 0, 0, true, false, 0, 0, 0},
    {"Exit", 0x45, 'E', 'e', true, false, 1, 1, 0},  // the double answers Yes
    {"Info", 0x49, 'I', 'i', true, false, 0, 0, 0},
    {"Save", 0x53, 'S', 's', false, true, 0, 0, 1},  // the dialog is cancelled
    {"View", 0x56, 'V', 'v', false, true, 0, 0, 1},
};

TEST_F(CommandLoopTest, EveryCommandKeyInEitherCaseByItsVirtualKeyCode) {
    for (const CommandCase& c : CommandCases)
        for (const bool upper : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (upper ? " upper" : " lower"));
            SetUp();
            // The character and the Shift state differ between the two passes while the key code
            // stays the same, so equal results show that the code alone picks the command.
            Key(c.VirtualKey, static_cast<char16_t>(upper ? c.Upper : c.Lower), upper ? ShiftPressed : 0);
            Key(0x52, 'R');
            CommandLoop();
            EXPECT_EQ(ExitRequested, c.Exits ? 1u : 0u);
            EXPECT_EQ(RerunRequested, c.Reruns ? 1u : 0u);
            EXPECT_EQ(Console().PendingInput(), c.LeftQueued);
            EXPECT_EQ(Double().MessageBoxes.size(), c.MessageBoxes);
            EXPECT_EQ(Double().Dialogs.size(), c.Dialogs);
        }
}

TEST_F(CommandLoopTest, OtherKeysReleasesAndOtherEventsAreIgnored) {
    std::vector<std::uint16_t> ignored = {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_MENU,
                                          platform::VK_RETURN, platform::VK_SPACE, 0x71 /* F2 */, 0x7B /* F12 */,
                                          0x41 /* A */, 0x51 /* Q */, 0x58 /* X */};
    for (std::uint16_t digit = 0x30; digit <= 0x39; ++digit) ignored.push_back(digit);
    for (std::uint16_t pad = platform::VK_NUMPAD0; pad <= platform::VK_NUMPAD0 + 9; ++pad) ignored.push_back(pad);
    for (const std::uint16_t key : ignored) Key(key);
    // A command key's release, and a mouse event that looks like one, are no key-downs.
    testdouble::QueueKey(0x52, false);
    // Only the event type is changed; the key fields still say R, so a loop that skipped the type
    // check would ask for a rerun.
    platform::INPUT_RECORD mouse = platform::KeyRecord(0x52);
    mouse.EventType = platform::MOUSE_EVENT;
    Console().PushInput(mouse);
    // Taken after the queueing, so that a later difference can come only from the loop.
    const std::uint64_t changes = Console().Changes();

    CommandLoop();

    EXPECT_EQ(ExitRequested, 1u);  // from the Esc of input that has run dry
    EXPECT_EQ(RerunRequested, 0u);
    // 10 listed keys, 10 digits and 10 keypad digits make 30; the release, the mouse record and
    // the dry read bring it to 33.
    EXPECT_EQ(Shots.size(), ignored.size() + 3);  // each record read, then the dry read
    EXPECT_EQ(Console().Changes(), changes);
    EXPECT_TRUE(Double().MessageBoxes.empty());
    EXPECT_TRUE(Double().Dialogs.empty());
}

TEST_F(CommandLoopTest, HelpAndInfoShowTheirScreenUntilAnyKeyThenTheResults) {
    struct Display {
        std::uint16_t Key;
        const CellImage* Image;
    };
    const Display displays[] = {{0x48, &quendle::HelpScreen}, {0x70, &quendle::HelpScreen}, {0x49, &quendle::InfoScreen}};
    // Shift, Ctrl and Alt are no commands, yet they end a display. The letters are commands, so
    // they would show up below if the display passed its ending key on to the loop.
    const std::uint16_t endingKeys[] = {platform::VK_ESCAPE, platform::VK_SHIFT, platform::VK_CONTROL,
                                        platform::VK_MENU, 0x52 /* R */, 0x45 /* E */, 0x56 /* V */, 0x48 /* H */};
    for (const Display& display : displays)
        for (const std::uint16_t ending : endingKeys) {
            SCOPED_TRACE(testing::Message() << "display key " << display.Key << ", ending key " << ending);
            SetUp();
            Key(display.Key);
            Key(ending);
            Key(0x52);  // a command again once the display has ended

            CommandLoop();

            // Read 0 takes the display key, read 1 is the display waiting for its ending key, and
            // read 2 is the loop again. A snapshot is taken as a read is asked for, so number 1
            // holds the displayed image.
            ASSERT_EQ(Shots.size(), 3u);
            EXPECT_TRUE(SameCells(ScreenAtRead(1), *display.Image));
            EXPECT_TRUE(SameCells(ScreenAtRead(2), quendle::ResultsCapture));
            EXPECT_EQ(RerunRequested, 1u);
            EXPECT_EQ(ExitRequested, 0u);
            EXPECT_TRUE(Double().MessageBoxes.empty());
        }
}

TEST_F(CommandLoopTest, HelpEndsWhenInputRunsDryAndBringsTheResultsBack) {
    Key(0x48);
    CommandLoop();
    EXPECT_EQ(Shots.size(), 3u);  // help's key, then the loop's
    EXPECT_EQ(ExitRequested, 1u);
    CellImage now{};
    // The snapshots stop at the last read, so the final state is read from the console itself.
    quendle::ReadScreen(now);
    EXPECT_TRUE(SameCells(now, quendle::ResultsCapture));
}

TEST_F(CommandLoopTest, MissingHelpAndInfoFilesShowABlackScreen) {
    // Replaces the patterned help and info images from SetUp, which would otherwise be shown.
    quendle::LoadStartScreens();  // the double holds no files
    Key(0x48);
    Key(platform::VK_ESCAPE);
    Key(0x49);
    Key(platform::VK_ESCAPE);
    Key(0x52);
    CommandLoop();
    // H, Esc, I, Esc, R: reads 1 and 3 are the two displays waiting, read 4 is back in the loop.
    ASSERT_EQ(Shots.size(), 5u);
    const CellImage black{};
    EXPECT_TRUE(SameCells(ScreenAtRead(1), black));
    EXPECT_TRUE(SameCells(ScreenAtRead(3), black));
    EXPECT_TRUE(SameCells(ScreenAtRead(4), quendle::ResultsCapture));
    EXPECT_EQ(RerunRequested, 1u);
}

TEST_F(CommandLoopTest, OnlyYesInTheExitBoxEndsTheLoop) {
    struct Answer {
        std::int32_t Reply;
        bool Exits;
    };
    // MessageBox returns 0 when it fails, so a box that could not be shown must not end the
    // program either.
    for (const Answer a : {Answer{platform::IDYES, true}, Answer{platform::IDNO, false}, Answer{0, false},
                           Answer{platform::IDOK, false}}) {
        SCOPED_TRACE(a.Reply);
        SetUp();
        Double().MessageBoxAnswers = {a.Reply};
        Key(0x45);
        Key(0x52);
        const std::uint64_t changes = Console().Changes();

        CommandLoop();

        ASSERT_EQ(Double().MessageBoxes.size(), 1u);
        EXPECT_EQ(Double().MessageBoxes[0].Text, "Confirm exit the program ?");
        EXPECT_EQ(Double().MessageBoxes[0].Caption, "Exit Program");
        EXPECT_EQ(Double().MessageBoxes[0].Style, 0x1024u);
        EXPECT_EQ(ExitRequested, a.Exits ? 1u : 0u);
        EXPECT_EQ(RerunRequested, a.Exits ? 0u : 1u);  // after No the next key is a command
        EXPECT_EQ(Console().PendingInput(), a.Exits ? 1u : 0u);
        // The count when the box opened equals the one before the loop: nothing was drawn ahead of
        // the question.
        EXPECT_EQ(Double().ConsoleChangesAtLastBox, changes);
        if (!a.Exits) {
            ASSERT_EQ(Shots.size(), 2u);
            EXPECT_TRUE(SameCells(ScreenAtRead(1), quendle::ResultsCapture));  // the results as they were
        }
    }
}

TEST_F(CommandLoopTest, RunBlanksTheResultColumnsAndAsksForAPass) {
    Key(0x52);
    CommandLoop();
    EXPECT_EQ(RerunRequested, 1u);
    EXPECT_EQ(ExitRequested, 0u);
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            // 31 rows by 43 columns. SetUp filled ResultsBlock with this dot cell, so the block
            // must come from there, while the cells around it must stay as captured.
            const bool block = row >= 6 && row <= 36 && column >= 46 && column <= 88;
            const auto expected = block ? platform::CHAR_INFO{'.', 0x1E} : quendle::ResultsCapture.At(column, row);
            ASSERT_EQ(Console().Cell(column, row).Char, expected.Char) << column << "," << row;
            ASSERT_EQ(Console().Cell(column, row).Attributes, expected.Attributes) << column << "," << row;
        }
}

TEST_F(CommandLoopTest, RepeatedKeyDownsRepeatTheCommand) {
    // Three key-downs with no release between them, as a held key sends.
    Key(0x43);
    Key(0x43);
    Key(0x43);
    CommandLoop();
    EXPECT_EQ(Double().MessageBoxes.size(), 3u);
    EXPECT_EQ(ExitRequested, 1u);
}

TEST(CommandLoopInTheDriver, KeysQueuedBeforeAPassAreTakenInOrderAfterIt) {
    testdouble::Reset();
    std::vector<Snapshot> reads;
    testdouble::Get().OnInputRead = [&reads] {
        // Only the row count and the rerun flag are recorded; screen and attribute stay zero.
        reads.push_back({{}, 0, quendle::ReportRowCount, quendle::RerunRequested});
    };
    // The first pass takes R and asks for another; Esc has to survive in the queue until the
    // second pass reads it.
    testdouble::QueueKey(0x52);
    testdouble::QueueKey(platform::VK_ESCAPE);

    EXPECT_EQ(quendle::RunProgram(), 0);

    // The second pass counts the rows afresh: as many as after the first.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].ReportRowCount, quendle::rows::ReportRowsWith(0));
    EXPECT_EQ(reads[1].ReportRowCount, quendle::rows::ReportRowsWith(0));
    // The flag has to be cleared between the passes, or the program would not know a new request
    // from the old one.
    EXPECT_EQ(reads[1].RerunRequested, 0u);
    EXPECT_EQ(testdouble::Get().Console.PendingInput(), 0u);
    EXPECT_EQ(quendle::ExitRequested, 1u);
}

}  // namespace
