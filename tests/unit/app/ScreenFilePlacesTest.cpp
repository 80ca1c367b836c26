// The help and info screens are taken from the first place that has them: the working
// folder, then the folder of the program's own file, then the installed data folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/ScreenFilePlaces.h"
#include "screen/Screens.h"
#include "platform/testdouble/TestDouble.h"

namespace {

// A POP screen file whose first cell shows the marker.
std::vector<std::uint8_t> ScreenFile(char marker) {
    // Four bytes stand before the cells, so cell 0 has its character at index 4 and its attribute
    // at index 5; the resize fills all later cells with zeros.
    std::vector<std::uint8_t> bytes{1, 40, 1, 90};
    bytes.resize(4 + quendle::PackedScreenBytes, 0);
    bytes[4] = static_cast<std::uint8_t>(marker);
    // The attribute is the same in each file, so only the marker tells which path a screen came
    // from.
    bytes[5] = 0x1F;
    return bytes;
}

struct File {
    std::string Path;
    char Marker;
};

// One arrangement of files and the marker each screen must end up with. The two screens are looked
// for separately, so Help and Info may come from different places.
struct PlaceCase {
    const char* Name;
    std::string ModuleFileName;  // empty: the platform cannot tell it
    std::vector<File> Files;
    char Help;  // the first cell of HelpScreen, 0 for none found
    char Info;
    // With an empty DataFolderFromProgram, BesideTheProgramBeforeTheDataFolder would name
    // /opt/bench/bin/TESTHELP.POP twice, and the 'd' stored last would replace the 'b' it expects.
    bool NeedsDataFolder = false;  // a build whose data folder is the program's cannot tell
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's bytes, so it must stay in the namespace of PlaceCase.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.Name; }

class ScreenFilePlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ScreenFilePlaces, TakeEachScreenFromTheFirstPlaceThatHasIt) {
    const PlaceCase& c = GetParam();
    if (c.NeedsDataFolder && quendle::DataFolderFromProgram[0] == '\0')
        GTEST_SKIP() << "the data folder of this build is the program's own";
    // The cases share one double, so the reset comes before this case's own path and files are put
    // in.
    testdouble::Reset();
    testdouble::Get().ModuleFileName = c.ModuleFileName;
    for (const File& f : c.Files) testdouble::Get().Files[f.Path].Bytes = ScreenFile(f.Marker);
    // No case expects '?' or 0x07, so a first cell that LoadStartScreens leaves alone fails the
    // test: a screen found nowhere must read 0 afterwards, not keep its old content.
    quendle::HelpScreen.At(0, 0) = {'?', 0x07};
    quendle::InfoScreen.At(0, 0) = {'?', 0x07};

    quendle::LoadStartScreens();

    EXPECT_EQ(quendle::HelpScreen.At(0, 0).Char, static_cast<std::uint8_t>(c.Help));
    EXPECT_EQ(quendle::InfoScreen.At(0, 0).Char, static_cast<std::uint8_t>(c.Info));
    EXPECT_EQ(quendle::HelpScreen.At(0, 0).Attributes, c.Help != 0 ? 0x1F : 0x00);
    // Checked in the cases without a file too: no handle may stay open whether or not a screen was
    // found.
    EXPECT_EQ(testdouble::Get().OpenHandles, 0);
}

const std::string WindowsExe = "C:\\Bench\\quendle.exe";
const std::string LinuxExe = "/opt/bench/bin/quendle";
// Joined without a separator, so DataFolderFromProgram has to bring its own trailing '/'; when it
// is empty, this is the program's folder itself.
const std::string DataFolder = std::string("/opt/bench/bin/") + quendle::DataFolderFromProgram;

INSTANTIATE_TEST_SUITE_P(
    Places, ScreenFilePlaces,
    ::testing::Values(
        PlaceCase{"WorkingFolderFirst", WindowsExe,
                  {{"TESTHELP.POP", 'w'}, {"TESTINFO.POP", 'v'}, {"C:\\Bench\\TESTHELP.POP", 'b'},
                   {"C:\\Bench\\TESTINFO.POP", 'c'}},
                  'w', 'v'},
        PlaceCase{"BesideAWindowsProgram", WindowsExe,
                  {{"C:\\Bench\\TESTHELP.POP", 'b'}, {"C:\\Bench\\TESTINFO.POP", 'c'}}, 'b', 'c'},
        PlaceCase{"BesideALinuxProgram", LinuxExe,
                  {{"/opt/bench/bin/TESTHELP.POP", 'b'}, {"/opt/bench/bin/TESTINFO.POP", 'c'}}, 'b', 'c'},
        PlaceCase{"EachFileFromItsOwnFirstPlace", LinuxExe,
                  {{"TESTHELP.POP", 'w'}, {"/opt/bench/bin/TESTINFO.POP", 'c'}}, 'w', 'c'},
        PlaceCase{"ABackslashInALinuxFolderNameIsPartOfTheName", "/opt/a\\b/quendle",
                  {{"/opt/a\\b/TESTHELP.POP", 'b'}, {"/opt/a\\TESTHELP.POP", 'x'}}, 'b', 0},
        PlaceCase{"AWindowsPathMayUseSlashes", "C:/Bench\\bin/quendle.exe",
                  {{"C:/Bench\\bin/TESTHELP.POP", 'b'}}, 'b', 0},
        PlaceCase{"NoPathOfTheProgram", "", {{"/opt/bench/bin/TESTHELP.POP", 'b'}}, 0, 0},
        PlaceCase{"AProgramPathWithoutAFolder", "quendle", {{"TESTHELP.POP", 'w'}}, 'w', 0},
        PlaceCase{"NeitherPlaceHasThem", LinuxExe, {{"/opt/bench/TESTHELP.POP", 'x'}}, 0, 0},
        // A folder of 248 characters and "TESTHELP.POP" need 261 bytes with the zero.
        PlaceCase{"APathThatDoesNotFitIsNotTried", "/" + std::string(246, 'd') + "/q",
                  {{"/" + std::string(246, 'd') + "/TESTHELP.POP", 'b'}}, 0, 0},
        PlaceCase{"APathThatJustFits", "/" + std::string(245, 'd') + "/q",
                  {{"/" + std::string(245, 'd') + "/TESTHELP.POP", 'b'}}, 'b', 0},
        PlaceCase{"InTheDataFolder", LinuxExe,
                  {{DataFolder + "TESTHELP.POP", 'd'}, {DataFolder + "TESTINFO.POP", 'e'}}, 'd', 'e'},
        PlaceCase{"BesideTheProgramBeforeTheDataFolder", LinuxExe,
                  {{"/opt/bench/bin/TESTHELP.POP", 'b'}, {DataFolder + "TESTHELP.POP", 'd'},
                   {DataFolder + "TESTINFO.POP", 'e'}},
                  'b', 'e', true},
        PlaceCase{"TheWorkingFolderBeforeTheDataFolder", LinuxExe,
                  {{"TESTINFO.POP", 'v'}, {DataFolder + "TESTHELP.POP", 'd'}, {DataFolder + "TESTINFO.POP", 'e'}},
                  'd', 'v'},
        PlaceCase{"NoDataFolderWithoutThePathOfTheProgram", "", {{DataFolder + "TESTHELP.POP", 'd'}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ScreenFilePlaces, TheWorkingFolderComesFirstInTheTable) {
    // An assertion that stops the test, since the lines below index the table. Comparing addresses
    // pins the order itself, apart from what files exist.
    ASSERT_EQ(quendle::ScreenFilePlaces.size(), 3u);
    EXPECT_EQ(quendle::ScreenFilePlaces[0], &quendle::PathInWorkingFolder);
    EXPECT_EQ(quendle::ScreenFilePlaces[1], &quendle::PathBesideProgram);
    EXPECT_EQ(quendle::ScreenFilePlaces[2], &quendle::PathInDataFolder);
}

// A tree moved as a whole keeps working only if the data folder is told from the program's.
TEST(ScreenFilePlaces, TheDataFolderIsRelativeToTheProgram) {
    const std::string folder = quendle::DataFolderFromProgram;
    // Must come before front() and back(), which are undefined on an empty string.
    if (folder.empty()) return;  // the program's own folder, as in the Windows zip
    // A leading '/' would make the folder absolute on Linux, and a ':' would give it a Windows
    // drive. The closing '/' is needed because the file name is appended directly.
    EXPECT_NE(folder.front(), '/');
    EXPECT_EQ(folder.find(':'), std::string::npos);
    EXPECT_EQ(folder.back(), '/');
}

struct FolderCase {
    const char* Name;
    std::string ModuleFileName;
    const char* Folder;
    std::string Expected;  // empty: no path
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.Name; }

// Has the same name as the function under test, so the test body has to call that one as
// quendle::PathFromProgram.
class PathFromProgram : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PathFromProgram, JoinsTheProgramsFolderTheFolderAndTheName) {
    const FolderCase& c = GetParam();
    testdouble::Reset();
    testdouble::Get().ModuleFileName = c.ModuleFileName;
    // The length cases are counted against this size, terminating zero included.
    char path[quendle::ScreenPathSize];
    std::memset(path, 0, sizeof path);

    const bool found = quendle::PathFromProgram(c.Folder, "TESTHELP.POP", path);

    EXPECT_EQ(found, !c.Expected.empty());
    // After a false result the buffer's content is left unchecked; only the result counts.
    if (found) {
        EXPECT_EQ(std::string(path), c.Expected);
    }
}

// In the two length cases, ScreenPathSize - 31 letters make ScreenPathSize + 1 bytes in all, and
// ScreenPathSize - 32 make exactly ScreenPathSize.
INSTANTIATE_TEST_SUITE_P(
    Folders, PathFromProgram,
    ::testing::Values(
        FolderCase{"InstalledLinuxTree", "/usr/bin/quendle", "../share/quendle/",
                   "/usr/bin/../share/quendle/TESTHELP.POP"},
        FolderCase{"TheProgramsOwnFolder", "/usr/bin/quendle", "", "/usr/bin/TESTHELP.POP"},
        FolderCase{"WindowsTree", "C:\\Bench\\bin\\quendle.exe", "../share/quendle/",
                   "C:\\Bench\\bin\\../share/quendle/TESTHELP.POP"},
        FolderCase{"NoPathOfTheProgram", "", "../share/quendle/", ""},
        FolderCase{"AProgramPathWithoutAFolder", "quendle", "../share/quendle/", ""},
        // 1 + folder + 1 + 17 + 12 characters and the zero: one byte over, and just fitting.
        FolderCase{"TooLongWithTheFolder", "/" + std::string(quendle::ScreenPathSize - 31, 'd') + "/q",
                   "../share/quendle/", ""},
        FolderCase{"JustFitsWithTheFolder", "/" + std::string(quendle::ScreenPathSize - 32, 'd') + "/q",
                   "../share/quendle/",
                   "/" + std::string(quendle::ScreenPathSize - 32, 'd') + "/../share/quendle/TESTHELP.POP"},
        // Longer than Windows' 260, as a Linux path may be.
        FolderCase{"ALinuxPathOverTwoHundredAndSixty", "/" + std::string(300, 'd') + "/q", "",
                   "/" + std::string(300, 'd') + "/TESTHELP.POP"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
