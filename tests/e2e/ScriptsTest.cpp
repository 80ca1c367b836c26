// The set-up scripts as a user who is not root meets them: every package that is missing
// is named at once, with every step its install needs.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Numeric ids let the forked child change user without looking up a name in the account files.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// A file that can't be opened gives an empty string, not an error. The layer check test relies on
// this to tell a file it has to make from one it must restore.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of stand-ins for dpkg-query and dpkg: nothing installed, no foreign architecture.
void WriteStandIns(const std::string& folder) {
    for (const char* tool : {"dpkg-query", "dpkg"}) {
        const std::string path = folder + "/" + tool;
        std::ofstream(path) << "#!/bin/sh\nexit 1\n";
        ::chmod(path.c_str(), 0755);
    }
}

TEST(Scripts, AUserWhoIsNotRootIsToldEveryMissingPackageAndTheArchitectureStep) {
    // A writable array, since mkdtemp puts the real name in place of the X's.
    char folder[] = "/tmp/quendle-scripts-XXXXXX";
    // mkdtemp makes the folder for its owner alone; it is opened to everyone because the child
    // creates its err file there after giving up root.
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ::chmod(folder, 0777);
    WriteStandIns(folder);
    const std::string err = std::string(folder) + "/err";
    // A copy the other user can read, wherever the source tree lies.
    const std::string copy = std::string(folder) + "/packages.sh";
    std::ofstream(copy) << ReadAll(std::string(QUENDLE_SOURCE_DIR) + "/scripts/packages.sh");
    ::chmod(copy.c_str(), 0644);
    // The suffix in wine32:i386 names a foreign architecture, which is what calls for the dpkg
    // --add-architecture step expected below.
    const std::string script = ". " + copy + "; need_packages cmake g++-mingw-w64-i686 wine32:i386";
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group. Code 100 keeps a failed drop apart from the script's 1 and from 127 for a bash
        // that did not start. _exit leaves the test runner's exit handlers and buffered output to
        // the parent.
        if (::geteuid() == 0 && (::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0)) ::_exit(100);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(e, 2);
        std::string path = std::string("PATH=") + folder + ":/usr/bin:/bin";
        char* environment[] = {path.data(), nullptr};
        ::execle("/bin/bash", "bash", "-c", script.c_str(), nullptr, environment);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended by itself, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string told = ReadAll(err);
    EXPECT_NE(told.find("needs these Debian packages: cmake g++-mingw-w64-i686 wine32:i386"), std::string::npos)
        << told;
    EXPECT_NE(told.find("sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install cmake "
                        "g++-mingw-w64-i686 wine32:i386"),
              std::string::npos)
        << told;
    // rmdir removes only an empty folder, so every file made above has to go first.
    std::remove(err.c_str());
    std::remove(copy.c_str());
    for (const char* tool : {"dpkg-query", "dpkg"}) std::remove((std::string(folder) + "/" + tool).c_str());
    ::rmdir(folder);
}

// What bash prints for a script that reads input, run in a child.
std::string BashOutput(const std::string& script, const std::string& input) {
    char folder[] = "/tmp/quendle-scripts-XXXXXX";
    // EXPECT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_NE(::mkdtemp(folder), nullptr);
    const std::string in = std::string(folder) + "/in", out = std::string(folder) + "/out";
    std::ofstream(in) << input;
    // The script stands between single quotes, so it must not contain one itself.
    const std::string command = "bash -c '" + script + "' < " + in + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string printed = ReadAll(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    ::rmdir(folder);
    return printed;
}

// CTest's progress on the terminal: one short line a test, its verdict first; what a
// failed test printed as it came.
TEST(Scripts, TestProgressIsShownInLinesOfNinetyColumnsAtMost) {
    // Six lines go in and five rows come out: the "Start" line is dropped.
    const std::string progress =
        "      Start 375: Signals/QuendleSignals.RestoreTheTerminalAndEndByTheSignal/SIGRTMINDuringPass\n"
        "378/391 Test #375: Signals/QuendleSignals.RestoreTheTerminalAndEndByTheSignal/SIGRTMINDuringPass  "
        "# GetParam() = SIGRTMINDuringPass ......................................   Passed    0.50 sec\n"
        " 24/392 Test #323: CommandLine.ColourOnATerminalUnlessNoColorIsSet ...............***Failed    1.20 sec\n"
        "/work/main/tests/e2e/CommandLineTest.cpp:187: Failure\n"
        "149/366 Test #149: ScreenSave.AGroupOfTheUsersOwnIsKept .........................***Skipped   0.03 sec\n"
        "100% tests passed, 0 tests failed out of 366\n";
    const std::string shown =
        BashOutput(std::string(". ") + QUENDLE_SOURCE_DIR + "/scripts/summary.sh; compact_progress", progress);
    std::istringstream lines(shown);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // ASSERT, as the rows are indexed below.
    ASSERT_EQ(rows.size(), 5u) << shown;
    for (const std::string& row : rows) EXPECT_LE(row.size(), 90u) << row;
    // The number, verdict and time take 23 columns, which leaves 67 of the 90 for the name: it is
    // cut after SIGRTMIN, and the GetParam note is gone.
    EXPECT_EQ(rows[0], "378/391 ok     0.50 s  Signals/QuendleSignals.RestoreTheTerminalAndEndByTheSignal/SIGRTMIN");
    EXPECT_EQ(rows[1], " 24/392 FAIL   1.20 s  CommandLine.ColourOnATerminalUnlessNoColorIsSet");
    EXPECT_EQ(rows[2], "/work/main/tests/e2e/CommandLineTest.cpp:187: Failure");
    EXPECT_EQ(rows[3], "149/366 skip   0.03 s  ScreenSave.AGroupOfTheUsersOwnIsKept");
    EXPECT_EQ(rows[4], "100% tests passed, 0 tests failed out of 366");
}

// The layer check over a copy of the tree with one include planted at a time: each of
// these goes upward (or into a folder the check must not skip), and each is caught.
TEST(Scripts, TheLayerCheckCatchesAnUpwardIncludeInEveryFolderAndEveryForm) {
    char folder[] = "/tmp/quendle-layers-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string copy = folder;
    const std::string source = QUENDLE_SOURCE_DIR;
    std::string command = "cd '" + source + "' && cp -r cmake scripts";
    for (const char* part : {"app", "ui", "bench", "screentext", "screen", "sysinfo", "platform", "tests", "benchmarks",
                             "examples", "include"})
        command += std::string(" ") + part;
    command += " '" + copy + "'/";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string check = "bash '" + copy + "/scripts/check-layers' '" + copy + "' >'" + copy + "/out' 2>&1";
    // The untouched copy must pass first, or a failure below would prove nothing about the planted
    // line.
    ASSERT_EQ(std::system(check.c_str()), 0) << ReadAll(copy + "/out");

    struct Case {
        const char* File;  // in the copy; made where it is new
        const char* Line;
    };
    // Besides plain upward includes, these try leading blanks, blanks after the #, angle brackets,
    // a relative path, a sibling platform folder and a folder the tree doesn't have.
    const Case cases[] = {
        {"ui/CommandLoop.cpp", "#include \"app/Driver.h\""},
        {"screentext/ScreenGenerator.cpp", "#include \"app/Driver.h\""},
        {"platform/Utf8.cpp", "#include \"screentext/ScreenSource.h\""},
        {"bench/SlotTable.cpp", "  #include \"app/Driver.h\""},
        {"sysinfo/OsDescription.cpp", "#  include <ui/CommandLoop.h>"},
        {"screen/Console.cpp", "#include \"../app/Driver.h\""},
        {"platform/posix/Files.cpp", "#include \"platform/win32/Win32Support.h\""},
        {"app/Batch.cpp", "#include \"tests/e2e/TmuxSession.h\""},
        {"newfolder/Thing.cpp", "#include \"platform/Platform.h\""},
    };
    for (const Case& c : cases) {
        const std::string path = copy + "/" + c.File;
        // Empty means the file is new, which decides below between deleting and restoring it. The
        // mkdir is needed because a stream makes no folders; from the second round on it fails
        // harmlessly.
        const std::string before = ReadAll(path);
        ::mkdir((copy + "/newfolder").c_str(), 0755);
        std::ofstream(path) << before << c.Line << "\n";
        const int status = std::system(check.c_str());
        // Exactly 1, so that a check that could not run, such as bash's 127, does not count as a
        // catch.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.File << ": " << c.Line;
        EXPECT_NE(ReadAll(copy + "/out").find(c.File), std::string::npos) << ReadAll(copy + "/out");
        // Undone each round, so that the next case is judged by its own line alone.
        if (before.empty()) ::unlink(path.c_str());
        else std::ofstream(path) << before;
    }
    ASSERT_EQ(std::system(check.c_str()), 0) << "the copy is whole again: " << ReadAll(copy + "/out");
    std::system(("rm -rf '" + copy + "'").c_str());
}

}  // namespace
