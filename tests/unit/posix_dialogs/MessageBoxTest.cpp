/*
 * Checks how message boxes answer keys, without drawing anything. A table of cases feeds key
 * sequences to a MessageBoxModel built from a style word, and two further tests read its buttons,
 * icon and focus directly. The last test goes through the platform's own dialog calls, which have
 * no terminal here and must answer as if cancelled. Each test builds its own model, so no focus or
 * answer carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Keys.h"
#include "platform/Platform.h"
#include "platform/posix/DialogText.h"
#include "platform/posix/FileDialogModel.h"
#include "platform/posix/MessageBoxModel.h"

namespace {

using namespace dialogs_test;
using platform::posix::MessageBoxModel;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// The style is a sum of Windows MB_ bits: 0x1000 system-modal, 0x20 question icon and 0x04 Yes/No.
// MessageStyle is 0x1000 plus 0x40, the information icon, with the button bits left at zero for a
// lone OK.
constexpr std::uint32_t ExitStyle = 0x1024;     // system-modal question, Yes and No
constexpr std::uint32_t MessageStyle = 0x1040;  // system-modal information, OK

struct BoxCase {
    const char* Name;
    std::uint32_t Style;
    // Must hold at least one key, since the test calls back() on it.
    std::vector<TerminalKey> Keys;  // the last one answers, none before it
    std::int32_t Answer;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoxCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.Name; }

class MessageBoxKeys : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxKeys, AnswerComesWithTheLastKeyOnly) {
    const BoxCase& c = GetParam();
    MessageBoxModel box(c.Style);
    // Comparing i + 1 with the size leaves out the last key without subtracting from an unsigned
    // number. With one key the loop does not run and that key alone must answer.
    for (std::size_t i = 0; i + 1 < c.Keys.size(); ++i)
        ASSERT_FALSE(box.Feed(c.Keys[i])) << "answered early, at key " << i;
    EXPECT_TRUE(box.Feed(c.Keys.back()));
    EXPECT_EQ(box.Answer(), c.Answer);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits. In YesNoTabWrapsAround the focus goes 0, 1, 0, and Enter then takes button 0, Yes.
INSTANTIATE_TEST_SUITE_P(
    Keys, MessageBoxKeys,
    ::testing::Values(
        BoxCase{"OkEnter", MessageStyle, {EnterKey()}, IDOK},
        BoxCase{"OkSpace", MessageStyle, {SpaceKey()}, IDOK},
        BoxCase{"OkEsc", MessageStyle, {EscKey()}, IDOK},
        BoxCase{"OkIgnoresLettersAndTab", MessageStyle,
                {CharKey(U'y'), CharKey(U'n'), TabKey(), CharKey(U'q'), EnterKey()}, IDOK},
        BoxCase{"YesNoEnterTakesTheDefaultYes", ExitStyle, {EnterKey()}, IDYES},
        BoxCase{"YesNoTabThenEnter", ExitStyle, {TabKey(), EnterKey()}, IDNO},
        BoxCase{"YesNoTabWrapsAround", ExitStyle, {TabKey(), TabKey(), EnterKey()}, IDYES},
        BoxCase{"YesNoRightThenSpace", ExitStyle, {RightKey(), SpaceKey()}, IDNO},
        BoxCase{"YesNoLeftWrapsToNo", ExitStyle, {LeftKey(), EnterKey()}, IDNO},
        BoxCase{"YesNoDownUpBackToYes", ExitStyle, {DownKey(), UpKey(), EnterKey()}, IDYES},
        BoxCase{"YesNoLowerY", ExitStyle, {CharKey(U'y')}, IDYES},
        BoxCase{"YesNoUpperY", ExitStyle, {CharKey(U'Y')}, IDYES},
        BoxCase{"YesNoLowerN", ExitStyle, {CharKey(U'n')}, IDNO},
        BoxCase{"YesNoNWhileYesHasFocus", ExitStyle, {TabKey(), TabKey(), CharKey(U'N')}, IDNO},
        BoxCase{"YesNoEsc", ExitStyle, {EscKey()}, IDNO},
        BoxCase{"YesNoResizeAndOtherKeysChangeNothing", ExitStyle,
                {ResizeKey(), CharKey(U'x'), HomeKey(), CharKey(U'1'), EnterKey()}, IDYES}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.Name); });

TEST(MessageBoxModel, StyleGivesButtonsIconAndEscAnswer) {
    const MessageBoxModel exitBox(ExitStyle);
    // An ASSERT, so that a wrong count ends the test before labels are asked for by index.
    ASSERT_EQ(exitBox.ButtonCount(), 2);
    EXPECT_STREQ(exitBox.ButtonLabel(0), "Yes");
    EXPECT_STREQ(exitBox.ButtonLabel(1), "No");
    EXPECT_EQ(exitBox.Icon(), '?');
    EXPECT_EQ(exitBox.Focus(), 0);
    EXPECT_EQ(exitBox.CancelAnswer(), IDNO);

    const MessageBoxModel messageBox(MessageStyle);
    ASSERT_EQ(messageBox.ButtonCount(), 1);
    EXPECT_STREQ(messageBox.ButtonLabel(0), "OK");
    EXPECT_EQ(messageBox.Icon(), 'i');
    EXPECT_EQ(messageBox.CancelAnswer(), IDOK);

    // A style of plain MB_OK has no icon bits, and the model reports that as 0, not as a blank
    // character.
    EXPECT_EQ(MessageBoxModel(platform::MB_OK).Icon(), 0);
}

TEST(MessageBoxModel, FocusFollowsTabAndArrows) {
    MessageBoxModel box(ExitStyle);
    // With two buttons the focus wraps both ways: Tab moves 0 to 1, Right 1 to 0, and Left 0 back
    // to 1. Moving it must not finish the box.
    box.Feed(TabKey());
    EXPECT_EQ(box.Focus(), 1);
    box.Feed(RightKey());
    EXPECT_EQ(box.Focus(), 0);
    box.Feed(LeftKey());
    EXPECT_EQ(box.Focus(), 1);
    EXPECT_FALSE(box.Done());
}

// Unit tests run without a terminal: the calls answer as Esc would, at once.
TEST(DialogsWithoutTerminal, AnswerAsEscWould) {
    // The two styles show that Esc has no fixed answer: it is No where there is a No button and OK
    // where OK is the sole one.
    EXPECT_EQ(platform::MessageBoxA(nullptr, "Confirm exit the program ?", "Exit Program",
                                    ExitStyle),
              IDNO);
    EXPECT_EQ(platform::MessageBoxA(nullptr, "Screen saved to Disk", "Program Message",
                                    MessageStyle),
              IDOK);

    char name[260] = "";
    // Pairs of description and pattern, each ended by a zero. The literal's own closing zero
    // supplies the empty string that ends the list.
    const char filter[] = "POP files *.pop\0*.pop\0";
    platform::OPENFILENAMEA record{};
    record.lStructSize = 76;
    record.lpstrFilter = filter;
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    record.lpstrTitle = "Open a Screen File to Display";
    record.Flags = 0x281004;
    EXPECT_FALSE(platform::GetOpenFileNameA(&record));
    EXPECT_EQ(name[0], '\0');
    // The record is used again with other flags, so the second check also relies on the first call
    // having left name empty.
    record.Flags = 0x280006;
    EXPECT_FALSE(platform::GetSaveFileNameA(&record));
    EXPECT_EQ(name[0], '\0');
}

}  // namespace
