/*
 * Checks the POSIX versions of Windows-style system calls, largely by asking the host the same
 * question directly through uname, stat, clock_gettime, sched_getaffinity or getpriority and
 * comparing the answers. Output structs and buffers are often filled with a marker first, so that
 * an expected zero can only come from the call. Some tests touch process-wide or thread-wide state
 * (time zone, processors, priority), so the order of their steps matters. The console tests share
 * a fixture that resets the virtual console, then drive it through handles and read the result
 * back from posix::Console().
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Platform.h"
#include "platform/posix/Terminal.h"
#include <unistd.h>

namespace platform {
namespace {

TEST(PosixVersion, TellsNoWindowsVersion) {
    OSVERSIONINFOEXA info;
    // With 0x5A in all bytes beforehand, the zeros expected below show that the call clears the
    // struct even while returning false. The size field is the caller's and has to survive that.
    std::memset(&info, 0x5A, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(info.dwOSVersionInfoSize, sizeof info);
    EXPECT_EQ(info.dwMajorVersion, 0u);
    EXPECT_EQ(info.dwPlatformId, 0u);
    EXPECT_EQ(info.szCSDVersion[0], '\0');
    EXPECT_EQ(info.wProductType, 0);
}

TEST(PosixSystemInfo, AnswersByTheBuild) {
    SYSTEM_INFO info{0xFFFF};
    EXPECT_FALSE(GetNativeSystemInfo(&info));
    GetSystemInfo(&info);
#if defined(__x86_64__)
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
#else
    // The answer follows the compile target and not the machine: a 32-bit x86 build on a 64-bit
    // kernel expects INTEL.
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
#endif
    std::uint32_t type = 77;
    EXPECT_FALSE(GetProductInfo(6, 1, 0, 0, &type));
    EXPECT_EQ(GetSystemMetrics(SM_SERVERR2), 0);
}

TEST(PosixHostOsInfo, ReadsOsReleaseAndTheKernel) {
    // Static storage starts the struct zeroed and keeps its inline text buffer off the stack.
    static HostOsInfo info;
    ASSERT_TRUE(GetHostOsInfo(&info));
    std::ifstream file("/etc/os-release", std::ios::binary);
    if (!file) file.open("/usr/lib/os-release", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // One byte of the buffer is kept for the terminating zero, so a longer file is cut at sizeof -
    // 1 and only that prefix is compared. A shorter file must arrive whole.
    EXPECT_EQ(info.OsReleaseLength, std::min<std::size_t>(text.size(), sizeof info.OsRelease - 1));
    EXPECT_EQ(std::string(info.OsRelease, info.OsReleaseLength), text.substr(0, info.OsReleaseLength));
    EXPECT_EQ(info.OsRelease[info.OsReleaseLength], '\0');
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_STREQ(info.KernelName, names.sysname);
    EXPECT_STREQ(info.KernelRelease, names.release);
    // This is the pointer size of the program, so a 32-bit build under a 64-bit kernel expects 32.
    EXPECT_EQ(info.PointerBits, sizeof(void*) * 8);
}

TEST(PosixModuleFileName, IsTheRunningProgramsAbsolutePath) {
    char path[4096];
    const std::uint32_t length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_EQ(path[0], '/');
    // The same file as the one the kernel runs.
    struct stat shown {}, running {};
    ASSERT_EQ(::stat(path, &shown), 0) << path;
    ASSERT_EQ(::stat("/proc/self/exe", &running), 0);
    // Inode and device together identify a file; an inode number alone can occur again on another
    // file system. Comparing these instead of strings allows the path to be spelled differently
    // from the link's target.
    EXPECT_EQ(shown.st_ino, running.st_ino);
    EXPECT_EQ(shown.st_dev, running.st_dev);

    // Room for the path but not its zero, or less: no path at all, never a cut one.
    for (const std::uint32_t size : {length, length / 2, 1u}) {
        char small[4096];
        // A path of n characters needs n + 1 bytes. Size n lacks only the terminator, and size 1
        // has room for nothing else. The '#' fill shows that the empty string is written by the
        // call and was not there before.
        std::memset(small, '#', sizeof small);
        EXPECT_EQ(GetModuleFileNameA(nullptr, small, size), 0u) << size;
        EXPECT_EQ(small[0], '\0') << size;
    }
    char exact[4096];
    EXPECT_EQ(GetModuleFileNameA(nullptr, exact, length + 1), length);
    EXPECT_STREQ(exact, path);
    // Only the program's own module is known here.
    int other = 0;
    EXPECT_EQ(GetModuleFileNameA(&other, exact, sizeof exact), 0u);
}

TEST(PosixSystemTime, IsUtcWhateverTheTimeZone) {
    ::setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14: another day most of the time
    ::tzset();
    SYSTEMTIME time{};
    // The clock GetSystemTime reads: time() may take a coarser one that lags it by a tick,
    // and misses the second it has just begun.
    timespec before{}, after{};
    ::clock_gettime(CLOCK_REALTIME, &before);
    // The foreign zone is in force only around this call. It is dropped before the checks, because
    // TZ belongs to the whole process and would reach later tests.
    GetSystemTime(&time);
    ::clock_gettime(CLOCK_REALTIME, &after);
    ::unsetenv("TZ");
    ::tzset();
    std::tm expected{};
    bool matched = false;
    // The call may land on either side of a second's boundary, so each second from before to after
    // is tried and one match is enough. With readings at 59.9 and 60.1, both :59 and :00 are
    // accepted.
    for (std::time_t t = before.tv_sec; t <= after.tv_sec && !matched; ++t) {
        ::gmtime_r(&t, &expected);
        // tm_year counts from 1900 and tm_mon from 0, while SYSTEMTIME holds the full year and
        // months from 1; hence the two offsets.
        matched = time.wYear == expected.tm_year + 1900 && time.wMonth == expected.tm_mon + 1 &&
                  time.wDay == expected.tm_mday && time.wHour == expected.tm_hour &&
                  time.wMinute == expected.tm_min && time.wSecond == expected.tm_sec &&
                  time.wDayOfWeek == expected.tm_wday;
    }
    EXPECT_TRUE(matched) << time.wYear << "-" << time.wMonth << "-" << time.wDay << " " << time.wHour << ":"
                         << time.wMinute << ":" << time.wSecond;
    EXPECT_LT(time.wMilliseconds, 1000);
}

// Five pages of the program's own zeroed data, as the routines' target is.
alignas(4096) std::array<std::uint8_t, 5 * 4096> Pages;

// The physical frame of the page at address, 0 where the system does not tell (it tells
// root only).
std::uint64_t FrameOf(const void* address) {
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::uint64_t entry = 0;
    // The pagemap file has one 8-byte entry per virtual page, so the offset is the page number
    // times 8: address 0x5000 is page 5, at byte 40.
    const off_t at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(address) / 4096 * sizeof entry);
    const bool read = ::pread(fd, &entry, sizeof entry, at) == static_cast<ssize_t>(sizeof entry);
    ::close(fd);
    // Bit 63 marks a page present in memory, and bits 0 to 54 then hold its frame number. A failed
    // or short read, an absent page and a frame number the kernel hides as 0 all end in the same
    // answer, 0.
    return read && (entry >> 63) != 0 ? entry & ((std::uint64_t{1} << 55) - 1) : 0;
}

TEST(PosixPages, RenewingGivesTheWholePagesNewMemoryAndLeavesThePartlyCoveredOnes) {
    // FrameOf and the index arithmetic below are fixed at 4096 bytes, so with another page size
    // the expectations would mean nothing.
    ASSERT_EQ(::sysconf(_SC_PAGESIZE), 4096);
    // Writing also brings each page into memory, which gives FrameOf a frame to record before the
    // renewal.
    Pages.fill(0x5A);
    std::array<std::uint64_t, 5> before{};
    for (std::size_t p = 0; p < before.size(); ++p) before[p] = FrameOf(&Pages[p * 4096]);
    // From inside the first page to inside the last: the three between are whole.
    ASSERT_TRUE(RenewWholePages(&Pages[100], 4 * 4096));
    for (std::size_t i = 0; i < Pages.size(); ++i) {
        // The range covers bytes 100 to 16483. It enters page 0 late and leaves page 4, which
        // begins at 16384, after 100 bytes; only pages 1 to 3, bytes 4096 to 16383, lie wholly
        // inside and must read zero.
        const bool whole = i >= 4096 && i < 4 * 4096;
        ASSERT_EQ(Pages[i], whole ? 0 : 0x5A) << i;
    }
    // This write matters for the frames compared below: a fresh page that has only been read may
    // still be backed by the kernel's shared zero page.
    Pages.fill(0x33);  // and they are written like any other
    EXPECT_EQ(Pages[2 * 4096 + 7], 0x33);
    for (std::size_t p = 0; p < before.size(); ++p) {
        const std::uint64_t after = FrameOf(&Pages[p * 4096]);
        if (before[p] == 0 || after == 0) continue;  // not told
        // Content alone cannot tell clearing from replacing. Pages 1 to 3 must have moved to other
        // frames, while the outer two must still sit in their old ones.
        if (p == 0 || p == 4) EXPECT_EQ(after, before[p]) << p;
        else EXPECT_NE(after, before[p]) << p;
    }
    // Bytes 10 to 4009 lie inside page 0. Having nothing to renew counts as success.
    EXPECT_TRUE(RenewWholePages(&Pages[10], 4000)) << "no whole page: nothing to do";
}

TEST(PosixProcessors, TellsTheThreadsProcessorsAndKeepsItOnOne) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    std::array<std::uint32_t, CPU_SETSIZE> numbers{};
    const std::uint32_t count = AllowedProcessors(numbers.data(), CPU_SETSIZE);
    ASSERT_EQ(count, static_cast<std::uint32_t>(CPU_COUNT(&set)));
    // Equal counts, membership in the set and strictly rising order together prove the list exact:
    // no processor can be missing, foreign or listed twice.
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_TRUE(CPU_ISSET(numbers[i], &set)) << numbers[i];
        if (i > 0) {
            EXPECT_LT(numbers[i - 1], numbers[i]);
        }
    }
    std::array<std::uint32_t, 1> first{};
    // The return value is the number of allowed processors, not of entries written, so a result
    // above the capacity tells the caller that the list was cut.
    EXPECT_EQ(AllowedProcessors(first.data(), 1), count) << "all of them counted, one written";
    EXPECT_EQ(first[0], numbers[0]);

    // Kept on the last one, the thread runs there at once.
    ASSERT_TRUE(RunOnProcessors(&numbers[count - 1], 1));
    EXPECT_EQ(::sched_getcpu(), static_cast<int>(numbers[count - 1]));
    std::array<std::uint32_t, CPU_SETSIZE> now{};
    EXPECT_EQ(AllowedProcessors(now.data(), CPU_SETSIZE), 1u);
    // The full set goes back before the refusals below, whose final check compares against count.
    // It also returns the thread to the processors it started with.
    ASSERT_TRUE(RunOnProcessors(numbers.data(), count));
    EXPECT_EQ(AllowedProcessors(now.data(), CPU_SETSIZE), count);

    // A cpu_set_t holds numbers 0 to CPU_SETSIZE - 1, so this is the first one out of range. An
    // empty list is refused as well.
    const std::uint32_t none = CPU_SETSIZE;
    EXPECT_FALSE(RunOnProcessors(&none, 1));
    EXPECT_FALSE(RunOnProcessors(numbers.data(), 0));
    EXPECT_EQ(AllowedProcessors(now.data(), CPU_SETSIZE), count) << "a refused call changes nothing";
}

TEST(PosixPriority, RaisesWhereItMayAndAnswersHonestly) {
    HANDLE process = GetCurrentProcess();
    EXPECT_EQ(process, GetCurrentProcess());
    const bool raised = SetPriorityClass(process, HIGH_PRIORITY_CLASS);
    errno = 0;
    // The high class corresponds to nice -10, and the return value has to agree with the priority
    // really in force. Lowering the nice value needs a privilege; without it both sides are
    // normally false and the test still passes.
    EXPECT_EQ(raised, ::getpriority(PRIO_PROCESS, 0) == -10);
    if (raised) {
        EXPECT_TRUE(SetPriorityClass(process, NORMAL_PRIORITY_CLASS));
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 0);
    }
    EXPECT_FALSE(SetPriorityClass(process, 0x40));  // idle: not offered
    EXPECT_FALSE(SetPriorityClass(INVALID_HANDLE_VALUE, NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(CloseHandle(process));
}

// Without a terminal the console calls still keep the screen in the virtual console.
class PosixConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // The console outlives a single test, so each one starts from a reset to 90 columns by 40
        // rows instead of what an earlier test left.
        posix::Console().Reset({90, 40});
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    }
    HANDLE output_ = nullptr;
};

TEST_F(PosixConsole, HandsOutTwoDistinctStandardHandles) {
    EXPECT_NE(output_, GetStdHandle(STD_INPUT_HANDLE));
    EXPECT_NE(output_, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetStdHandle(-12), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(AllocConsole());
    EXPECT_FALSE(posix::TerminalActive());
    EXPECT_EQ(posix::TerminalColumns(), 0);
}

TEST_F(PosixConsole, KeepsTitleCursorAndCells) {
    EXPECT_TRUE(SetConsoleTitleA("New Quendle"));
    EXPECT_EQ(posix::Console().Title(), "New Quendle");
    EXPECT_TRUE(SetConsoleScreenBufferSize(output_, {90, 40}));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(output_, &info));
    EXPECT_EQ(info.dwSize.X, 90);
    EXPECT_EQ(info.dwMaximumWindowSize.X, 90);
    EXPECT_EQ(info.dwMaximumWindowSize.Y, 40);
    // The edges are inclusive: 0 to 89 and 0 to 39 make the full 90 by 40 window.
    const SMALL_RECT window{0, 0, 89, 39};
    EXPECT_TRUE(SetConsoleWindowInfo(output_, true, &window));
    CONSOLE_CURSOR_INFO cursor{};
    ASSERT_TRUE(GetConsoleCursorInfo(output_, &cursor));
    cursor.bVisible = 0;
    EXPECT_TRUE(SetConsoleCursorInfo(output_, &cursor));
    EXPECT_FALSE(posix::Console().CursorVisible());
    EXPECT_TRUE(SetConsoleTextAttribute(output_, 0x4F));
    // Four letters starting at column 86 end in column 89, the last of the row, so no wrap is
    // involved. The attribute is set before writing because the written cells take the one in
    // force.
    EXPECT_TRUE(SetConsoleCursorPosition(output_, {86, 38}));
    std::uint32_t written = 0;
    EXPECT_TRUE(WriteConsoleA(output_, "View", 4, &written));
    EXPECT_EQ(posix::Console().Cell(89, 38).Char, 'w');
    EXPECT_EQ(posix::Console().Cell(89, 38).Attributes, 0x4F);
    CHAR_INFO cells[4];
    // Inclusive columns 86 to 89 make four cells, matching the 4 by 1 buffer, so cells[0] is
    // column 86.
    SMALL_RECT region{86, 38, 89, 38};
    ASSERT_TRUE(ReadConsoleOutputA(output_, cells, {4, 1}, {0, 0}, &region));
    EXPECT_EQ(cells[0].Char, 'V');
    // The input handle is no output handle.
    EXPECT_FALSE(SetConsoleCursorPosition(GetStdHandle(STD_INPUT_HANDLE), {0, 0}));
}

TEST_F(PosixConsole, InputWithoutATerminalHasEnded) {
    INPUT_RECORD record{};
    // The count starts at 5 to show that a failing read sets it to 0; otherwise a caller could go
    // on to use records that were not filled.
    std::uint32_t read = 5;
    EXPECT_FALSE(ReadConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &record, 1, &read));
    EXPECT_EQ(read, 0u);
    // What is already queued is handed out first.
    posix::Console().PushInput(KeyRecord(VK_ESCAPE));
    EXPECT_TRUE(ReadConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &record, 1, &read));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(record.Event.KeyEvent.wVirtualKeyCode, VK_ESCAPE);
    EXPECT_FALSE(ReadConsoleInputA(output_, &record, 1, &read));
}

}  // namespace
}  // namespace platform
