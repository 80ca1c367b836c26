// Core clock cycles through a Linux perf event: read with RDPMC where the kernel's mapped
// page allows it (a few dozen cycles, no system call), else with read().
#include "platform/posix/CoreCycles.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "platform/Platform.h"

namespace platform {

namespace posix {

std::uint64_t ReadPerfCounter(const volatile perf_event_mmap_page* page, const PerfCounterReaders& readers) {
    if (page == nullptr || !page->cap_user_rdpmc) return readers.ReadEvent(readers.Context);
    // The kernel's sequence lock: read again when it moved the counter meanwhile.
    for (;;) {
        const std::uint32_t sequence = page->lock;
        asm volatile("" ::: "memory");
        const std::uint32_t index = page->index;
        if (index == 0) return readers.ReadEvent(readers.Context);  // not on a hardware counter right now
        std::int64_t count = page->offset;
        const std::uint16_t width = page->pmc_width;
        std::int64_t pmc = static_cast<std::int64_t>(readers.Rdpmc(readers.Context, index - 1));
        pmc = static_cast<std::int64_t>(static_cast<std::uint64_t>(pmc) << (64 - width)) >> (64 - width);
        count += pmc;
        asm volatile("" ::: "memory");
        if (page->lock == sequence) return static_cast<std::uint64_t>(count);
    }
}

}  // namespace posix

namespace {

struct CoreCounter {
    bool Tried = false;
    int Fd = -1;
    const volatile perf_event_mmap_page* Page = nullptr;
};

CoreCounter Counter;

std::uint64_t ReadWithSystemCall(void* context) {
    const CoreCounter& counter = *static_cast<const CoreCounter*>(context);
    std::uint64_t value = 0;
    if (::read(counter.Fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return 0;
    return value;
}

std::uint64_t Rdpmc(void*, std::uint32_t counter) {
    std::uint32_t low = 0, high = 0;
    asm volatile("rdpmc" : "=a"(low), "=d"(high) : "c"(counter));
    return (std::uint64_t{high} << 32) | low;
}

const posix::PerfCounterReaders MachineReaders{&Counter, Rdpmc, ReadWithSystemCall};

}  // namespace

bool OpenCoreCycleCounter() {
    if (Counter.Tried) return Counter.Fd >= 0;
    Counter.Tried = true;
    perf_event_attr attributes{};
    attributes.size = sizeof attributes;
    attributes.type = PERF_TYPE_HARDWARE;
    attributes.config = PERF_COUNT_HW_CPU_CYCLES;
    // The calling thread in user mode only: what the routines under test cost.
    attributes.exclude_kernel = 1;
    attributes.exclude_hv = 1;
    const long fd = ::syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0);
    if (fd < 0) return false;
    Counter.Fd = static_cast<int>(fd);
    void* page = ::mmap(nullptr, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), PROT_READ, MAP_SHARED,
                        Counter.Fd, 0);
    if (page != MAP_FAILED) Counter.Page = static_cast<const volatile perf_event_mmap_page*>(page);
    return true;
}

std::uint64_t ReadCoreCycleCounter() { return posix::ReadPerfCounter(Counter.Page, MachineReaders); }

}  // namespace platform
