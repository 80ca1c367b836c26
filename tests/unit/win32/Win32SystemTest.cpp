// Locale, number text, version and system information, time, priority, global memory and
// the clipboard, each through the Windows layer with the arguments the logic passes.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/win32/Win32Probe.h"

namespace {

using namespace platform;

// Runs the layer's system calls on the machine at hand and checks their return values together
// with the buffers and records they fill. The tests share no data, and each builds its own input.
// Where a call changes or depends on system state, win32probe reads that state back as a second
// witness: code pages, priority, affinity, clipboard. Tests whose expectations need a certain code
// page, system version or reachable clipboard skip themselves otherwise. The priority and affinity
// tests change the running process, so their last successful calls matter to the tests after them.
TEST(RealLocale, ThousandsSeparatorFitsTheLogicsBuffer) {
    char separator[4] = {'.', 0, 0, 0};
    const int result = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 4);
    ASSERT_GT(result, 0);
    // The count includes the terminating zero.
    EXPECT_EQ(result, static_cast<int>(std::strlen(separator)) + 1);
    EXPECT_GE(result, 1);
    EXPECT_LE(result, 4);
}

TEST(RealLocale, CharToOemConvertsInPlace) {
    if (win32probe::AnsiCodePage() != 1252 || win32probe::OemCodePage() != 437)
        GTEST_SKIP() << "code pages " << win32probe::AnsiCodePage() << "/" << win32probe::OemCodePage();
    // The no-break space, the thousands separator of several locales, and a letter
    // that both code pages have at different places.
    char text[] = "\xA0,\xC4.";
    // Source and target may be one buffer here because each byte becomes exactly one byte: A0
    // turns into FF, C4 into 8E, and the ASCII comma and full stop stay.
    ASSERT_TRUE(CharToOemA(text, text));
    EXPECT_STREQ(text, "\xFF,\x8E.");
}

TEST(RealNumberFormat, GroupsDigitsByTheRecord) {
    char thousands[] = ".";
    char decimal[] = ",";
    // The record points at the two separator arrays, so they must outlive the calls. With no
    // fraction digits asked for, the decimal separator does not show up in the results.
    const NUMBERFMTA format{0, 0, 3, decimal, thousands, 0};
    struct Case {
        const char* Value;
        const char* Text;
    };
    // The cases sit on the grouping edges: 999 is the last value without a separator, 1000 the
    // first with one, and 4294967295 is the largest 32-bit value, with three.
    constexpr Case cases[] = {{"7", "7"},          {"999", "999"},
                              {"1000", "1.000"},    {"123456", "123.456"}, {"1234567", "1.234.567"},
                              {"4294967295", "4.294.967.295"}};
    for (const Case& c : cases) {
        char out[255];
        // Windows wants the flags zero when a format record is given. The result counts the
        // terminating zero, so "1.000" gives 6.
        const int result = GetNumberFormatA(0, 0, c.Value, &format, out, sizeof out);
        EXPECT_EQ(result, static_cast<int>(std::strlen(c.Text)) + 1) << c.Value;
        EXPECT_STREQ(out, c.Text) << c.Value;
    }
}

TEST(RealNumberFormat, ZeroWithoutLeadingZeros) {
    char thousands[] = ".";
    char decimal[] = ",";
    // The second field turns leading zeros off, which makes a lone "0" the edge case: its only
    // digit is also a leading one.
    const NUMBERFMTA format{0, 0, 3, decimal, thousands, 0};
    char out[255];
    const int result = GetNumberFormatA(0, 0, "0", &format, out, sizeof out);
    if (win32probe::WineVersion()) {
        // Wine 8 drops the only digit and answers an empty text; Windows answers "0".
        EXPECT_TRUE((result == 1 && out[0] == '\0') || (result == 2 && std::strcmp(out, "0") == 0)) << out;
    } else {
        EXPECT_EQ(result, 2);
        EXPECT_STREQ(out, "0");
    }
}

TEST(RealNumberFormat, SeparatorOfTheUserLocaleIsUsed) {
    char separator[4] = {'.', 0, 0, 0};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 4);
    char decimal[] = ",";
    const NUMBERFMTA format{0, 0, 3, decimal, separator, 0};
    char out[255];
    ASSERT_GT(GetNumberFormatA(0, 0, "1000", &format, out, sizeof out), 0);
    // The expected text is built from the same array the record points at, so a locale with an
    // empty separator expects "1000".
    EXPECT_EQ(std::string(out), std::string("1") + separator + "000");
}

TEST(RealNumberFormat, TooSmallAnOutputFails) {
    char thousands[] = ",";
    char decimal[] = ".";
    const NUMBERFMTA format{0, 0, 3, decimal, thousands, 0};
    char out[4];
    // "12,345" needs seven bytes with its zero, and only four are offered.
    EXPECT_EQ(GetNumberFormatA(0, 0, "12345", &format, out, sizeof out), 0);
    EXPECT_EQ(GetNumberFormatA(0, 0, "not a number", &format, out, sizeof out), 0);
}

TEST(RealVersion, ExtendedRecordIsFilled) {
    OSVERSIONINFOEXA info{};
    // The size goes in before the call, because Windows tells the plain record from the extended
    // one by it.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    // Five 32-bit fields take 20 bytes, the service pack text 128 and the remaining small fields
    // 8, which makes 156.
    EXPECT_EQ(info.dwOSVersionInfoSize, 156u);
    EXPECT_EQ(info.dwPlatformId, 2u);  // the NT family
    EXPECT_GE(info.dwMajorVersion, 5u);
    EXPECT_GT(info.dwBuildNumber, 0u);
    EXPECT_LT(std::strlen(info.szCSDVersion), sizeof info.szCSDVersion);
}

TEST(RealVersion, RecordOfAnUnknownSizeIsRefused) {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&info));
    // The record started zeroed, so a zero here shows that the refused call filled in no version.
    EXPECT_EQ(info.dwMajorVersion, 0u);
}

TEST(RealSystemInfo, ArchitectureComesFromEitherQuery) {
    // Intel's architecture code is 0, so a zeroed record would pass for an Intel answer. Starting
    // from 0xFFFF makes an unfilled record fail the checks below.
    SYSTEM_INFO native{0xFFFF};
    const bool hasNative = GetNativeSystemInfo(&native);
    SYSTEM_INFO plain{0xFFFF};
    GetSystemInfo(&plain);
    // Both exist on every system this layer targets from XP on; a 32-bit process sees Intel.
    EXPECT_TRUE(hasNative);
    EXPECT_TRUE(native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ||
                native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
        << native.wProcessorArchitecture;
    EXPECT_EQ(plain.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
}

TEST(RealSystemInfo, ProductInfoAnswersForVersionSix) {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    if (info.dwMajorVersion < 6) GTEST_SKIP() << "GetProductInfo came with version 6";
    std::uint32_t type = 0xFFFFFFFF;
    EXPECT_TRUE(GetProductInfo(info.dwMajorVersion, info.dwMinorVersion, 0, 0, &type));
    EXPECT_NE(type, 0xFFFFFFFFu);
}

TEST(RealSystemInfo, HostOsInfoIsNotAWindowsThing) {
    HostOsInfo info{};
    EXPECT_FALSE(GetHostOsInfo(&info));
    // Windows gives a nonzero value for this metric only on Server 2003 R2.
    EXPECT_EQ(GetSystemMetrics(SM_SERVERR2), 0);
}

TEST(RealTime, SystemTimeIsADate) {
    SYSTEMTIME time{};
    GetSystemTime(&time);
    // A record left zeroed fails on year, month and day. Hour and minute have only an upper bound,
    // since zero is a proper value for them.
    EXPECT_GE(time.wYear, 2024);
    EXPECT_GE(time.wMonth, 1);
    EXPECT_LE(time.wMonth, 12);
    EXPECT_GE(time.wDay, 1);
    EXPECT_LE(time.wDay, 31);
    EXPECT_LE(time.wHour, 23);
    EXPECT_LE(time.wMinute, 59);
}

TEST(RealProcess, PriorityClassChangesAndComesBack) {
    const HANDLE process = GetCurrentProcess();
    ASSERT_TRUE(SetPriorityClass(process, HIGH_PRIORITY_CLASS));
    EXPECT_EQ(win32probe::PriorityClass(), HIGH_PRIORITY_CLASS);
    // Normal is set outright, not restored from a saved value, so the tests that follow run at
    // normal priority.
    ASSERT_TRUE(SetPriorityClass(process, NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(win32probe::PriorityClass(), NORMAL_PRIORITY_CLASS);
}

TEST(RealProcess, KeepsTheThreadOnOneProcessorAndLetsItGoAgain) {
    std::uint32_t numbers[32] = {};
    const std::uint32_t count = AllowedProcessors(numbers, 32);
    ASSERT_GE(count, 1u);
    ASSERT_LE(count, 32u);
    std::uint32_t mask = 0;
    // Processor numbers become mask bits: 0 and 2 give 1 | 4 = 5. The mask has 32 bits, hence the
    // limit on count above.
    for (std::uint32_t i = 0; i < count; ++i) mask |= 1u << numbers[i];
    EXPECT_EQ(win32probe::ThreadAffinity(), mask);

    // The last allowed processor is taken because, wherever there are several, it differs from the
    // first.
    ASSERT_TRUE(RunOnProcessors(&numbers[count - 1], 1));
    EXPECT_EQ(win32probe::ThreadAffinity(), 1u << numbers[count - 1]);
    // A negative number means the probe has no answer, and then only the affinity mask is checked.
    const int now = win32probe::CurrentProcessor();
    if (now >= 0) {
        EXPECT_EQ(now, static_cast<int>(numbers[count - 1]));
    }
    ASSERT_TRUE(RunOnProcessors(numbers, count));
    EXPECT_EQ(win32probe::ThreadAffinity(), mask);
    // The highest bit of the mask is 31, so 32 names no processor. The refusal must leave the mask
    // just restored as it is.
    const std::uint32_t none = 32;
    EXPECT_FALSE(RunOnProcessors(&none, 1));
    EXPECT_EQ(win32probe::ThreadAffinity(), mask);
}

TEST(RealGlobalMemory, MoveableBlockLocksUnlocksAndFrees) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 16);
    ASSERT_NE(block, nullptr);
    // A moveable block is known by a handle, not an address; only the lock gives a pointer to
    // write through.
    void* bytes = GlobalLock(block);
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, "report", 7);
    // Unlocked again: no error, although the call's value is zero.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(RealModuleFileName, IsTheTestProgramsFullPathOrNothing) {
    char path[260];
    const std::uint32_t length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    // The length leaves out the terminating zero, so a length equal to the buffer size would mean
    // a cut path.
    ASSERT_LT(length, sizeof path);
    EXPECT_EQ(std::strlen(path), length);
    const std::string name(path);
    const std::size_t folder = name.find_last_of("\\/");
    ASSERT_NE(folder, std::string::npos) << name;
    std::string file = name.substr(folder + 1);
    // Windows file names ignore case, so the name is lowered, ASCII letters only, before it is
    // compared.
    for (char& c : file) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_EQ(file, "win32_tests.exe") << name;
    // Room for the path but not its zero: no cut path, nothing.
    char small[260];
    // The filler makes the later check of the first byte meaningful: a zero there must have been
    // written by the call.
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, length), 0u);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, length + 1), length);
    EXPECT_STREQ(small, path);
}

TEST(RealClipboard, OemTextHandedOverIsThereForOthers) {
    if (!OpenClipboard(nullptr)) GTEST_SKIP() << "no clipboard here (error " << win32probe::LastError() << ")";
    EXPECT_TRUE(EmptyClipboard());
    const char text[] = "[code]\r\n\xDA\xC4\xBF row\r\n[/code]\r\n";
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof text);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so the test must not free it.
    EXPECT_NE(SetClipboardData(CF_OEMTEXT, block), nullptr);
    EXPECT_TRUE(CloseClipboard());
    // Closed once: closing again fails.
    EXPECT_FALSE(CloseClipboard());

    char back[64] = {};
    EXPECT_EQ(win32probe::ClipboardBytes(CF_OEMTEXT, back, sizeof back), static_cast<int>(sizeof text));
    EXPECT_STREQ(back, text);
    // The box-drawing characters reach ANSI readers converted.
    char ansi[64] = {};
    ASSERT_GT(win32probe::ClipboardBytes(win32probe::TextFormat, ansi, sizeof ansi), 0);
    // Only the eight ASCII characters of the first line are compared, as the bytes after them
    // depend on the code pages.
    EXPECT_EQ(std::strncmp(ansi, "[code]\r\n", 8), 0);
}

}  // namespace
