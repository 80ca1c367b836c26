/*
 * Exercises the Windows-style file calls of the POSIX layer on real files, links, pipes and
 * attributes. Each fixture test works in a temporary folder of its own, prepares files with the
 * standard library or system calls, acts through the layer, and checks the outcome again from
 * outside it, so a mistake in the layer cannot hide itself. Handles come from CreateFileA and are
 * usable until CloseHandle. The last test needs no folder: it sends WriteFile to the shared
 * virtual console instead of a file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "platform/posix/Handles.h"
#include "platform/posix/NewFiles.h"
#include "platform/posix/Terminal.h"

namespace platform {
namespace {

class PosixFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quendle-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // The overloads with an error code report instead of throwing, so a failed cleanup does
        // not fail the test. Permissions come first because entries can be removed only from a
        // folder that its owner may write and search.
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string Path(const char* name) const { return folder_ + "/" + name; }
    // Reads through the standard library and not through ReadFile, so it can judge what the layer
    // wrote. A missing file reads as an empty string.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& text) {
        // The stream is a temporary: it truncates or creates the file, and has flushed and closed
        // it when the statement ends.
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool Write(HANDLE file, const std::string& text) {
        std::uint32_t written = 0;
        // A short write counts as a failure too, since the written count must equal the size of
        // the text.
        return WriteFile(file, text.data(), static_cast<std::uint32_t>(text.size()), &written) &&
               written == text.size();
    }

    std::string folder_;
};

// What a signal that ends the process removes: the file a save made with CREATE_NEW while
// it is still the save's own, never the file it became or one made otherwise.
TEST_F(PosixFiles, ASignalRemovesOnlyTheNewFileOfASaveStillUnderWay) {
    struct Case {
        const char* what;
        // What happens to the save after its file is written and closed. The lambdas capture
        // nothing, which lets them convert to a plain function pointer.
        void (*after)(const std::string& made, const std::string& target);
        bool madeRemains, targetRemains;
    };
    const Case cases[] = {
        {"cut short while being written", [](const std::string&, const std::string&) {}, false, true},
        {"moved to its name",
         [](const std::string& made, const std::string& target) {
             EXPECT_TRUE(MoveFileExA(made.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
         },
         false, true},
        {"replacing the old file",
         [](const std::string& made, const std::string& target) {
             EXPECT_TRUE(ReplaceFileA(target.c_str(), made.c_str()));
         },
         false, true},
        {"deleted, and a file of that name made again",
         [](const std::string& made, const std::string&) {
             // The deletion ends the save's claim on the name. The file then made by Put has the
             // same name but is a stranger to the save, so it must outlive RemoveNewFile.
             EXPECT_TRUE(DeleteFileA(made.c_str()));
             Put(made, "other");
         },
         true, true},
    };
    for (const Case& c : cases) {
        const std::string made = Path("~tmpfile"), target = Path("SCREEN.POP");
        Put(target, "old");
        const HANDLE file = CreateFileA(made.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.what;
        EXPECT_TRUE(Write(file, "new"));
        // Closing does not end the save: in the first case the file is closed and is still
        // expected to be removed.
        EXPECT_TRUE(CloseHandle(file));
        c.after(made, target);
        // Called directly in place of a signal. After a move or a replacement the made name is
        // gone already, so what matters there is that the target remains.
        posix::RemoveNewFile();
        EXPECT_EQ(std::filesystem::exists(made), c.madeRemains) << c.what;
        EXPECT_EQ(std::filesystem::exists(target), c.targetRemains) << c.what;
        // Both names must be free again for the next case, whose CREATE_NEW would fail on a
        // leftover file.
        std::filesystem::remove(made);
        std::filesystem::remove(target);
    }
    // A file made to be written over is none of a save's temporaries.
    const std::string plain = Path("plain");
    const HANDLE file = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    posix::RemoveNewFile();
    EXPECT_TRUE(std::filesystem::exists(plain));
}

// A named pipe opened for reading waits for a writer: without one it would wait for ever.
// It is given a few seconds to have something to read, and is read like a file when it has.
TEST_F(PosixFiles, ANamedPipeIsReadWhenItHasInputAndRefusedWhenNothingComes) {
    const std::string fifo = Path("run.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody has the pipe open for writing, so this call waits its time and then gives up.
    EXPECT_EQ(CreateFileA(fifo.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);

    // Opening a pipe for writing blocks until a reader has it open, so the writer needs a thread
    // of its own; on this thread it would never get as far as the CreateFileA below.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "{\"program\": 1}"; });
    const HANDLE file = CreateFileA(fifo.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char text[64] = {};
    std::uint32_t read = 0;
    // The reads wait for the rest, as a file's do.
    EXPECT_TRUE(ReadFile(file, text, sizeof text, &read));
    EXPECT_EQ(std::string(text, read), "{\"program\": 1}");
    EXPECT_TRUE(CloseHandle(file));
    writer.join();
}

TEST_F(PosixFiles, CreatesWritesAndReadsBack) {
    const std::string name = Path("SCREEN.POP");
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The four bytes are kept apart from "body" because 'b' is a hex digit and would extend the
    // escape \x5A.
    EXPECT_TRUE(Write(file, std::string("\x01\x28\x01\x5A", 4) + "body"));
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Contents(name), std::string("\x01\x28\x01\x5A", 4) + "body");

    file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    std::uint32_t read = 0;
    // Takes the first 4 of 8 bytes, so the next read, which asks for 16, starts at "body" and gets
    // 4.
    EXPECT_TRUE(ReadFile(file, buffer, 4, &read));
    EXPECT_EQ(read, 4u);
    // Past the end: what is left, then nothing, and still success.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "body");
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    // Opened for reading only: writing fails.
    EXPECT_FALSE(Write(file, "x"));
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(PosixFiles, CreateAlwaysReplacesTheContents) {
    const std::string name = Path("old.pop");
    // The old content is longer than the new one on purpose: without truncation its tail would
    // still be there after "new".
    Put(name, "a much longer old content");
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Write(file, "new"));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Contents(name), "new");
}

TEST_F(PosixFiles, OpenFlagsHaveTheirWindowsMeaning) {
    const std::string present = Path("present");
    const std::string missing = Path("missing");
    Put(present, "here");
    struct Case {
        const std::string* Name;
        std::uint32_t Access;
        std::uint32_t Creation;
        bool Opens;
    };
    // The order of the rows matters: "missing" is tried with OPEN_EXISTING before the CREATE_NEW
    // row brings it into being.
    const Case cases[] = {
        {&present, GENERIC_READ, OPEN_EXISTING, true},
        {&missing, GENERIC_READ, OPEN_EXISTING, false},
        {&present, GENERIC_WRITE, CREATE_NEW, false},
        {&missing, GENERIC_WRITE, CREATE_NEW, true},
        {&present, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, true},
        {&present, GENERIC_READ, 4, false},  // OPEN_ALWAYS is not offered
        {&present, GENERIC_READ, CREATE_ALWAYS, false},  // truncating needs write access
    };
    for (const Case& c : cases) {
        HANDLE file = CreateFileA(c.Name->c_str(), c.Access, 0, c.Creation, FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.Opens) << *c.Name << " " << c.Access << " " << c.Creation;
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(file));
        }
    }
    // No row wrote anything, so this shows that none of the opens truncated the file, the refused
    // CREATE_ALWAYS included.
    EXPECT_EQ(Contents(present), "here");
}

TEST_F(PosixFiles, AFolderOrAnEmptyNameIsNoFile) {
    // The system's own open accepts a folder for reading, so the layer has to refuse it by itself.
    EXPECT_EQ(CreateFileA(folder_.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
}

TEST_F(PosixFiles, AReadOnlyFileOpensForReading) {
    const std::string name = Path("TESTHELP.POP");
    Put(name, "help");
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[8];
    std::uint32_t read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "help");
    EXPECT_TRUE(CloseHandle(file));
    // Root may write anyway; everyone else is refused.
    if (::geteuid() != 0) {
        EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_WRITE, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
    }
}

TEST_F(PosixFiles, MoveReplacesOnlyWhenAsked) {
    const std::string from = Path("new.tmp");
    const std::string to = Path("saved.pop");
    Put(from, "new");
    Put(to, "old");
    // Without the flag an existing target makes the move fail, and both files stay as they were.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(Contents(to), "old");
    EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Contents(to), "new");
    EXPECT_FALSE(std::filesystem::exists(from));
    // The source went away with the move before, so there is nothing left to move, whatever the
    // flag says.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    // Without the flag, a free name is taken.
    EXPECT_TRUE(MoveFileExA(to.c_str(), from.c_str(), 0));
    EXPECT_EQ(Contents(from), "new");
}

TEST_F(PosixFiles, DeleteRemovesAFileOnce) {
    const std::string name = Path("gone");
    Put(name, "x");
    EXPECT_TRUE(DeleteFileA(name.c_str()));
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_FALSE(DeleteFileA(name.c_str()));
}

TEST_F(PosixFiles, OnlyHandlesOfOpenFilesAreUsed) {
    const std::string name = Path("once");
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    // A handle is valid for one close. Descriptor numbers are used again by the system, so a stale
    // handle that still worked could reach another file.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_FALSE(Write(file, "x"));
    // Starts at a value other than zero to show that a failed ReadFile sets the count to 0.
    std::uint32_t read = 7;
    char byte;
    EXPECT_FALSE(ReadFile(file, &byte, 1, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(FlushFileBuffers(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    // The standard descriptors are never reached through a made-up handle.
    EXPECT_FALSE(CloseHandle(posix::HandleOfDescriptor(STDOUT_FILENO)));
}

TEST_F(PosixFiles, FilesAreNotInheritedByChildPrograms) {
    const std::string name = Path("private");
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A file handle is the descriptor plus FileHandleBase, so subtracting the base gives the
    // number that fcntl needs.
    const int fd = static_cast<int>(reinterpret_cast<std::uintptr_t>(file) - posix::FileHandleBase);
    // With FD_CLOEXEC set the system closes the descriptor when the process executes another
    // program.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(PosixFiles, AttributesTellWhatANameIsWithoutFollowingLinks) {
    Put(Path("plain"), "x");
    Put(Path("marked"), "x");
    // Read-only means that no write bit is set at all. 0444 has none; 0200 further down has the
    // owner's, and that file counts as normal although nobody has a read bit.
    ASSERT_EQ(::chmod(Path("marked").c_str(), 0444), 0);
    Put(Path("owner only"), "x");
    ASSERT_EQ(::chmod(Path("owner only").c_str(), 0200), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
    // A relative link target is taken from the folder of the link, so this one leads to "plain".
    // It is reported as a link all the same, just like the dangling one.
    ASSERT_EQ(::symlink("plain", Path("link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", Path("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
    struct Case {
        const char* Name;
        std::uint32_t Attributes;
    };
    constexpr Case cases[] = {
        {"plain", FILE_ATTRIBUTE_NORMAL},
        {"marked", FILE_ATTRIBUTE_READONLY},
        {"owner only", FILE_ATTRIBUTE_NORMAL},  // someone may write it
        {"folder", FILE_ATTRIBUTE_DIRECTORY},
        {"link", FILE_ATTRIBUTE_REPARSE_POINT},
        {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
        {"pipe", FILE_ATTRIBUTE_DEVICE},
        {"missing", INVALID_FILE_ATTRIBUTES},
    };
    for (const Case& c : cases) EXPECT_EQ(GetFileAttributesA(Path(c.Name).c_str()), c.Attributes) << c.Name;
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PosixFiles, FollowLinksLeadsToTheFileANameStandsFor) {
    ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
    Put(Path("sub/real"), "x");
    ASSERT_EQ(::symlink("real", Path("sub/near").c_str()), 0);
    // Two hops: "relative" leads to sub/near, whose target "real" counts from sub and not from the
    // folder of the first link. The result is therefore sub/real.
    ASSERT_EQ(::symlink("sub/near", Path("relative").c_str()), 0);
    ASSERT_EQ(::symlink(Path("sub/real").c_str(), Path("absolute").c_str()), 0);
    // The last name of a chain need not exist, nor its folder: the result is the name that the
    // link stands for.
    ASSERT_EQ(::symlink("nowhere/file", Path("dangling").c_str()), 0);
    // A link to itself never reaches a file, so following it has to end in a refusal and not go on
    // for ever.
    ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);
    struct Case {
        std::string Name;
        bool Follows;
        std::string Path;
    };
    const Case cases[] = {
        {Path("sub/real"), true, Path("sub/real")},
        {Path("new"), true, Path("new")},  // nothing there yet: the name as it is
        {Path("relative"), true, Path("sub/real")},
        {Path("absolute"), true, Path("sub/real")},
        {Path("dangling"), true, Path("nowhere/file")},
        {Path("loop"), false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // The preset text shows that a refused call leaves the caller's buffer as it was.
        char path[4096] = "unchanged";
        EXPECT_EQ(FollowLinksA(c.Name.c_str(), path, sizeof path), c.Follows) << c.Name;
        EXPECT_EQ(path, c.Follows ? c.Path : std::string("unchanged")) << c.Name;
    }
    // The result must fit, terminating zero included.
    char tight[4096];
    const std::string real = Path("sub/real");
    // One byte short: the path itself would fit but its terminating zero would not. The next call
    // has exactly enough room.
    EXPECT_FALSE(FollowLinksA(Path("relative").c_str(), tight, static_cast<std::uint32_t>(real.size())));
    EXPECT_TRUE(FollowLinksA(Path("relative").c_str(), tight, static_cast<std::uint32_t>(real.size() + 1)));
}

TEST_F(PosixFiles, InformationCountsNamesAndEndOfFileCuts) {
    const std::string name = Path("shared");
    Put(name, "0123456789");
    // A hard link: two names for one file, so the link count is 2 and a change through one name
    // shows under the other.
    ASSERT_EQ(::link(name.c_str(), Path("other name").c_str()), 0);
    // OPEN_EXISTING keeps the contents, which is why the size is still 10 below.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ(info.nNumberOfLinks, 2u);
    EXPECT_EQ(info.nFileSizeLow, 10u);
    EXPECT_EQ(info.nFileSizeHigh, 0u);
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    // Written in place and cut where the writing ended: the other name sees the same.
    EXPECT_TRUE(Write(file, "abc"));
    // The write left the position at 3, and the file is cut there. Without the cut it would read
    // "abc3456789".
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Contents(Path("other name")), "abc");
    EXPECT_FALSE(GetFileInformationByHandle(file, &info));
    EXPECT_FALSE(SetEndOfFile(file));
}

TEST_F(PosixFiles, ReplaceKeepsThePermissionBitsOfTheReplacedFile) {
    const std::string replaced = Path("old.pop");
    const std::string replacement = Path("new.tmp");
    Put(replaced, "old");
    // The two files get different modes, 0604 and 0644, so the check below can tell whose bits
    // survived.
    ASSERT_EQ(::chmod(replaced.c_str(), 0604), 0);
    Put(replacement, "new");
    ASSERT_EQ(::chmod(replacement.c_str(), 0644), 0);
    EXPECT_TRUE(ReplaceFileA(replaced.c_str(), replacement.c_str()));
    EXPECT_EQ(Contents(replaced), "new");
    EXPECT_FALSE(std::filesystem::exists(replacement));
    struct stat status {};
    ASSERT_EQ(::stat(replaced.c_str(), &status), 0);
    // st_mode also holds the file type; the mask leaves the permission bits and the three special
    // ones.
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    // There must be a file to replace, and a replacement.
    Put(replacement, "new");
    // With either file missing the call fails and must leave the other one untouched, which the
    // last two checks confirm.
    EXPECT_FALSE(ReplaceFileA(Path("missing").c_str(), replacement.c_str()));
    EXPECT_FALSE(ReplaceFileA(replaced.c_str(), Path("missing").c_str()));
    EXPECT_EQ(Contents(replaced), "new");
    EXPECT_TRUE(std::filesystem::exists(replacement));
}

// An access ACL as the kernel keeps it: a version, then tag, permissions and id per entry.
std::string AccessAcl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    // The version is 2 as a little-endian 32-bit number. Its zero bytes would end a plain C
    // string, hence the explicit length.
    std::string acl("\x02\x00\x00\x00", 4);
    for (const auto& [tag, permissions, id] : entries) {
        // Tag and permissions take 16 bits each and the id 32, so an entry is 8 bytes and the five
        // entries used below make 4 + 5 * 8 = 44. The bytes are copied as the machine holds them,
        // which matches the kernel's layout on a little-endian machine.
        const std::uint16_t tagBits = static_cast<std::uint16_t>(tag), permissionBits = static_cast<std::uint16_t>(permissions);
        acl.append(reinterpret_cast<const char*>(&tagBits), 2);
        acl.append(reinterpret_cast<const char*>(&permissionBits), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    }
    return acl;
}

// A replaced file keeps its ACL and its other extended attributes: its permission bits
// alone would give the group what the ACL's mask only allowed.
TEST_F(PosixFiles, ReplaceKeepsTheAclAndTheAttributesOfTheReplacedFile) {
    const std::string replaced = Path("old.pop"), replacement = Path("new.tmp");
    Put(replaced, "old");
    Put(replacement, "new");
    // Setting the ACL below changes this mode: with an ACL the group bits show its mask, here rw,
    // so 0644 becomes 0664.
    ASSERT_EQ(::chmod(replaced.c_str(), 0644), 0);
    // The entries are listed in ascending order of tag, as the kernel requires. Only the User
    // entry names an id; the others carry the Nobody value.
    constexpr std::uint32_t UserObject = 0x01, User = 0x02, GroupObject = 0x04, Mask = 0x10, Other = 0x20;
    constexpr std::uint32_t Nobody = 0xFFFFFFFF;
    // user::rw- user:4243:rw- group::r-- mask::rw- other::r--
    const std::string acl = AccessAcl({{UserObject, 6, Nobody}, {User, 6, 4243}, {GroupObject, 4, Nobody},
                                       {Mask, 6, Nobody}, {Other, 4, Nobody}});
    if (::setxattr(replaced.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACL: " << std::strerror(errno);
    ASSERT_EQ(::setxattr(replaced.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);

    EXPECT_TRUE(ReplaceFileA(replaced.c_str(), replacement.c_str()));
    EXPECT_EQ(Contents(replaced), "new");
    char value[256];
    const ssize_t size = ::getxattr(replaced.c_str(), "system.posix_acl_access", value, sizeof value);
    // Checked before the cast: a failed getxattr gives -1, which would turn into an enormous
    // length.
    ASSERT_GT(size, 0) << "the ACL is gone";
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(size)), acl);
    const ssize_t note = ::getxattr(replaced.c_str(), "user.note", value, sizeof value);
    ASSERT_GT(note, 0);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(note)), "kept");
    struct stat status {};
    ASSERT_EQ(::stat(replaced.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0664u);  // the group bits are the ACL's mask, as before

    // A file without an ACL gets none from a replacement that has one.
    Put(replacement, "newer");
    // Now the roles are swapped: the replacement carries the ACL and the file to be replaced loses
    // its own.
    ASSERT_EQ(::setxattr(replacement.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    ASSERT_EQ(::removexattr(replaced.c_str(), "system.posix_acl_access"), 0);
    // Comes after the removal because chmod on a file with an ACL would change the mask instead of
    // the group's own permissions.
    ASSERT_EQ(::chmod(replaced.c_str(), 0640), 0);
    EXPECT_TRUE(ReplaceFileA(replaced.c_str(), replacement.c_str()));
    // A negative size means that the attribute is not there, so the ACL did not come along with
    // the new contents.
    EXPECT_LT(::getxattr(replaced.c_str(), "system.posix_acl_access", value, sizeof value), 0);
    ASSERT_EQ(::stat(replaced.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(PosixStandardOutput, WriteFileWritesOnTheConsoleAtTheCursor) {
    // The console is shared by the whole process, so it is reset to a known size before anything
    // is written. The handle calls below act on this same object.
    VirtualConsole& console = posix::Console();
    console.Reset({90, 40});
    ASSERT_FALSE(posix::TerminalActive());
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(SetConsoleCursorPosition(output, {4, 22}));
    ASSERT_TRUE(SetConsoleTextAttribute(output, 0x1E));
    const char text[] = "Clipboard failed";
    std::uint32_t written = 0;
    // One less than the array size, so the terminating zero is not written as a character.
    EXPECT_TRUE(WriteFile(output, text, sizeof text - 1, &written));
    EXPECT_EQ(written, sizeof text - 1);
    for (std::size_t i = 0; i < sizeof text - 1; ++i) {
        EXPECT_EQ(console.Cell(4 + static_cast<int>(i), 22).Char, static_cast<unsigned char>(text[i]));
        EXPECT_EQ(console.Cell(4 + static_cast<int>(i), 22).Attributes, 0x1E);
    }
    // The 16 characters started at column 4, so the cursor stands at column 20.
    EXPECT_EQ(console.CursorPosition().X, 4 + static_cast<int>(sizeof text - 1));
}

}  // namespace
}  // namespace platform
