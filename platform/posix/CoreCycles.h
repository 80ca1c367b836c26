// A Linux perf event's count through the page the kernel maps for it, apart from the
// instructions that read it, so that what it does with the page can be tried on a page
// filled in by hand.
#pragma once

#include <linux/perf_event.h>

#include <cstdint>

namespace platform::posix {

// The two ways to the count: RDPMC of a hardware counter (its number is one less than
// the page's index), and read() on the event's file where the page does not allow that.
struct PerfCounterReaders {
    void* Context;
    std::uint64_t (*Rdpmc)(void* context, std::uint32_t counter);
    std::uint64_t (*ReadEvent)(void* context);
};

// With RDPMC where the page says user space may and the event is on a hardware counter
// right now (page may be null: no page, always read()); the page's offset plus the
// counter's pmc_width bits, sign-extended, read again while the page's lock moves.
std::uint64_t ReadPerfCounter(const volatile perf_event_mmap_page* page, const PerfCounterReaders& readers);

}  // namespace platform::posix
