/*
 * Checks saving and loading of screen files against a file system held in memory by the test
 * double. A test puts files and faults into the double, calls WriteScreenFile or ReadScreenFile,
 * then looks at the files, message boxes, open handles and recorded calls left behind. A save
 * normally writes a temporary file and moves it over the target; where that cannot be done it
 * writes the target in place, once there is room. The double and SaveHeader are shared state, so
 * SetUp runs before each test and again before each further round inside one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/ScreenFilePlaces.h"
#include "screen/Screens.h"
#include "platform/testdouble/TestDouble.h"
#include "screen/ScreenFiles.h"

namespace {

using quendle::PackedScreen;
using quendle::PackedScreenBytes;

// Byte i is seed + 7 * i modulo 256, so Pattern(3) starts 3, 10, 17. Neighbouring bytes differ,
// which makes a shifted copy show, and two different seeds differ at every position.
PackedScreen Pattern(std::uint8_t seed) {
    PackedScreen body{};
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(seed + i * 7);
    return body;
}

// Builds the expected or existing content of a file: the header, then the first bodyBytes of the
// body. bodyBytes must not exceed the size of the body, as the copy does not check it.
std::vector<std::uint8_t> FileBytes(std::vector<std::uint8_t> header, const PackedScreen& body,
                                    std::size_t bodyBytes = PackedScreenBytes) {
    header.insert(header.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(bodyBytes));
    return header;
}

class ScreenFiles : public ::testing::Test {
protected:
    // Tests with several rounds call this by hand, which also drops the messages and calls
    // recorded so far. A round must therefore put its files and faults in place after the call,
    // not before.
    void SetUp() override {
        testdouble::Reset();
        quendle::SaveHeader = quendle::WholeScreenHeader;
    }
    testdouble::State& Double() { return testdouble::Get(); }
    void ExpectOneMessage(const char* text) {
        // The ASSERT guards the index 0 used after it. It leaves this helper alone, so the calling
        // test goes on with its other checks.
        ASSERT_EQ(Double().MessageBoxes.size(), 1u);
        EXPECT_EQ(Double().MessageBoxes[0].Text, text);
        EXPECT_EQ(Double().MessageBoxes[0].Caption, "Program Message");
        EXPECT_EQ(Double().MessageBoxes[0].Style, 0x1040u);
    }
    // Lists what is left in the double, so a forgotten temporary file shows up as an extra name.
    // The names come in the order Files iterates, which a comparison with two names depends on.
    std::vector<std::string> FileNames() {
        std::vector<std::string> names;
        for (const auto& [name, file] : Double().Files) names.push_back(name);
        return names;
    }
};

TEST_F(ScreenFiles, SavedFileReadsBackBehindTheWholeScreenHeader) {
    const PackedScreen body = Pattern(3);
    quendle::WriteScreenFile("shot.pop", body);
    ExpectOneMessage("Screen saved to Disk");
    // Compared before Files["shot.pop"] is used, because indexing adds an entry for a name that is
    // missing and would hide that no file was made.
    EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
    EXPECT_EQ(Double().Files["shot.pop"].Bytes, FileBytes({1, 40, 1, 90}, body));
    EXPECT_EQ(Double().OpenHandles, 0);

    PackedScreen read{};
    quendle::ReadScreenFile("shot.pop", read);
    EXPECT_EQ(read, body);
    EXPECT_EQ(quendle::SaveHeader.Bottom, 40);
}

TEST_F(ScreenFiles, SavingReplacesAnExistingFile) {
    // The old file has another header and 100 bytes of body, so neither its content nor its length
    // may survive.
    Double().Files["shot.pop"].Bytes = FileBytes({5, 20, 10, 60}, Pattern(9), 100);
    const PackedScreen body = Pattern(1);
    quendle::WriteScreenFile("shot.pop", body);
    ExpectOneMessage("Screen saved to Disk");
    EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
    EXPECT_EQ(Double().Files["shot.pop"].Bytes, FileBytes({1, 40, 1, 90}, body));
}

TEST_F(ScreenFiles, SavingSkipsATemporaryNameThatIsTaken) {
    Double().Files["shot.pop.~0"].Bytes = {42};
    quendle::WriteScreenFile("shot.pop", Pattern(1));
    ExpectOneMessage("Screen saved to Disk");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"shot.pop", "shot.pop.~0"}));
    // The file already there still holds its single byte: a save may neither overwrite it nor
    // clear it away with its own temporary.
    EXPECT_EQ(Double().Files["shot.pop.~0"].Bytes, std::vector<std::uint8_t>{42});
}

TEST_F(ScreenFiles, FileIsReadAsAWholeScreenWhateverItsSize) {
    const PackedScreen body = Pattern(5);
    PackedScreen former{};
    former.fill(0xEE);
    PackedScreen firstRowOnly = former;
    // One row is 90 cells of two bytes, 180 bytes. The rest keeps 0xEE, which is what a read that
    // ends early must leave.
    std::copy(body.begin(), body.begin() + 180, firstRowOnly.begin());

    struct Case {
        const char* What;
        std::vector<std::uint8_t> File;
        PackedScreen Expected;
    };
    std::vector<std::uint8_t> overlong = FileBytes({1, 40, 1, 90}, body);
    // 100 bytes beyond the screen, which must not reach the destination.
    overlong.insert(overlong.end(), 100, 0x55);
    // The bounds in a file's header do not limit the read: {5, 20, 10, 60} still gives the whole
    // body. The length of the file does, down to a header alone, which changes nothing.
    const Case cases[] = {
        {"another header", FileBytes({5, 20, 10, 60}, body), body},
        {"header and one row", FileBytes({1, 40, 1, 90}, body, 180), firstRowOnly},
        {"longer than a screen", overlong, body},
        {"header alone", {1, 40, 1, 90}, former},
    };
    for (const Case& c : cases) {
        SetUp();
        Double().Files["in.pop"].Bytes = c.File;
        // Starts from 0xEE and not from zeros, so bytes the read did not touch can be told from
        // bytes it cleared.
        PackedScreen destination = former;
        quendle::ReadScreenFile("in.pop", destination);
        EXPECT_EQ(destination, c.Expected) << c.What;
        EXPECT_EQ(Double().OpenHandles, 0) << c.What;
        EXPECT_EQ(Double().Files["in.pop"].Bytes, c.File) << c.What;
    }
}

TEST_F(ScreenFiles, ReadOnlyFileIsReadWithReadAccessAlone) {
    const PackedScreen body = Pattern(7);
    // The second value marks the file read-only, so opening it with write access as well would be
    // refused.
    Double().Files["TESTHELP.POP"] = {FileBytes({1, 40, 1, 90}, body), true};
    PackedScreen destination{};
    quendle::ReadScreenFile("TESTHELP.POP", destination);
    EXPECT_EQ(destination, body);
    // GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING.
    EXPECT_EQ(Double().CreateCalls, std::vector<std::string>{"TESTHELP.POP 2147483648 1 3"});
}

TEST_F(ScreenFiles, MissingFileLeavesTheDestinationAsItWas) {
    // A pattern instead of zeros, so that clearing the destination on a failed open would be
    // noticed.
    PackedScreen destination = Pattern(2);
    quendle::ReadScreenFile("absent.pop", destination);
    EXPECT_EQ(destination, Pattern(2));
    EXPECT_EQ(Double().OpenHandles, 0);
}

TEST_F(ScreenFiles, SavingWhereNothingCanBeCreatedLeavesNothingBehind) {
    Double().ReadOnlyFolders = {"locked"};
    quendle::WriteScreenFile("locked/shot.pop", Pattern(1));
    ExpectOneMessage("Error while saving initial 4 bytes to Disk");
    EXPECT_TRUE(Double().Files.empty());
    // A free name that cannot be made: no other name is tried.
    EXPECT_EQ(Double().CreateCalls.size(), 1u);

    SetUp();
    // 300 characters are more than the 259 a path may have, so the save fails at its first step
    // and reports the header, as in the locked folder.
    const std::string tooLong(300, 'x');
    quendle::WriteScreenFile(tooLong.c_str(), Pattern(1));
    ExpectOneMessage("Error while saving initial 4 bytes to Disk");
    EXPECT_TRUE(Double().Files.empty());
}

TEST_F(ScreenFiles, FailedReplacementKeepsTheOldFileAndNoTemporary) {
    // WriteBudget is the number of bytes that can be written in all, and -1 sets no limit: 4 +
    // 1000 lets the header through and stops within the body. ShortWriteSucceeds makes a cut write
    // report success, so the save has to compare the count of bytes written and not trust the
    // result alone.
    struct Fault {
        const char* What;
        std::int64_t WriteBudget;
        bool ShortWriteSucceeds, FailFlush, FailMove;
        const char* Message;
    };
    // The message tells how far the save came. Fewer than 4 bytes give the header message, while a
    // cut body or a failed flush gives the file message.
    constexpr Fault Faults[] = {
        {"header cut short", 2, false, false, false, "Error while saving initial 4 bytes to Disk"},
        {"body cut short", 4 + 1000, false, false, false, "Error while saving File to Disk"},
        {"header cut short, reported written", 2, true, false, false, "Error while saving initial 4 bytes to Disk"},
        {"body cut short, reported written", 4 + 1000, true, false, false, "Error while saving File to Disk"},
        {"nothing written, reported written", 0, true, false, false, "Error while saving initial 4 bytes to Disk"},
        {"flush fails", -1, false, true, false, "Error while saving File to Disk"},
    };
    const std::vector<std::uint8_t> old = FileBytes({5, 20, 10, 60}, Pattern(9));
    for (const Fault& f : Faults) {
        SetUp();
        Double().Files["shot.pop"].Bytes = old;
        Double().WriteBudget = f.WriteBudget;
        Double().ShortWriteSucceeds = f.ShortWriteSucceeds;
        Double().FailFlush = f.FailFlush;
        Double().FailMove = f.FailMove;
        quendle::WriteScreenFile("shot.pop", Pattern(1));
        // Failures inside ExpectOneMessage are reported at the helper's own place, so the trace is
        // what names the case.
        SCOPED_TRACE(f.What);
        ExpectOneMessage(f.Message);
        EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
        // The old bytes survive because the faults strike the temporary file, before anything is
        // moved over the target.
        EXPECT_EQ(Double().Files["shot.pop"].Bytes, old);
        EXPECT_EQ(Double().OpenHandles, 0);
    }
}

TEST_F(ScreenFiles, ReadOnlyTargetIsNotReplaced) {
    const std::vector<std::uint8_t> old = FileBytes({1, 40, 1, 90}, Pattern(9));
    Double().Files["shot.pop"] = {old, true};
    quendle::WriteScreenFile("shot.pop", Pattern(1));
    // Refused as opening it for writing refuses it: before anything is written.
    ExpectOneMessage("Error while saving initial 4 bytes to Disk");
    // A move could replace a read-only file without opening it, so the refusal has to come from a
    // check of its own. No temporary may be left either.
    EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
    EXPECT_EQ(Double().Files["shot.pop"].Bytes, old);
}

TEST_F(ScreenFiles, ShortWriteToANewNameLeavesNoFile) {
    struct Case {
        const char* What;
        std::int64_t WriteBudget;
        const char* Message;
    };
    // Both budgets stop one byte short: 3 of the 4 header bytes, and 7199 of the 7200 body bytes.
    // A check for merely some bytes written would miss them.
    constexpr Case Cases[] = {
        {"header", 3, "Error while saving initial 4 bytes to Disk"},
        {"body", 4 + 7199, "Error while saving File to Disk"},
    };
    for (const Case& c : Cases) {
        SetUp();
        Double().WriteBudget = c.WriteBudget;
        Double().ShortWriteSucceeds = true;
        quendle::WriteScreenFile("fresh.pop", Pattern(1));
        SCOPED_TRACE(c.What);
        ExpectOneMessage(c.Message);
        // Neither the target nor the temporary remains, so a failed first save does not leave a
        // cut file that looks like a screen.
        EXPECT_TRUE(Double().Files.empty());
        EXPECT_EQ(Double().OpenHandles, 0);
    }
}

TEST_F(ScreenFiles, ReplacedFileKeepsItsAttributes) {
    // The moved file is a new one, so hidden and archive must be carried over to it from the file
    // it replaces.
    Double().Files["shot.pop"] = {FileBytes({5, 20, 10, 60}, Pattern(9)), false,
                                  platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_ARCHIVE};
    const PackedScreen body = Pattern(4);
    quendle::WriteScreenFile("shot.pop", body);
    ExpectOneMessage("Screen saved to Disk");
    EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
    EXPECT_EQ(Double().Files["shot.pop"].Bytes, FileBytes({1, 40, 1, 90}, body));
    EXPECT_EQ(Double().Files["shot.pop"].Attributes, platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(ScreenFiles, FileWithOtherNamesIsWrittenInPlaceOnceTheNewContentIsSafe) {
    // Longer than a screen file, so that writing in place must also cut it.
    std::vector<std::uint8_t> old = FileBytes({5, 20, 10, 60}, Pattern(9));
    // The old file is now 7504 bytes and a screen file 7204, so without the cut 300 old bytes
    // would stay at the end.
    old.insert(old.end(), 300, 0x77);
    const PackedScreen body = Pattern(2);
    // The budget is shared by the temporary copy and the write in place. With 4 + 7200 + 2 the
    // copy takes 7204 bytes and leaves 2 for the target, which is less than its header. Untouched
    // marks the cases that fail while still on the copy, where the target must keep its old bytes.
    struct Case {
        const char* What;
        std::int64_t WriteBudget;
        bool FailFlush;
        const char* Message;
        bool Untouched;
    };
    constexpr Case Cases[] = {
        {"all goes well", -1, false, "Screen saved to Disk", false},
        {"temporary cut short", 4 + 1000, false, "Error while saving File to Disk", true},
        {"temporary not flushed", -1, true, "Error while saving File to Disk", true},
        // Past the point of no return: the shared file is part-written.
        {"in-place header cut short", 4 + 7200 + 2, false, "Error while saving initial 4 bytes to Disk", false},
    };
    for (const Case& c : Cases) {
        SetUp();
        // The last value is the number of names the file has. A move would replace it under one
        // name and leave the other two with the old content, hence the write in place.
        Double().Files["shot.pop"] = {old, false, 0, 3};
        Double().WriteBudget = c.WriteBudget;
        Double().FailFlush = c.FailFlush;
        quendle::WriteScreenFile("shot.pop", body);
        SCOPED_TRACE(c.What);
        ExpectOneMessage(c.Message);
        EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
        EXPECT_EQ(Double().Files["shot.pop"].Links, 3u);
        EXPECT_EQ(Double().OpenHandles, 0);
        if (c.Untouched) {
            EXPECT_EQ(Double().Files["shot.pop"].Bytes, old);
        } else if (c.WriteBudget < 0) {
            EXPECT_EQ(Double().Files["shot.pop"].Bytes, FileBytes({1, 40, 1, 90}, body));
        } else {
            // The first two bytes were overwritten, 5 and 20 by 1 and 40, so the content is no
            // longer the old one. What the rest holds is not laid down here.
            EXPECT_NE(Double().Files["shot.pop"].Bytes, old);
        }
    }
}

// Where the replacement is refused (a file mounted over its name, an owner the user cannot
// give a file to) or the folder takes no new file, the file is written where it is, once
// the room for it is sure; without room it stays as it was.
TEST_F(ScreenFiles, WhereTheFileCannotBeReplacedItIsWrittenInPlace) {
    // FailMove lets the temporary be made but refuses the move, while FolderFull stops the
    // temporary itself. FailReserve then takes away the room that must be set aside before the
    // first byte of the target is changed.
    struct Case {
        const char* What;
        bool FailMove, FolderFull, FailReserve;
        const char* Message;
        bool Written;
    };
    const Case cases[] = {
        {"the replacement refused", true, false, false, "Screen saved to Disk", true},
        {"a folder that takes no new file", false, true, false, "Screen saved to Disk", true},
        {"refused, and no room", true, false, true, "Error while saving File to Disk", false},
        {"no new file, and no room", false, true, true, "Error while saving File to Disk", false},
    };
    const std::vector<std::uint8_t> old = FileBytes({5, 20, 10, 60}, Pattern(9));
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.What);
        Double().Files["shot.pop"].Bytes = old;
        Double().FailMove = c.FailMove;
        // The folder of a name without a slash is ".".
        if (c.FolderFull) Double().ReadOnlyFolders = {"."};
        Double().FailReserve = c.FailReserve;
        quendle::WriteScreenFile("shot.pop", Pattern(1));
        ExpectOneMessage(c.Message);
        EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
        EXPECT_EQ(Double().Files["shot.pop"].Bytes, c.Written ? FileBytes({1, 40, 1, 90}, Pattern(1)) : old);
        EXPECT_EQ(Double().OpenHandles, 0);
    }
}

// Every way to a write in place writes the file in one piece and cuts it while ending
// signals wait, and lets them go at once after; the copy beside it is written as usual.
TEST_F(ScreenFiles, AWriteInPlaceIsOneWriteAndACutWhileEndingSignalsWait) {
    struct Case {
        const char* What;
        std::uint32_t Links;
        bool FailMove, FolderFull;
        std::vector<std::string> TargetSteps;
    };
    // The steps expected on the target: one write of 4 + 7200 bytes, then setting the end of the
    // file, each marked as done while signals were held. Two writes, or a cut after the signals
    // are let go, would change this list.
    const std::vector<std::string> held{"write shot.pop 7204 held", "end shot.pop held"};
    const Case cases[] = {
        {"a file of several names", 2, false, false, held},
        {"the replacement refused", 1, true, false, held},
        {"a folder that takes no new file", 1, false, true, held},
        {"replaced by a move: nothing written in place", 1, false, false, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.What);
        // 9000 bytes are longer than a screen file, so the cut after the write has something to
        // remove.
        Double().Files["shot.pop"] = {std::vector<std::uint8_t>(9000, 0x55), false, 0, c.Links};
        Double().FailMove = c.FailMove;
        if (c.FolderFull) Double().ReadOnlyFolders = {"."};
        quendle::WriteScreenFile("shot.pop", Pattern(5));
        ExpectOneMessage("Screen saved to Disk");
        EXPECT_EQ(Double().Files["shot.pop"].Bytes, FileBytes({1, 40, 1, 90}, Pattern(5)));
        // Looked at after the save has returned: signals left held would keep the program from
        // being ended.
        EXPECT_FALSE(Double().EndingSignalsHeld);
        std::vector<std::string> target, elsewhere;
        // Sorts the steps into those on the target and the others, such as writes to the
        // temporary. The space before the name keeps out longer names that merely end in shot.pop.
        for (const std::string& step : Double().FileSteps)
            (step.find(" shot.pop") != std::string::npos ? target : elsewhere).push_back(step);
        EXPECT_EQ(target, c.TargetSteps);
        // Writing the copy does not endanger the target, so signals need not wait for it.
        for (const std::string& step : elsewhere) EXPECT_EQ(step.find("held"), std::string::npos) << step;
    }
}

// A file of several names is written in place only where the room for it is sure: with
// none, it stays as it was.
TEST_F(ScreenFiles, ASharedFileWithoutRoomForItStaysAsItWas) {
    // At 500 bytes the old file would have to grow to 7204, so the room cannot come from the file
    // itself.
    const std::vector<std::uint8_t> old(500, 0x41);
    quendle::PackedScreen body{};
    body.fill(0x33);
    Double().Files["shot.pop"] = {old, false, 0, 2};
    Double().FailReserve = true;
    quendle::WriteScreenFile("shot.pop", body);
    ExpectOneMessage("Error while saving File to Disk");
    EXPECT_EQ(Double().Files["shot.pop"].Bytes, old);
    EXPECT_EQ(FileNames(), std::vector<std::string>{"shot.pop"});
    EXPECT_EQ(Double().OpenHandles, 0);
}

TEST_F(ScreenFiles, TemporaryNameKeepsAPathOf259CharactersWithinTheLimit) {
    // A folder that leaves room for a two- or one-character name only.
    struct Case {
        const char* Name;
        std::string Prefix;  // of the temporary names the name leaves room for
    };
    const Case cases[] = {{"ab", "~"}, {"x", ""}};
    for (const Case& c : cases) {
        // One character goes to the slash. For "ab" the folder is 256 characters long, and 256 + 1
        // + 2 gives 259.
        const std::string folder(259 - std::strlen(c.Name) - 1, 'd');
        const std::string target = folder + "/" + c.Name;
        ASSERT_EQ(target.size(), 259u);
        // The names the save may try, as long as the target's name at most. For "ab" these are
        // "~0" to "~z", 36 of them; for "x" they are single characters without x itself, 35.
        std::vector<std::string> candidates;
        // The target's own name is not one of them.
        for (const char digit : std::string("0123456789abcdefghijklmnopqrstuvwxyz"))
            if (folder + "/" + c.Prefix + digit != target) candidates.push_back(folder + "/" + c.Prefix + digit);

        // Every name but one taken by files left behind: the free one serves.
        SetUp();
        // Leaves the last candidate, the one ending in z, as the one free name, so the save must
        // keep looking until it finds it.
        for (std::size_t i = 0; i + 1 < candidates.size(); ++i) Double().Files[candidates[i]].Bytes = {9};
        const PackedScreen body = Pattern(6);
        quendle::WriteScreenFile(target.c_str(), body);
        SCOPED_TRACE(c.Name);
        ExpectOneMessage("Screen saved to Disk");
        EXPECT_EQ(Double().Files[target].Bytes, FileBytes({1, 40, 1, 90}, body));
        // One candidate was left free and the target has been added, so the count equals the
        // number of candidates. The temporary is gone again.
        EXPECT_EQ(Double().Files.size(), candidates.size());
        EXPECT_EQ(Double().Files.count(candidates.back()), 0u);
        // The position of the first space is the length of the name, since the names here have no
        // spaces.
        for (const std::string& call : Double().CreateCalls) EXPECT_LE(call.find(' '), 259u) << call;

        // Every name taken: nothing is written, and what was there stays.
        SetUp();
        for (const std::string& candidate : candidates) Double().Files[candidate].Bytes = {9};
        quendle::WriteScreenFile(target.c_str(), body);
        ExpectOneMessage("Error while saving initial 4 bytes to Disk");
        // The target did not exist before, so an equal count means it was not created.
        EXPECT_EQ(Double().Files.size(), candidates.size());
        for (const std::string& candidate : candidates)
            EXPECT_EQ(Double().Files[candidate].Bytes, std::vector<std::uint8_t>{9});
    }
}

TEST_F(ScreenFiles, TemporaryFileIsAShortNameInTheTargetsFolder) {
    Double().Files["shots/old.pop"].Bytes = {1};
    quendle::WriteScreenFile("shots/old.pop", Pattern(1));
    ExpectOneMessage("Screen saved to Disk");
    std::vector<std::string> made;
    for (const std::string& call : Double().CreateCalls)
        if (call.substr(call.size() - 2) == " 1") made.push_back(call.substr(0, call.find(' ')));  // CREATE_NEW
    ASSERT_EQ(made.size(), 1u);
    // Eight characters after the folder: the tilde and seven digits or small letters, which the
    // next two checks look at in turn.
    EXPECT_EQ(made[0].size(), std::string("shots/").size() + 8);
    EXPECT_EQ(made[0].substr(0, 7), "shots/~");
    EXPECT_EQ(made[0].find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 7), std::string::npos);
    // Successive saves look for their names apart.
    quendle::WriteScreenFile("shots/old.pop", Pattern(2));
    std::vector<std::string> second;
    // There is no SetUp between the two saves, so the calls of both are in the list and the first
    // name is found again at index 0.
    for (const std::string& call : Double().CreateCalls)
        if (call.substr(call.size() - 2) == " 1") second.push_back(call.substr(0, call.find(' ')));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(second[1], second[0]);
    EXPECT_EQ(FileNames(), std::vector<std::string>{"shots/old.pop"});
}

TEST_F(ScreenFiles, HelpAndInfoScreensComeFromTheirFilesOrStayBlack) {
    const PackedScreen help = Pattern(11);
    Double().Files["TESTHELP.POP"].Bytes = FileBytes({1, 40, 1, 90}, help);
    // Fills the info screen with visible cells first, so that black must come from the load and
    // not from the initial state.
    quendle::InfoScreen.Cells.fill({0x41, 0x1F});
    quendle::LoadStartScreens();
    for (int cell = 0; cell < quendle::ScreenCells; ++cell) {
        const auto& c = quendle::HelpScreen.Cells[static_cast<std::size_t>(cell)];
        // A cell is two bytes in the file body, the character and then its attribute: cell 5 comes
        // from bytes 10 and 11.
        ASSERT_EQ(c.Char, help[static_cast<std::size_t>(2 * cell)]) << "help cell " << cell;
        ASSERT_EQ(c.Attributes, help[static_cast<std::size_t>(2 * cell + 1)]) << "help cell " << cell;
        ASSERT_EQ(quendle::InfoScreen.Cells[static_cast<std::size_t>(cell)].Char, 0) << "info cell " << cell;
        ASSERT_EQ(quendle::InfoScreen.Cells[static_cast<std::size_t>(cell)].Attributes, 0) << "info cell " << cell;
    }

    // A second start without the file: the body read the first time is not reused.
    SetUp();
    // The file is gone after SetUp, so zeros here mean that a failed read ends in a black screen
    // and not in the help loaded before.
    quendle::LoadStartScreens();
    for (const auto& c : quendle::HelpScreen.Cells) {
        ASSERT_EQ(c.Char, 0);
        ASSERT_EQ(c.Attributes, 0);
    }
}

}  // namespace
