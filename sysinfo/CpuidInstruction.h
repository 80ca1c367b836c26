// The processor's own answers, issued with the real instructions.
#pragma once

#include <cstdint>

#include "sysinfo/CpuIdentification.h"

namespace quendle {

// Inverts the ID flag (bit 21 of EFLAGS), reads EFLAGS back and restores it: true when the
// bit could be changed, which is how a processor says it executes CPUID.
bool FlipMachineIdFlag();
// Sub-leaf 0.
CpuidRegisters ExecuteCpuid(std::uint32_t leaf);
// XGETBV; faults unless CPUID leaf 1 reports OSXSAVE.
std::uint64_t ExecuteXgetbv(std::uint32_t index);

}  // namespace quendle
