// The cycle timing harness: TimeRoutine, instanced once per timed slot.
#pragma once

#include <cstdint>
#include <cstring>

#include "sysinfo/CpuIdentification.h"
#include "bench/Conversion.h"
#include "bench/SlotTable.h"
#include "platform/Platform.h"
#include "sysinfo/InstructionSets.h"

extern "C" {

// Work variables shared by every instance; one measurement runs at a time.
extern std::uint32_t LoopCount;
extern std::uint32_t LoopCounter;
extern std::int64_t NetCycles;
// Whether the harness and the guard may read MXCSR (set by KnowMxcsr).
extern std::uint8_t MxcsrUsable;

// The two timed windows of one slot (assembly): an empty counting loop, then the same
// loop calling the slot's routine directly. Leave (t3 - t2) - (t1 - t0) in NetCycles.
void MmxTimedWindows();
void Sse2TimedWindows();
extern const quendle::TimedWindowsLayout MmxTimedWindowsLayout;
extern const quendle::TimedWindowsLayout Sse2TimedWindowsLayout;

// The same call in the same kind of loop, `calls` times (at least 1), untimed: what the
// steady figure times in batches. EmptyBatch is the loop alone.
void MmxBatch(std::uint32_t calls);
void Sse2Batch(std::uint32_t calls);
void EmptyBatch(std::uint32_t calls);
extern const quendle::RoutineLayout MmxBatchLayout;
extern const quendle::RoutineLayout Sse2BatchLayout;
extern const quendle::RoutineLayout EmptyBatchLayout;

// FINIT, then net / loopCount rounded to nearest with ties to even on the x87.
// Below zero gives 0, 2^32 or more gives 4294967295.
std::uint32_t DivideNetCycles(std::int64_t net, std::uint32_t loopCount);

}  // extern "C"

namespace quendle {

constexpr std::uint32_t TimedLoopCount = 10000;

// Never a routine's correct output: every high byte of a widened byte is zero.
constexpr std::uint8_t UnwrittenTargetByte = 0xA5;

// What the guard zones either side of ConversionTarget hold until a routine strays.
constexpr std::uint8_t GuardZoneByte = 0x5A;

// Before timing, so a routine that writes nothing is caught as surely as a wrong one, and
// one that writes past its buffer as surely as one that writes wrong words.
inline void MarkConversionTarget() {
    std::memset(ConversionTarget, UnwrittenTargetByte, sizeof ConversionTarget);
    std::memset(ConversionGuardBefore, GuardZoneByte, sizeof ConversionGuardBefore);
    std::memset(ConversionGuardAfter, GuardZoneByte, sizeof ConversionGuardAfter);
}

inline bool GuardZonesKept() {
    for (std::size_t i = 0; i < ConversionGuardBytes; ++i)
        if (ConversionGuardBefore[i] != GuardZoneByte || ConversionGuardAfter[i] != GuardZoneByte) return false;
    return true;
}

inline bool ConversionTargetIsRight() {
    return std::memcmp(ConversionTarget, ReferenceWidening().data(), sizeof ConversionTarget) == 0 &&
           GuardZonesKept();
}

// MXCSR exists on every x86-64 processor; on i686 only with SSE.
inline void KnowMxcsr() {
#if !defined(__x86_64__)
    MxcsrUsable = ProcessorHasSse2() ? 1 : 0;
#endif
}

// How often a window pair is measured again when it was plainly disturbed.
constexpr int DisturbedRemeasures = 3;

// The measurement of one slot's code, for the level and instruction set it needs.
// CpuLevel counts extensions, so it cannot vouch for one in particular: the routine also
// needs its own instruction set among the usable ones.
inline std::uint32_t TimeCode(const TimedCode& code, std::uint16_t requiredLevel, InstructionSet needed,
                              std::uint32_t* cycleCell) {
    if (CpuLevel < requiredLevel || !Has(UsableInstructionSets, needed)) return StatusNotAvailable;
    LoopCount = TimedLoopCount;
    KnowMxcsr();
    MarkConversionTarget();
    platform::SetPriorityClass(platform::GetCurrentProcess(), platform::HIGH_PRIORITY_CLASS);
    code.Windows();
    // No routine costs less than nothing: an overhead window as long as the measured one
    // was disturbed (the process was preempted in it), so it is measured again.
    for (int again = 0; NetCycles <= 0 && again < DisturbedRemeasures; ++again) code.Windows();
    platform::SetPriorityClass(platform::GetCurrentProcess(), platform::NORMAL_PRIORITY_CLASS);
    // A fast routine that writes the wrong words must not win.
    if (!ConversionTargetIsRight()) return StatusBadBoy;
    *cycleCell = DivideNetCycles(NetCycles, LoopCount);
    return StatusMeasured;
}

// One instance per timed slot, made by its row of the slot table.
template <std::uint16_t RequiredLevel, InstructionSet Needed, const TimedCode& Code>
std::uint32_t TimeRoutine(std::uint32_t* cycleCell) {
    return TimeCode(Code, RequiredLevel, Needed, cycleCell);
}

}  // namespace quendle
