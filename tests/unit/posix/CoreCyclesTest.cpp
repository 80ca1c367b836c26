#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Platform.h"
#include "platform/posix/CoreCycles.h"

namespace platform::posix {
namespace {

// A page filled in by hand and readers that tell what was asked of them. The RDPMC reader
// can play the kernel moving the counter meanwhile: on its first call it bumps the lock
// and puts the event on another offset.
struct FakeCounter {
    perf_event_mmap_page Page{};
    std::uint64_t Pmc[2] = {};  // what RDPMC gives on its first call and on later ones
    bool MoveOnFirstRdpmc = false;
    std::int64_t MovedOffset = 0;
    std::uint64_t EventCount = 0;  // what read() gives
    int RdpmcCalls = 0, ReadCalls = 0;
    std::uint32_t LastCounter = 0xFFFFFFFF;
};

std::uint64_t FakeRdpmc(void* context, std::uint32_t counter) {
    FakeCounter& fake = *static_cast<FakeCounter*>(context);
    fake.LastCounter = counter;
    const bool first = fake.RdpmcCalls++ == 0;
    if (first && fake.MoveOnFirstRdpmc) {
        fake.Page.lock += 2;
        fake.Page.offset = fake.MovedOffset;
    }
    return fake.Pmc[first ? 0 : 1];
}

std::uint64_t FakeRead(void* context) {
    FakeCounter& fake = *static_cast<FakeCounter*>(context);
    ++fake.ReadCalls;
    return fake.EventCount;
}

std::uint64_t Read(FakeCounter& fake, bool withPage = true) {
    const PerfCounterReaders readers{&fake, FakeRdpmc, FakeRead};
    return ReadPerfCounter(withPage ? &fake.Page : nullptr, readers);
}

// A page on which RDPMC may read hardware counter 3 (index 4), 48 bits wide.
FakeCounter ReadablePage() {
    FakeCounter fake;
    fake.Page.lock = 6;
    fake.Page.cap_user_rdpmc = 1;
    fake.Page.index = 4;
    fake.Page.pmc_width = 48;
    fake.Page.offset = 1000;
    fake.Pmc[0] = fake.Pmc[1] = 234;
    fake.EventCount = 777777;
    return fake;
}

TEST(PerfCounterPage, ReadsAHardwareCounterWithRdpmcAndNoSystemCall) {
    FakeCounter fake = ReadablePage();
    EXPECT_EQ(Read(fake), 1234u);
    EXPECT_EQ(fake.RdpmcCalls, 1);
    EXPECT_EQ(fake.LastCounter, 3u);  // the page counts from 1, RDPMC from 0
    EXPECT_EQ(fake.ReadCalls, 0);
}

TEST(PerfCounterPage, ReadsTheEventFileAndNeverRdpmcWhereThePageDoesNotAllowIt) {
    struct Case {
        const char* Label;
        bool WithPage;
        std::uint8_t CapUserRdpmc;
        std::uint32_t Index;
    };
    const Case cases[] = {
        {"no page", false, 1, 4},
        {"user RDPMC not allowed", true, 0, 4},
        {"not on a hardware counter right now", true, 1, 0},
        {"neither", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        FakeCounter fake = ReadablePage();
        fake.Page.cap_user_rdpmc = c.CapUserRdpmc;
        fake.Page.index = c.Index;
        EXPECT_EQ(Read(fake, c.WithPage), 777777u);
        EXPECT_EQ(fake.ReadCalls, 1);
        EXPECT_EQ(fake.RdpmcCalls, 0);  // RDPMC where it is not allowed faults
    }
}

// RDPMC gives pmc_width bits and whatever lies above them: the count is the offset plus
// those bits as a signed number.
TEST(PerfCounterPage, AddsTheSignExtendedCounterToTheOffset) {
    struct Case {
        const char* Label;
        std::uint16_t Width;
        std::int64_t Offset;
        std::uint64_t Pmc;
        std::uint64_t Count;
    };
    const Case cases[] = {
        {"below bit 47 adds as it is", 48, 5000, 0x00007FFFFFFFFFFF, 5000 + 0x00007FFFFFFFFFFF},
        // -0x800000000000 + 0x10: the kernel's offset is ahead by that much.
        {"bit 47 set is negative", 48, 0x0000900000000000, 0x0000800000000010, 0x0000100000000010},
        {"all 48 bits set is -1", 48, 100, 0x0000FFFFFFFFFFFF, 99},
        {"bits above the width are dropped", 48, 100, 0xFFFF000000000005, 105},
        {"a bit above the width does not clear the sign", 48, 100, 0x0001FFFFFFFFFFFF, 99},
        {"a 40-bit counter's bit 39", 40, 1000, 0x0000008000000000, 1000 - 0x0000008000000000ull},
        {"64 bits are taken whole", 64, 7, 0xFFFFFFFFFFFFFFF0, static_cast<std::uint64_t>(7 - 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        FakeCounter fake = ReadablePage();
        fake.Page.pmc_width = c.Width;
        fake.Page.offset = c.Offset;
        fake.Pmc[0] = fake.Pmc[1] = c.Pmc;
        EXPECT_EQ(Read(fake), c.Count);
        EXPECT_EQ(fake.ReadCalls, 0);
    }
}

TEST(PerfCounterPage, ReadsAgainWhenTheLockMovedMeanwhile) {
    FakeCounter fake = ReadablePage();
    fake.MoveOnFirstRdpmc = true;
    fake.MovedOffset = 50000;
    fake.Pmc[0] = 999999;  // read before the move: belongs with neither offset
    fake.Pmc[1] = 17;
    EXPECT_EQ(Read(fake), 50017u);
    EXPECT_EQ(fake.RdpmcCalls, 2);
    EXPECT_EQ(fake.ReadCalls, 0);
}

// The real counter, where this machine lets a user count: a busy stretch between two
// readings counts forward.
TEST(CoreCycleCounter, CountsForwardWhereThereIsOne) {
    if (!OpenCoreCycleCounter()) GTEST_SKIP() << "no core cycle counter for user space here";
    const std::uint64_t before = ReadCoreCycleCounter();
    volatile std::uint32_t spin = 0;
    for (std::uint32_t i = 0; i < 100000; ++i) spin = spin + i;
    const std::uint64_t after = ReadCoreCycleCounter();
    EXPECT_GT(after, before);
}

}  // namespace
}  // namespace platform::posix
