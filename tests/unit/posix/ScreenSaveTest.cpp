// Saving a screen file over what a Linux folder may hold, on real files through the Linux
// layer: the new content arrives and what protects the old file stays.
// Over 400 lines: a case for each protection a file may carry.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "screen/Screens.h"
#include "screen/ScreenFiles.h"
#include "tests/TextAndBytes.h"

namespace {

using quendle::PackedScreen;

constexpr char Saved[] = "Screen saved to Disk";
constexpr char HeaderFailed[] = "Error while saving initial 4 bytes to Disk";

// An owner and group that are not the test's own: nobody's.
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

PackedScreen Pattern(std::uint8_t seed) {
    PackedScreen body{};
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(seed + i * 5);
    return body;
}

std::string SavedBytes(const PackedScreen& body) {
    return std::string("\x01\x28\x01\x5A", 4) + std::string(body.begin(), body.end());
}

using testtext::SameBytes;

class ScreenSave : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quendle-save-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        quendle::SaveHeader = quendle::WholeScreenHeader;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& text, mode_t mode) {
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
    static struct stat Status(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status;
    }
    static std::string LinkTarget(const std::string& path) {
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        return n < 0 ? "<no link>" : std::string(target, static_cast<std::size_t>(n));
    }
    // The names in a folder, sorted.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder_;
};

// Each case lays out the folder and names the path to save to, then looks at what is left.
struct SaveCase {
    const char* What;
    std::function<std::string(const std::string& folder)> Lay;
    const char* Message;
    const char* Created;  // the one name the save adds to the folder, or null
    std::function<void(const std::string& folder, const PackedScreen& body)> Check;
};

TEST_F(ScreenSave, WhatProtectsTheOldFileStays) {
    const bool root = ::geteuid() == 0;
    const std::string old = "old screen file content";
    const std::vector<SaveCase> cases = {
        {"a new name",
         [](const std::string& f) { return f + "/new.pop"; },
         Saved, "new.pop",
         [](const std::string& f, const PackedScreen& body) {
             EXPECT_TRUE(SameBytes(Contents(f + "/new.pop"), SavedBytes(body)));
             EXPECT_TRUE(S_ISREG(Status(f + "/new.pop").st_mode));
         }},
        {"a file only its owner may read keeps its permission bits",
         [&](const std::string& f) {
             Put(f + "/private.pop", old, 0600);
             return f + "/private.pop";
         },
         Saved, nullptr,
         [](const std::string& f, const PackedScreen& body) {
             EXPECT_TRUE(SameBytes(Contents(f + "/private.pop"), SavedBytes(body)));
             EXPECT_EQ(Status(f + "/private.pop").st_mode & 07777, 0600u);
         }},
        {"unusual permission bits stay as they were",
         [&](const std::string& f) {
             Put(f + "/odd.pop", old, 0751);
             return f + "/odd.pop";
         },
         Saved, nullptr,
         [](const std::string& f, const PackedScreen&) { EXPECT_EQ(Status(f + "/odd.pop").st_mode & 07777, 0751u); }},
        {"a read-only file, another user's where root may make it so",
         [&](const std::string& f) {
             Put(f + "/locked.pop", old, 0444);
             if (root) {
                 EXPECT_EQ(::chown((f + "/locked.pop").c_str(), OtherUser, OtherGroup), 0);
             }
             return f + "/locked.pop";
         },
         HeaderFailed, nullptr,
         [&](const std::string& f, const PackedScreen&) {
             EXPECT_TRUE(SameBytes(Contents(f + "/locked.pop"), old));
             const struct stat status = Status(f + "/locked.pop");
             EXPECT_EQ(status.st_mode & 07777, 0444u);
             EXPECT_EQ(status.st_uid, root ? OtherUser : ::geteuid());
         }},
        {"a link: the file it leads to gets the content, the link stays",
         [&](const std::string& f) {
             Put(f + "/real.pop", old, 0640);
             EXPECT_EQ(::symlink("real.pop", (f + "/link.pop").c_str()), 0);
             return f + "/link.pop";
         },
         Saved, nullptr,
         [](const std::string& f, const PackedScreen& body) {
             EXPECT_EQ(LinkTarget(f + "/link.pop"), "real.pop");
             EXPECT_TRUE(SameBytes(Contents(f + "/real.pop"), SavedBytes(body)));
             EXPECT_EQ(Status(f + "/real.pop").st_mode & 07777, 0640u);
         }},
        {"a chain of links, one absolute, one into a subfolder",
         [&](const std::string& f) {
             EXPECT_EQ(::mkdir((f + "/sub").c_str(), 0755), 0);
             Put(f + "/sub/real.pop", old, 0644);
             EXPECT_EQ(::symlink("sub/real.pop", (f + "/second.pop").c_str()), 0);
             EXPECT_EQ(::symlink((f + "/second.pop").c_str(), (f + "/first.pop").c_str()), 0);
             return f + "/first.pop";
         },
         Saved, nullptr,
         [](const std::string& f, const PackedScreen& body) {
             EXPECT_EQ(LinkTarget(f + "/first.pop"), f + "/second.pop");
             EXPECT_EQ(LinkTarget(f + "/second.pop"), "sub/real.pop");
             EXPECT_TRUE(SameBytes(Contents(f + "/sub/real.pop"), SavedBytes(body)));
             EXPECT_EQ(Names(f + "/sub"), std::vector<std::string>{"real.pop"});
         }},
        {"a link that leads nowhere: the file is made where it leads",
         [](const std::string& f) {
             EXPECT_EQ(::symlink("made.pop", (f + "/dangling.pop").c_str()), 0);
             return f + "/dangling.pop";
         },
         Saved, "made.pop",
         [](const std::string& f, const PackedScreen& body) {
             EXPECT_EQ(LinkTarget(f + "/dangling.pop"), "made.pop");
             EXPECT_TRUE(SameBytes(Contents(f + "/made.pop"), SavedBytes(body)));
         }},
        {"a loop of links",
         [](const std::string& f) {
             EXPECT_EQ(::symlink("ping.pop", (f + "/pong.pop").c_str()), 0);
             EXPECT_EQ(::symlink("pong.pop", (f + "/ping.pop").c_str()), 0);
             return f + "/ping.pop";
         },
         HeaderFailed, nullptr,
         [](const std::string& f, const PackedScreen&) {
             EXPECT_EQ(LinkTarget(f + "/ping.pop"), "pong.pop");
             EXPECT_EQ(LinkTarget(f + "/pong.pop"), "ping.pop");
         }},
        {"a file with another name: both names keep sharing it",
         [&](const std::string& f) {
             Put(f + "/one.pop", old + old + old, 0644);
             EXPECT_EQ(::link((f + "/one.pop").c_str(), (f + "/two.pop").c_str()), 0);
             return f + "/one.pop";
         },
         Saved, nullptr,
         [](const std::string& f, const PackedScreen& body) {
             const struct stat one = Status(f + "/one.pop");
             const struct stat two = Status(f + "/two.pop");
             EXPECT_EQ(one.st_ino, two.st_ino);
             EXPECT_EQ(one.st_nlink, 2u);
             EXPECT_TRUE(SameBytes(Contents(f + "/two.pop"), SavedBytes(body)));
         }},
        {"a folder",
         [](const std::string& f) {
             EXPECT_EQ(::mkdir((f + "/folder.pop").c_str(), 0755), 0);
             return f + "/folder.pop";
         },
         HeaderFailed, nullptr,
         [](const std::string& f, const PackedScreen&) { EXPECT_TRUE(Names(f + "/folder.pop").empty()); }},
        {"a named pipe is no file to write",
         [](const std::string& f) {
             EXPECT_EQ(::mkfifo((f + "/pipe.pop").c_str(), 0644), 0);
             return f + "/pipe.pop";
         },
         HeaderFailed, nullptr,
         [](const std::string& f, const PackedScreen&) { EXPECT_TRUE(S_ISFIFO(Status(f + "/pipe.pop").st_mode)); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SaveCase& c = cases[i];
        SCOPED_TRACE(c.What);
        const std::string folder = Path("case" + std::to_string(i));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string name = c.Lay(folder);
        std::vector<std::string> expected = Names(folder);
        if (c.Created != nullptr) expected.push_back(c.Created);
        std::sort(expected.begin(), expected.end());

        const PackedScreen body = Pattern(static_cast<std::uint8_t>(i));
        EXPECT_STREQ(quendle::StoreScreenFile(name.c_str(), body), c.Message);
        // No temporary file is left behind, whatever the outcome.
        EXPECT_EQ(Names(folder), expected);
        c.Check(folder, body);
    }
}

TEST_F(ScreenSave, AnotherUsersFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    const std::string name = Path("theirs.pop");
    Put(name, "theirs", 0664);
    ASSERT_EQ(::chown(name.c_str(), OtherUser, OtherGroup), 0);
    const PackedScreen body = Pattern(3);
    EXPECT_STREQ(quendle::StoreScreenFile(name.c_str(), body), Saved);
    EXPECT_TRUE(SameBytes(Contents(name), SavedBytes(body)));
    const struct stat status = Status(name);
    EXPECT_EQ(status.st_uid, OtherUser);
    EXPECT_EQ(status.st_gid, OtherGroup);
    EXPECT_EQ(status.st_mode & 07777, 0664u);
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"theirs.pop"});
}

TEST_F(ScreenSave, AGroupOfTheUsersOwnIsKept) {
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    const gid_t* other = std::find_if(groups, groups + std::max(count, 0), [](gid_t g) { return g != ::getegid(); });
    if (other == groups + std::max(count, 0)) GTEST_SKIP() << "the user belongs to no second group";
    const std::string name = Path("grouped.pop");
    Put(name, "grouped", 0660);
    ASSERT_EQ(::chown(name.c_str(), static_cast<uid_t>(-1), *other), 0);
    EXPECT_STREQ(quendle::StoreScreenFile(name.c_str(), Pattern(4)), Saved);
    EXPECT_EQ(Status(name).st_gid, *other);
    EXPECT_EQ(Status(name).st_mode & 07777, 0660u);
}

TEST_F(ScreenSave, WhereTheUserMayNotWriteNothingChanges) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes whatever the permission bits say";
    const std::string locked = Path("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    Put(locked + "/kept.pop", "kept", 0644);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string unwritable = Path("unwritable.pop");
    Put(unwritable, "mine but not writable", 0444);
    struct Case {
        const char* What;
        std::string Name;
    };
    const Case cases[] = {
        {"a new name in a folder that takes no file", locked + "/new.pop"},
        {"a file without write permission", unwritable},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(quendle::StoreScreenFile(c.Name.c_str(), Pattern(5)), HeaderFailed) << c.What;
    }
    // A file the user may write, in a folder that takes no new file: written where it is.
    EXPECT_STREQ(quendle::StoreScreenFile((locked + "/kept.pop").c_str(), Pattern(5)), Saved);
    EXPECT_EQ(Names(locked), std::vector<std::string>{"kept.pop"});
    EXPECT_TRUE(SameBytes(Contents(locked + "/kept.pop"), SavedBytes(Pattern(5))));
    EXPECT_TRUE(SameBytes(Contents(unwritable), "mine but not writable"));
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
}

TEST_F(ScreenSave, APathOf259CharactersSavesAmongLeftTemporaries) {
    // A folder of 256 characters: a name of two fits, and so does no longer temporary name.
    const std::string folder = folder_ + "/" + std::string(256 - folder_.size() - 1, 'd');
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string name = folder + "/ab";
    ASSERT_EQ(name.size(), 259u);
    // Every name of that length but one left behind by earlier saves that were cut off.
    std::vector<std::string> left;
    for (const char digit : std::string("0123456789abcdefghijklmnopqrstuvwxyz")) left.push_back(std::string("~") + digit);
    const std::string free = left[17];
    left.erase(left.begin() + 17);
    for (const std::string& stale : left) Put(folder + "/" + stale, "stale", 0644);

    const PackedScreen body = Pattern(6);
    EXPECT_STREQ(quendle::StoreScreenFile(name.c_str(), body), Saved);
    EXPECT_TRUE(SameBytes(Contents(name), SavedBytes(body)));
    std::vector<std::string> expected = left;
    expected.push_back("ab");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
    for (const std::string& stale : left) EXPECT_TRUE(SameBytes(Contents(folder + "/" + stale), "stale")) << stale;

    // With that one taken too there is no name left for a copy: the file is written where
    // it is, and no name is added.
    Put(folder + "/" + free, "stale", 0644);
    EXPECT_STREQ(quendle::StoreScreenFile(name.c_str(), Pattern(7)), Saved);
    EXPECT_TRUE(SameBytes(Contents(name), SavedBytes(Pattern(7))));
    expected.push_back(free);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
    // A new name with no copy to make it from: nothing is written.
    EXPECT_STREQ(quendle::StoreScreenFile((folder + "/cd").c_str(), Pattern(8)), HeaderFailed);
    EXPECT_EQ(Names(folder), expected);
}

// A file of two names on a disk with room for little more than its copy: the copy's room
// goes back before the file is written in place, so the save either lands whole or leaves
// the file as it was, never a part of each.
TEST_F(ScreenSave, ASharedFileOnAFullDiskIsNeverLeftHalfWritten) {
    const std::string disk = Path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "a small disk of its own needs the right to mount one: " << std::strerror(errno);
    const std::string name = disk + "/shared.pop", other = disk + "/other.pop";
    const std::string old(500, 'o');
    Put(name, old, 0644);
    ASSERT_EQ(::link(name.c_str(), other.c_str()), 0);
    // What the disk has left beside them, taken up to its last pages.
    std::ofstream(disk + "/filler", std::ios::binary) << std::string(4096, 'f');
    const PackedScreen body = Pattern(9);
    const char* outcome = quendle::StoreScreenFile(name.c_str(), body);
    const std::string now = Contents(name);
    if (std::string(outcome) == Saved) EXPECT_TRUE(SameBytes(now, SavedBytes(body)));
    else EXPECT_TRUE(SameBytes(now, old)) << outcome;
    EXPECT_TRUE(SameBytes(Contents(other), now));  // still one file of two names
    EXPECT_EQ(Status(name).st_nlink, 2u);
    ::umount(disk.c_str());
}

// Runs body in a child as nobody; the child's exit status. For root only.
int AsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(OtherGroup) != 0 || ::setuid(OtherUser) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A user saving over what is not theirs to replace: another user's writable file keeps its
// owner (it is written where it is, as a file of several names is), and so does a file of
// their own in a folder that takes no new file.
TEST_F(ScreenSave, AsAnotherUserWhatCannotBeReplacedIsWrittenWhereItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    const std::string roots = Path("roots.pop");
    Put(roots, "root's, open to all", 0666);
    const std::string locked = Path("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    Put(locked + "/mine.pop", "nobody's", 0644);
    ASSERT_EQ(::chown((locked + "/mine.pop").c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chown(locked.c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const int status = AsNobody([&] {
        if (std::strcmp(quendle::StoreScreenFile(roots.c_str(), Pattern(8)), Saved) != 0) return 1;
        if (std::strcmp(quendle::StoreScreenFile((locked + "/mine.pop").c_str(), Pattern(8)), Saved) != 0) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(SameBytes(Contents(roots), SavedBytes(Pattern(8))));
    EXPECT_EQ(Status(roots).st_uid, 0u);
    EXPECT_EQ(Status(roots).st_mode & 07777, 0666u);
    EXPECT_TRUE(SameBytes(Contents(locked + "/mine.pop"), SavedBytes(Pattern(8))));
    EXPECT_EQ(Names(locked), std::vector<std::string>{"mine.pop"});
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"locked", "roots.pop"}));
    ::chmod(locked.c_str(), 0755);
}

// A user's own file of a group they are not in: a new file could not be given that group,
// so the file is written where it is, and the group keeps its access while the user's
// own group gains none.
TEST_F(ScreenSave, AsAnotherUserAGroupThatCannotBeKeptIsWrittenWhereItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    constexpr gid_t TheirGroup = 4244;
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    const std::string mine = Path("mine.pop");
    Put(mine, std::string(500, 'o'), 0660);
    ASSERT_EQ(::chown(mine.c_str(), OtherUser, TheirGroup), 0);
    const int status = AsNobody([&] {
        return std::strcmp(quendle::StoreScreenFile(mine.c_str(), Pattern(10)), Saved) == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(SameBytes(Contents(mine), SavedBytes(Pattern(10))));
    const struct stat kept = Status(mine);
    EXPECT_EQ(kept.st_uid, OtherUser);
    EXPECT_EQ(kept.st_gid, TheirGroup);
    EXPECT_EQ(kept.st_mode & 07777, 0660u);
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"mine.pop"});
}

// A file mounted over a name cannot be replaced by a rename; it is written where it is.
TEST_F(ScreenSave, AFileMountedOverItsNameIsWrittenWhereItIs) {
    const std::string source = Path("source.pop"), shown = Path("shown.pop");
    Put(source, "the mounted file", 0644);
    Put(shown, "under the mount", 0644);
    if (::mount(source.c_str(), shown.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "mounting a file needs the right to: " << std::strerror(errno);
    EXPECT_STREQ(quendle::StoreScreenFile(shown.c_str(), Pattern(2)), Saved);
    EXPECT_TRUE(SameBytes(Contents(shown), SavedBytes(Pattern(2))));
    EXPECT_TRUE(SameBytes(Contents(source), SavedBytes(Pattern(2))));  // the one file under both names
    ::umount(shown.c_str());
    EXPECT_TRUE(SameBytes(Contents(shown), "under the mount"));
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"shown.pop", "source.pop"}));
}

}  // namespace
