// Where the timed code lies: offsets from a function's first byte, as its assembly
// records them (ROUTINE_LAYOUT, TIMED_WINDOWS, CALL_BATCH).
#pragma once

#include <cstdint>

namespace quendle {

// A routine, or a batch of calls: its loop and the length of its machine code.
struct RoutineLayout {
    std::uint32_t Loop;
    std::uint32_t LoopEnd;  // just past the branch back
    std::uint32_t Size;
};

// The harness's two loops.
struct TimedWindowsLayout {
    std::uint32_t OverheadLoop, OverheadLoopEnd;
    std::uint32_t MeasuredLoop, MeasuredLoopEnd;
};

using BatchProc = void (*)(std::uint32_t calls);

// The machine code a timed slot runs: its routine, the harness around it, and the batch
// of calls that the steady figure times. The routine's file writes it (TIMED_SLOT), one
// address after the other.
struct TimedCode {
    const void* Routine;
    const RoutineLayout* Layout;
    void (*Windows)();  // the two timed windows: leave the net count in NetCycles
    const TimedWindowsLayout* WindowsLayout;
    BatchProc Batch;
    const RoutineLayout* BatchLayout;
};
static_assert(sizeof(TimedCode) == 6 * sizeof(void*), "TIMED_SLOT writes six addresses");

}  // namespace quendle
