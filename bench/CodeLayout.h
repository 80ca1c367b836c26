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
// of calls that the steady figure times.
struct TimedCode {
    const void* Routine;
    const RoutineLayout* Layout;
    const void* Windows;
    const TimedWindowsLayout* WindowsLayout;
    BatchProc Batch;
    const RoutineLayout* BatchLayout;
};

}  // namespace quendle
