// Why a name could not be opened, on the real file system. Rights are checked as a user
// without privileges: run as root, the cases run in a child that has become nobody.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Platform.h"

namespace platform {
namespace {

constexpr uid_t Nobody = 65534;

TEST(PosixOpenFaults, EachNameSaysWhyItCannotBeOpened) {
    char pattern[] = "/tmp/quendle-faults-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const auto path = [&](const char* name) { return folder + "/" + name; };
    std::ofstream(path("readable.json")) << "{}";
    std::ofstream(path("locked.json")) << "{}";
    ASSERT_EQ(::chmod(path("locked.json").c_str(), 0), 0);
    ASSERT_EQ(::mkfifo(path("fifo.json").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(path("locked-fifo.json").c_str(), 0), 0);
    ASSERT_EQ(::symlink("gone.json", path("dangling.json").c_str()), 0);
    ASSERT_EQ(::mkdir(path("closed").c_str(), 0), 0);
    struct Case {
        const char* Name;
        OpenFault Expected;
    };
    const Case cases[] = {
        {"locked.json", OpenFault::NoRight},       {"locked-fifo.json", OpenFault::NoRight},
        {"closed/run.json", OpenFault::NoRight},   {"fifo.json", OpenFault::NothingToRead},
        {"dangling.json", OpenFault::Missing},     {"gone/run.json", OpenFault::Missing},
        {"readable.json", OpenFault::Other},
    };
    // The number of cases that answered otherwise, from a process without privileges.
    const auto check = [&] {
        int wrong = 0;
        for (const Case& c : cases) {
            const std::string name = path(c.Name);
            // A named pipe would take its few seconds to fail; the others fail at once.
            if (c.Expected != OpenFault::NothingToRead && c.Expected != OpenFault::Other) {
                const HANDLE file =
                    CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
                if (file != INVALID_HANDLE_VALUE) {
                    ADD_FAILURE() << c.Name << " opens";
                    CloseHandle(file);
                }
            }
            const bool right = WhyNotOpened(name.c_str()) == c.Expected;
            if (!right) ADD_FAILURE() << c.Name << ": " << static_cast<int>(WhyNotOpened(name.c_str()));
            wrong += !right;
        }
        return wrong;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(100);
            ::_exit(check());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "cases that answered otherwise as nobody (100: could not become nobody)";
    }
    std::filesystem::permissions(path("closed"), std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform
