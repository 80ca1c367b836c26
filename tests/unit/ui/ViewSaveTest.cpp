/*
 * Runs the View and Save commands through the command loop, with the double answering the file
 * dialogs and holding the files in memory. The expected results are built here from plain bytes
 * and cells: one helper makes a file, one widens its body to cells, one lays the banner over them
 * and one narrows a screen to the bytes of a saved file. Dialog answers are used up in order, so a
 * test has to list them in the order its keys open dialogs. The screen is judged by the snapshots
 * the fixture takes at each key read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/ViewSave.h"
#include "tests/unit/ui/UiFixture.h"
#include "ui/CommandLoop.h"

namespace {

using namespace uitest;
using quendle::CommandLoop;

constexpr std::uint16_t KeyV = 0x56, KeyS = 0x53, KeyR = 0x52;
// The length counts the blank at each end of the text, so the banner covers columns 20 to 72.
constexpr int BannerColumn = 20, BannerRow = 39, BannerLength = 53;
const std::string Banner = " Saved Screen File - Press any key to Return to Main ";
// The length is given because the text holds zero bytes: without it the string would stop at the
// first one, after 15 characters. The 23 include both closing zeros.
const std::string PopFilter("POP files *.pop\0*.pop\0\0", 23);

// A POP screen file: header, then as many body bytes as given.
std::vector<std::uint8_t> PopFile(std::vector<std::uint8_t> header, std::uint8_t seed, std::size_t bodyBytes) {
    // Steps of 3 alone would repeat every 256 bytes; the shifted term moves each further block by
    // one. With seed 9, byte 0 is 9 and byte 256 is 10, so data from the wrong place shows.
    for (std::size_t i = 0; i < bodyBytes; ++i) header.push_back(static_cast<std::uint8_t>(seed + i * 3 + (i >> 8)));
    return header;
}

// The cells a body widens to, with zero cells where the file ends; the header is skipped.
CellImage Widened(const std::vector<std::uint8_t>& file) {
    CellImage image{};
    // Byte 4 is the character of cell 0, byte 5 its attribute, byte 6 the character of cell 1. A
    // file shorter than the header gives no cells at all, and bytes past a whole screen are left
    // out.
    for (std::size_t i = 4; i < file.size() && i < 4 + quendle::PackedScreenBytes; ++i) {
        auto& cell = image.Cells[(i - 4) / 2];
        ((i - 4) % 2 == 0 ? cell.Char : cell.Attributes) = file[i];
    }
    return image;
}

CellImage WithBanner(CellImage image) {
    for (int k = 0; k < BannerLength; ++k)
        image.At(BannerColumn + k, BannerRow) = {static_cast<std::uint8_t>(Banner[static_cast<std::size_t>(k)]), 0x4F};
    return image;
}

// The file Save writes for a screen: SaveHeader, then character and attribute low bytes.
std::vector<std::uint8_t> Narrowed(const CellImage& image) {
    // The whole-screen header that SetUp puts into SaveHeader, spelled out so that the test does
    // not take it from the code it checks.
    std::vector<std::uint8_t> bytes = {1, 40, 1, 90};
    for (const auto& cell : image.Cells) {
        bytes.push_back(static_cast<std::uint8_t>(cell.Char & 0xFF));
        // Drops the high byte: the first captured cell has attribute 0x0121 and is saved as 0x21.
        bytes.push_back(static_cast<std::uint8_t>(cell.Attributes & 0xFF));
    }
    return bytes;
}

class ViewSaveTest : public UiTest {
protected:
    void ExpectDialog(std::size_t n, bool save) {
        // Leaves only this helper when the dialog is missing; the calling test goes on.
        ASSERT_LT(n, Double().Dialogs.size());
        const auto& call = Double().Dialogs[n];
        EXPECT_EQ(call.Save, save);
        EXPECT_EQ(call.Record.lStructSize, 76u);
        EXPECT_EQ(call.Record.hwndOwner, nullptr);
        EXPECT_EQ(call.Record.hInstance, nullptr);
        EXPECT_EQ(call.Filter, PopFilter);
        EXPECT_EQ(call.Record.nMaxFile, 260u);
        EXPECT_EQ(call.Title, save ? "Save a Screen File to Disk" : "Open a Screen File to Display");
        EXPECT_EQ(call.Record.Flags, save ? 0x280006u : 0x281004u);
    }
};

TEST_F(ViewSaveTest, TheDialogsEmptyTheirNameBufferEveryTime) {
    using AskProc = char* (*)(platform::HWND, void*, const char*, const char*);
    // Both functions have the same signature, so one loop can hold them to the same rule.
    for (const AskProc ask : {quendle::AskOpenFileName, quendle::AskSaveFileName}) {
        SetUp();
        Double().DialogAnswers = {"first.pop", ""};
        // The filter list needs two zeros at its end; the second is the literal's own terminator.
        const char* chosen = ask(nullptr, nullptr, "title", "f\0*.f\0");
        // Has to be compared before the second call, which reuses the storage this pointer refers
        // to.
        EXPECT_STREQ(chosen, "first.pop");
        const char* again = ask(nullptr, nullptr, "title", "f\0*.f\0");
        EXPECT_EQ(again, chosen);  // the same buffer, emptied before the dialog
        EXPECT_STREQ(again, "");
        ASSERT_EQ(Double().Dialogs.size(), 2u);
        EXPECT_EQ(Double().Dialogs[1].Record.lpstrFile, chosen);
    }
}

TEST_F(ViewSaveTest, CancelledViewAwaitsNoKey) {
    // No dialog answer is set, and the double then cancels.
    Key(KeyV);
    Key(KeyR);
    CommandLoop();
    ExpectDialog(0, false);
    EXPECT_EQ(quendle::RerunRequested, 1u);  // R was read as a command
    EXPECT_EQ(Shots.size(), 2u);
    EXPECT_TRUE(SameCells(ScreenAtRead(1), quendle::ResultsCapture));
    // A cancelled dialog must not lead to an attempt to open a file.
    EXPECT_TRUE(Double().CreateCalls.empty());
}

TEST_F(ViewSaveTest, ViewShowsTheFileUnderTheBannerUntilAKeyThatIsNoCommand) {
    // The header does not size or place the body: it is always a whole screen.
    const auto file = PopFile({5, 20, 10, 60}, 9, quendle::PackedScreenBytes);
    // Most of these are commands themselves. If the view passed its ending key on, V or S would
    // open a second dialog, C or E a message box, and Esc would end the loop before R.
    for (const std::uint16_t ending : {platform::VK_ESCAPE, KeyR, std::uint16_t{0x45}, KeyV, KeyS, std::uint16_t{0x43},
                                       platform::VK_SHIFT}) {
        SCOPED_TRACE(ending);
        SetUp();
        Double().Files["shot.pop"].Bytes = file;
        Double().DialogAnswers = {"shot.pop"};
        Key(KeyV);
        Key(ending);
        Key(KeyR);

        CommandLoop();

        ExpectDialog(0, false);
        ASSERT_EQ(Shots.size(), 3u);
        EXPECT_TRUE(SameCells(ScreenAtRead(1), WithBanner(Widened(file))));
        EXPECT_EQ(Shots[1].Attribute, 0x4F);
        EXPECT_TRUE(SameCells(ScreenAtRead(2), quendle::ResultsCapture));
        EXPECT_EQ(quendle::RerunRequested, 1u);
        EXPECT_EQ(quendle::ExitRequested, 0u);
        EXPECT_EQ(Double().Dialogs.size(), 1u);
        EXPECT_TRUE(Double().MessageBoxes.empty());
        EXPECT_EQ(Double().OpenHandles, 0);
    }
}

TEST_F(ViewSaveTest, ViewBringsBackTheCaptureNotWhatWasWrittenAfterIt) {
    Double().Files["shot.pop"].Bytes = PopFile({1, 40, 1, 90}, 1, quendle::PackedScreenBytes);
    Double().DialogAnswers = {"shot.pop"};
    // Drawn after the capture was taken, so the text is on the console but not in the image that
    // the view puts back.
    quendle::PutText(4, 22, "GlobalAlloc failed", 18);
    Key(KeyV);
    Key(platform::VK_ESCAPE);
    Key(KeyR);
    CommandLoop();
    EXPECT_TRUE(SameCells(ScreenAtRead(2), quendle::ResultsCapture));
}

TEST_F(ViewSaveTest, AFileThatCannotBeReadIsToldAndNothingIsShown) {
    // The dialog names a file that the double does not hold, so reading it fails.
    Double().DialogAnswers = {"gone.pop"};
    Key(KeyV);
    Key(KeyR);
    const std::uint64_t changes = Console().Changes();

    CommandLoop();

    ASSERT_EQ(Double().MessageBoxes.size(), 1u);
    EXPECT_EQ(Double().MessageBoxes[0].Text, "Error while reading File from Disk");
    EXPECT_EQ(Double().MessageBoxes[0].Caption, "Program Message");
    EXPECT_EQ(Double().MessageBoxes[0].Style, 0x1040u);
    // No change had been made when the box opened, so the file is read before anything is drawn.
    EXPECT_EQ(Double().ConsoleChangesAtLastBox, changes);
    ASSERT_EQ(Shots.size(), 2u);  // no key awaited
    EXPECT_TRUE(SameCells(ScreenAtRead(1), quendle::ResultsCapture));  // no file, no banner
    EXPECT_EQ(quendle::RerunRequested, 1u);
    EXPECT_EQ(Double().OpenHandles, 0);
}

TEST_F(ViewSaveTest, AReadOnlyFileIsShown) {
    const auto file = PopFile({1, 40, 1, 90}, 4, quendle::PackedScreenBytes);
    Double().Files["locked.pop"] = {file, true};
    Double().DialogAnswers = {"locked.pop"};
    Key(KeyV);
    // With no further key queued, the first dry read ends the view and the next one ends the loop.
    CommandLoop();
    EXPECT_TRUE(SameCells(ScreenAtRead(1), WithBanner(Widened(file))));
    EXPECT_TRUE(Double().MessageBoxes.empty());
}

TEST_F(ViewSaveTest, AShortFileShowsEmptyCellsWhereItEnds) {
    const auto whole = PopFile({1, 40, 1, 90}, 7, quendle::PackedScreenBytes);
    // 180 bytes are 90 cells of two bytes. 1001 bytes are 500 whole cells and the character of one
    // more, whose attribute stays zero.
    const std::vector<std::vector<std::uint8_t>> shortFiles = {
        PopFile({1, 40, 1, 90}, 50, 180),   // one row
        PopFile({1, 40, 1, 90}, 60, 1001),  // ends inside a cell
        PopFile({1, 40, 1, 90}, 0, 0),      // header only
        {1, 40},                            // not even the header
        {},
    };
    for (const auto& file : shortFiles) {
        SCOPED_TRACE(file.size());
        SetUp();
        // A whole file first, so that leftovers of it would show.
        Double().Files["whole.pop"].Bytes = whole;
        Double().Files["short.pop"].Bytes = file;
        Double().DialogAnswers = {"whole.pop", "short.pop"};
        Key(KeyV);
        Key(platform::VK_ESCAPE);
        Key(KeyV);
        Key(platform::VK_ESCAPE);
        Key(KeyR);

        CommandLoop();

        // V, Esc, V, Esc, R: read 1 waits under the whole file and read 3 under the short one.
        ASSERT_EQ(Shots.size(), 5u);
        EXPECT_TRUE(SameCells(ScreenAtRead(1), WithBanner(Widened(whole))));
        EXPECT_TRUE(SameCells(ScreenAtRead(3), WithBanner(Widened(file))));
        // Even an empty file counts as read, so the error box is kept for files that cannot be
        // read.
        EXPECT_TRUE(Double().MessageBoxes.empty());
    }
}

TEST_F(ViewSaveTest, SaveWritesTheScreenAsItIsWhenSIsPressed) {
    // Something written after the capture is on the console, so it is saved too.
    quendle::PutText(4, 22, "OpenClipboard failed", 20);
    CellImage expected{};
    // The expectation comes from the console and not from ResultsCapture, which lacks the text
    // just written.
    quendle::ReadScreen(expected);
    Double().DialogAnswers = {"shot"};  // used as typed, no extension added
    Key(KeyS);
    Key(KeyR);

    CommandLoop();

    ExpectDialog(0, true);
    ASSERT_EQ(Double().Files.count("shot"), 1u);
    EXPECT_EQ(Double().Files["shot"].Bytes, Narrowed(expected));
    ASSERT_EQ(Double().MessageBoxes.size(), 1u);
    EXPECT_EQ(Double().MessageBoxes[0].Text, "Screen saved to Disk");
    EXPECT_EQ(quendle::RerunRequested, 1u);
    EXPECT_EQ(Shots.size(), 2u);
}

TEST_F(ViewSaveTest, SaveAfterViewHelpOrInfoSavesTheResults) {
    struct Before {
        const char* Name;
        std::uint16_t Key;
    };
    for (const Before before : {Before{"View", KeyV}, Before{"Help", 0x48}, Before{"Info", 0x49}}) {
        SCOPED_TRACE(before.Name);
        SetUp();
        // Viewed with another header: the saved file still carries the whole-screen one.
        Double().Files["other.pop"].Bytes = PopFile({5, 20, 10, 60}, 2, quendle::PackedScreenBytes);
        Double().DialogAnswers = {"other.pop", "saved.pop"};
        // Help and Info open no dialog, so the only answer must be the one for Save; with both
        // listed, Save would take the View's name.
        if (before.Key != KeyV) Double().DialogAnswers = {"saved.pop"};
        Key(before.Key);
        Key(platform::VK_ESCAPE);
        Key(KeyS);

        CommandLoop();

        ASSERT_EQ(Double().Files.count("saved.pop"), 1u);
        EXPECT_EQ(Double().Files["saved.pop"].Bytes, Narrowed(quendle::ResultsCapture));
    }
}

TEST_F(ViewSaveTest, CancelledSaveWritesNothing) {
    Key(KeyS);
    Key(KeyR);
    CommandLoop();
    ExpectDialog(0, true);
    EXPECT_TRUE(Double().Files.empty());
    EXPECT_TRUE(Double().CreateCalls.empty());
    EXPECT_TRUE(Double().MessageBoxes.empty());
    EXPECT_EQ(quendle::RerunRequested, 1u);
}

TEST_F(ViewSaveTest, ASavedScreenViewsBackCellForCell) {
    Double().DialogAnswers = {"round.pop", "round.pop"};
    Key(KeyS);
    Key(KeyV);
    Key(platform::VK_ESCAPE);
    CommandLoop();
    // S, V, the Esc that ends the view, and the dry read; read 2 is the view waiting.
    ASSERT_EQ(Shots.size(), 4u);
    // The capture carries attribute bits above the low byte; the file does not.
    CellImage expected = quendle::ResultsCapture;
    for (auto& cell : expected.Cells) cell.Attributes &= 0xFF;
    EXPECT_TRUE(SameCells(ScreenAtRead(2), WithBanner(expected)));
}

}  // namespace
