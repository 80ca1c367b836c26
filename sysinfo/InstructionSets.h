// The instruction sets the routines on the bench need, as the processor reports them and
// as far as the operating system saves their registers.
#pragma once

#include <cstdint>

#include "sysinfo/CpuIdentification.h"

namespace quendle {

// None: nothing beyond the instructions every x86 has.
enum class InstructionSet : std::uint8_t { None, Mmx, Sse2, Sse41, Avx2, Avx512Bw };

// One bit per instruction set, 1 << its number.
using InstructionSetBits = std::uint32_t;

constexpr InstructionSetBits BitOf(InstructionSet set) { return 1u << static_cast<unsigned>(set); }

// As processor manuals name them.
constexpr const char* InstructionSetName(InstructionSet set) {
    switch (set) {
    case InstructionSet::None: return "x86";
    case InstructionSet::Mmx: return "MMX";
    case InstructionSet::Sse2: return "SSE2";
    case InstructionSet::Sse41: return "SSE4.1";
    case InstructionSet::Avx2: return "AVX2";
    case InstructionSet::Avx512Bw: return "AVX-512BW";
    }
    return "";
}
constexpr bool Has(InstructionSetBits sets, InstructionSet set) { return (sets & BitOf(set)) != 0; }

// What a routine of each set may use here: the processor's flag, and for the AVX sets
// also OSXSAVE and the register state enabled in XCR0. None is always usable.
InstructionSetBits ProbeInstructionSets(const CpuidSource& source);

// The machine's, probed once at start-up; the timed entries refuse a routine whose set is
// missing here. Tests put other sets in its place.
extern InstructionSetBits UsableInstructionSets;

// MMX and SSE2 as the processor and the system allow them, asked before the processor
// is identified: the start-up expansion and the fenced counter reads need them first.
inline bool ProcessorHasMmx() { return Has(UsableInstructionSets, InstructionSet::Mmx); }
inline bool ProcessorHasSse2() { return Has(UsableInstructionSets, InstructionSet::Sse2); }

}  // namespace quendle
