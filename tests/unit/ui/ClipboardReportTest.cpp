/*
 * Checks the text report that CopyCommand puts on the clipboard, from the captured results through
 * ReportBuffer to the clipboard and the message shown to the user. The fixture marks a few cells
 * of ResultsCapture, and the tests compare the bytes in the double's clipboard with text rebuilt
 * from that capture. Failures are switched on one at a time through flags of the double. Between
 * cases in a loop SetUp is called again, since the capture, the console and the double are shared
 * state that each case changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/unit/ui/UiFixture.h"
#include "ui/ClipboardReport.h"

namespace {

using namespace uitest;

// The report that the first rows of image give, each as the screen shows it.
std::string ReportOf(const CellImage& image, int rows) {
    // Opening and closing marks take 8 + 9 = 17 characters and a row takes 90 columns and a line
    // break, 92. Ten rows thus give 17 + 920 = 937 characters.
    std::string text = "[code]\r\n";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column)
            text += static_cast<char>(image.At(column, row).Char & 0xFF);
        text += "\r\n";
    }
    return text + "[/code]\r\n";
}

// Built from the whole byte range, not up to the first zero, so the closing zero on the clipboard
// is part of what the tests compare.
std::string ClipboardString() {
    const auto& bytes = testdouble::Get().ClipboardText;
    return std::string(bytes.begin(), bytes.end());
}

class ClipboardReportTest : public UiTest {
protected:
    void SetUp() override {
        // Runs first, so that nothing it prepares can overwrite the three cells set below.
        UiTest::SetUp();
        // Box-drawing characters travel in the console's own code.
        quendle::ResultsCapture.At(0, 0).Char = 0xC9;
        quendle::ResultsCapture.At(1, 0).Char = 0xCD;
        quendle::ResultsCapture.At(0, 3).Char = 0xB3;
    }
};

TEST_F(ClipboardReportTest, TenRowsOfTheResultsAsOemText) {
    // Puts the capture on the console so that RowText can read the rows back from there, a second
    // source for the expected text beside ReportOf.
    quendle::WriteScreen(quendle::ResultsCapture);
    quendle::CopyCommand();

    std::string expected = "[code]\r\n";
    for (int row = 0; row < 10; ++row) expected += testdouble::RowText(row) + "\r\n";
    expected += "[/code]\r\n";
    expected.push_back('\0');
    EXPECT_EQ(expected.size(), 938u);
    EXPECT_EQ(ClipboardString(), expected);
    EXPECT_EQ(std::strlen(quendle::ReportBuffer.data()), 937u);
    EXPECT_EQ(Double().ClipboardFormat, platform::CF_OEMTEXT);
    EXPECT_EQ(Double().LiveBlocks, 0);
    EXPECT_FALSE(Double().ClipboardOpen);
    ASSERT_EQ(Double().MessageBoxes.size(), 1u);
    EXPECT_EQ(Double().MessageBoxes[0].Text, "Results copied as text into Win Clipboard");
    EXPECT_EQ(Double().MessageBoxes[0].Caption, "Program Message");
    EXPECT_EQ(Double().MessageBoxes[0].Style, 0x1040u);
}

TEST_F(ClipboardReportTest, AClipboardThatCannotConfirmIsSaidToHaveBeenSentTheText) {
    Double().ClipboardUnconfirmed = true;
    quendle::WriteScreen(quendle::ResultsCapture);
    quendle::CopyCommand();
    ASSERT_EQ(Double().MessageBoxes.size(), 1u);
    EXPECT_EQ(Double().MessageBoxes[0].Text, "Results sent as text to the terminal's clipboard");
    EXPECT_EQ(Double().MessageBoxes[0].Caption, "Program Message");
}

TEST_F(ClipboardReportTest, TheReportComesFromTheCaptureNotTheLiveConsole) {
    // Changes the console alone; the capture keeps its old row 0, and that is what must be copied.
    quendle::PutText(0, 0, "written after the capture", 25);
    quendle::CopyCommand();
    EXPECT_EQ(ClipboardString(), ReportOf(quendle::ResultsCapture, 10) + '\0');
}

TEST_F(ClipboardReportTest, EveryRowCountedGives92CharactersAndTheFrame) {
    for (const std::uint32_t rows : {0u, 1u, 6u, 10u, 38u, 40u}) {
        SCOPED_TRACE(rows);
        quendle::ReportRowCount = rows;
        quendle::BuildReport();
        const std::string text = quendle::ReportBuffer.data();
        // No rows leave just the 17 characters of the marks; 40 rows give 17 + 3680 = 3697, and
        // ReportBuffer must hold these and a closing zero.
        EXPECT_EQ(text.size(), 17u + 92u * rows);
        EXPECT_EQ(text, ReportOf(quendle::ResultsCapture, static_cast<int>(rows)));
    }
}

TEST_F(ClipboardReportTest, AZeroCharacterEndsTheBodyAtOnce) {
    struct ZeroCase {
        int Column, Row;
        std::string Body;  // between "[code]\r\n" and "[/code]\r\n"
    };
    // Skips the 8 characters of the opening mark and leaves out the closing one. The cases call
    // this before the loop puts a zero in any cell, so the bodies hold the untouched capture.
    auto rowsOf = [](int rows) { return ReportOf(quendle::ResultsCapture, rows).substr(8, 92u * rows); };
    auto partOf = [](int row, int count) {
        std::string part;
        for (int column = 0; column < count; ++column)
            part += static_cast<char>(quendle::ResultsCapture.At(column, row).Char & 0xFF);
        return part;
    };
    const ZeroCase cases[] = {
        {0, 0, ""},
        {45, 3, rowsOf(3) + partOf(3, 45)},
        {89, 9, rowsOf(9) + partOf(9, 89)},
        {0, 5, rowsOf(5)},
        {0, 10, rowsOf(10)},  // beyond the rows copied: no effect
    };
    for (const ZeroCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Column << "," << c.Row);
        // Restores the capture, or the zero of the case before would end this body early.
        SetUp();
        quendle::ResultsCapture.At(c.Column, c.Row).Char = 0;
        quendle::CopyCommand();
        EXPECT_EQ(ClipboardString(), "[code]\r\n" + c.Body + "[/code]\r\n" + '\0');
    }
}

TEST_F(ClipboardReportTest, EachFailureIsToldAtRow22) {
    struct FailureCase {
        const char* Text;
        // Pointer to the member of the double's state that makes this one call fail.
        bool testdouble::State::*Flag;
        bool LineBreak, Confirms, Copied;
    };
    const FailureCase cases[] = {
        {"OpenClipboard failed", &testdouble::State::FailOpenClipboard, true, false, false},
        {"GlobalAlloc failed", &testdouble::State::FailGlobalAlloc, true, false, false},
        {"SetClipboardData failed", &testdouble::State::FailSetClipboardData, true, false, false},
        {"CloseClipboard failed", &testdouble::State::FailCloseClipboard, false, true, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Text);
        SetUp();
        Double().*c.Flag = true;
        Double().ClipboardText = {'o', 'l', 'd', 0};  // what another program left there
        quendle::SetTextColor(14, 1);

        quendle::CopyCommand();

        const int length = static_cast<int>(std::strlen(c.Text));
        EXPECT_EQ(testdouble::Text(4, 22, length), c.Text);
        // Yellow text on blue: 1 * 16 + 14 = 0x1E, the colour set before the command, so the
        // message must use the current colour.
        for (int column = 4; column < 4 + length; ++column)
            ASSERT_EQ(Console().Cell(column, 22).Attributes, 0x1E);
        EXPECT_EQ(Console().Cell(4 + length, 22).Char, quendle::ResultsCapture.At(4 + length, 22).Char);  // no more
        const platform::COORD cursor = Console().CursorPosition();
        // The first three messages end with a line break and leave the cursor at the start of row
        // 23. "CloseClipboard failed" has 21 characters and leaves it at column 25 of row 22.
        EXPECT_EQ(cursor.X, c.LineBreak ? 0 : 4 + length);
        EXPECT_EQ(cursor.Y, c.LineBreak ? 23 : 22);
        // When only closing fails the text is already on the clipboard, so the user still gets the
        // confirmation.
        EXPECT_EQ(Double().MessageBoxes.size(), c.Confirms ? 1u : 0u);
        EXPECT_EQ(Double().LiveBlocks, 0);
        EXPECT_FALSE(Double().ClipboardOpen);
        if (c.Copied) {
            EXPECT_EQ(ClipboardString(), ReportOf(quendle::ResultsCapture, 10) + '\0');
        } else if (c.Flag != &testdouble::State::FailOpenClipboard) {
            EXPECT_TRUE(Double().ClipboardText.empty());  // emptied before the block came
        }
    }
}

TEST_F(ClipboardReportTest, AClipboardHeldElsewhereIsNeitherEmptiedNorClosed) {
    Double().ClipboardOpen = true;  // another program has it open
    Double().ClipboardText = {'o', 'l', 'd', 0};
    // Calls CopyReport directly to see its result. Closing is allowed only after an open that
    // succeeded, so the other program's hold and its text must both survive.
    EXPECT_FALSE(quendle::CopyReport());
    EXPECT_TRUE(Double().ClipboardOpen);
    EXPECT_EQ(ClipboardString(), std::string("old") + '\0');
    EXPECT_EQ(testdouble::Text(4, 22, 20), "OpenClipboard failed");
}

}  // namespace
