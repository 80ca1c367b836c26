// A signal that ends the process while a file is written in place: the file is left whole,
// and the process then ends as the signal asks. The test's own write() (linked in with
// --wrap=write) stops in the first write to the shared file once a part of it has landed,
// until the test has sent the signal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/TerminalSignals.h"
#include "screen/ScreenFiles.h"
#include "screen/Screens.h"

namespace {

// The file whose first write stops, and the pipes that tell the test and let it go on.
dev_t StoppedDevice = 0;
ino_t StoppedInode = 0;
bool Stopped = false;
int TellTest = -1;
int WaitForTest = -1;

// The part that lands before the write stops: the header alone, where the header is a
// write of its own.
constexpr std::size_t LandedFirst = 4;

ssize_t RealWrite(int fd, const void* bytes, std::size_t count) {
    return static_cast<ssize_t>(::syscall(SYS_write, fd, bytes, count));
}

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* bytes, std::size_t count) {
    struct stat status {};
    if (Stopped || TellTest < 0 || count < LandedFirst || ::fstat(fd, &status) != 0 ||
        status.st_dev != StoppedDevice || status.st_ino != StoppedInode)
        return RealWrite(fd, bytes, count);
    Stopped = true;
    const ssize_t landed = RealWrite(fd, bytes, LandedFirst);
    const char ready = 'r';
    RealWrite(TellTest, &ready, 1);
    char go = 0;
    while (::read(WaitForTest, &go, 1) < 0) {
    }
    return landed;
}

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HeldWrite, ASignalDuringAnInPlaceWriteLeavesTheWholeNewFile) {
    // A child already gone makes the last write to it fail rather than end the test.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        char pattern[] = "/tmp/quendle-held-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        const std::string name = folder + "/shared.pop", other = folder + "/other.pop";
        const std::string old(500, 'o');
        std::ofstream(name, std::ios::binary) << old;
        // A second name: the file is written where it is, not replaced.
        ASSERT_EQ(::link(name.c_str(), other.c_str()), 0);
        struct stat status {};
        ASSERT_EQ(::stat(name.c_str(), &status), 0);
        quendle::PackedScreen body{};
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const std::string expected = std::string("\x01\x28\x01\x5A", 4) + std::string(body.begin(), body.end());

        int told[2], going[2];
        ASSERT_EQ(::pipe(told), 0);
        ASSERT_EQ(::pipe(going), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(told[0]);
            ::close(going[1]);
            TellTest = told[1];
            WaitForTest = going[0];
            StoppedDevice = status.st_dev;
            StoppedInode = status.st_ino;
            // The program's own handlers, which end the process with the signal's status.
            platform::posix::InstallTerminalSignals();
            quendle::SaveHeader = quendle::WholeScreenHeader;
            quendle::StoreScreenFile(name.c_str(), body);
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(going[0]);
        char ready = 0;
        EXPECT_EQ(::read(told[0], &ready, 1), 1) << "the write to the shared file never came";
        EXPECT_EQ(::kill(child, signal), 0);
        // Where the signal has already ended the child, nobody reads this any more.
        const char go = 'g';
        static_cast<void>(::write(going[1], &go, 1));
        int end = 0;
        ASSERT_EQ(::waitpid(child, &end, 0), child);
        ::close(told[0]);
        ::close(going[1]);
        EXPECT_TRUE(WIFSIGNALED(end) && WTERMSIG(end) == signal) << "the child's status: " << end;

        const std::string now = Contents(name);
        EXPECT_EQ(now.size(), expected.size());
        EXPECT_TRUE(now == expected) << "the file holds neither the old nor the new content";
        EXPECT_EQ(Contents(other), now);
        std::size_t names = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++names;
        EXPECT_EQ(names, 2u);  // no temporary file left
        std::filesystem::remove_all(folder);
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
