// The probe of the Windows layer on real processes: this test program started again with
// --probe-routine NAME, which makes the call of that name (see RunProbedCall).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/win32/Win32Routines.h"

int RunProbedCall(const char* name) {
    platform::PrepareProbeChild();
    if (std::strcmp(name, "ud2") == 0) __asm__ volatile("ud2");
    if (std::strcmp(name, "null") == 0) __asm__ volatile("movl $1, 0" ::: "memory");
    if (std::strcmp(name, "hang") == 0)
        for (;;) __asm__ volatile("" ::: "memory");
    if (std::strcmp(name, "exit3") == 0) std::exit(3);
    return 0;
}

namespace {

using platform::ProbeEnd;

TEST(Win32Probe, EachWayTheStartedProgramEndsAsTheParentSeesIt) {
    struct Case {
        const char* Name;
        ProbeEnd End;
        const char* Detail;
    };
    const Case cases[] = {
        {"returns", ProbeEnd::Returned, nullptr},
        {"ud2", ProbeEnd::IllegalInstruction, "STATUS_ILLEGAL_INSTRUCTION"},
        {"null", ProbeEnd::Crashed, "STATUS_ACCESS_VIOLATION"},
        {"hang", ProbeEnd::Hung, nullptr},
        {"exit3", ProbeEnd::Exited, "exit status 3"},
    };
    for (const Case& c : cases) {
        const platform::ProbeOutcome outcome = platform::ProbeInChild(c.Name, nullptr, nullptr, 5000);
        EXPECT_EQ(outcome.End, c.End) << c.Name;
        if (c.Detail != nullptr) {
            EXPECT_STREQ(platform::ProbeDetailName(outcome), c.Detail) << c.Name;
        }
    }
}

TEST(Win32Probe, ExitCodesAsOutcomes) {
    struct Case {
        std::uint32_t Code;
        ProbeEnd End;
    };
    const Case cases[] = {
        {0, ProbeEnd::Returned},
        {0xC000001D, ProbeEnd::IllegalInstruction},
        {0xC0000096, ProbeEnd::IllegalInstruction},
        {0xC0000005, ProbeEnd::Crashed},
        {0xC00000FD, ProbeEnd::Crashed},
        {1, ProbeEnd::Exited},
        {259, ProbeEnd::Exited},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::win32::ProbeOutcomeOfExitCode(c.Code).End, c.End) << c.Code;
}

TEST(Win32Probe, AnArgumentIsQuotedSoTheRunTimeParsesItBack) {
    struct Case {
        const wchar_t* Argument;
        const wchar_t* Quoted;
    };
    const Case cases[] = {
        {L"C:\\My Routines\\widen.dll:widen", L"\"C:\\My Routines\\widen.dll:widen\""},
        {L"C:\\folder\\", L"\"C:\\folder\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"", L"\"\""},
    };
    for (const Case& c : cases) {
        wchar_t line[64] = L"";
        ASSERT_TRUE(platform::win32::AppendArgument(line, 64, c.Argument));
        EXPECT_STREQ(line, c.Quoted);
    }
    wchar_t small[6] = L"";
    EXPECT_FALSE(platform::win32::AppendArgument(small, 6, L"abcdef")) << "it does not fit";
}

TEST(Win32Libraries, AFileThatIsNoDllIsNotLoaded) {
    EXPECT_EQ(platform::LoadLibraryA("no-such-library.dll"), nullptr);
    const platform::HMODULE kernel32 = platform::LoadLibraryA("kernel32.dll");
    ASSERT_NE(kernel32, nullptr);
    const void* function = platform::GetProcAddress(kernel32, "GetTickCount");
    EXPECT_NE(function, nullptr);
    EXPECT_EQ(platform::SymbolSize(function), 0u) << "a DLL's exports name addresses only";
    EXPECT_EQ(platform::GetProcAddress(kernel32, "NoSuchFunction"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(kernel32));
}

}  // namespace
