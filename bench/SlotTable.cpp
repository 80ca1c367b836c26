#include "bench/SlotTable.h"

#include "bench/Conversion.h"
#include "bench/SlotCodes.h"
#include "bench/TimedEntries.h"

namespace quendle {

namespace {

constexpr char EmptyLabel[] = "Here can be your advertisement";
constexpr BenchSlot EmptySlot{EmptyLabel, EmptySlotEntry, 0, nullptr};

// A timed slot, bound in one place: its entry is the harness for this level, instruction
// set and code, its proc size the routine's assembled length (end label minus start).
template <const TimedCode& Code, InstructionSet Feature, std::uint16_t RequiredLevel>
BenchSlot TimedSlot(const char* label) {
    return {label, TimeRoutine<RequiredLevel, Feature, Code>, Code.Layout->Size, &Code, RequiredLevel, Feature};
}

}  // namespace

// The levels: where the routine's own extension stands in the CpuLevel count (SSE2 third,
// SSE4.1 sixth); 7 for the AVX sets, which come only on processors with all seven; 1 for
// the scalar routine, which needs no extension but sits in a harness of CPUID and RDTSC.
const SlotTableType SlotTable = {
    TimedSlot<MmxSlotCode, InstructionSet::Mmx, 1>("Morvik / MMX"),
    TimedSlot<Sse2SlotCode, InstructionSet::Sse2, 3>("Dellan / SSE2"),
    TimedSlot<Sse2UnpackSlotCode, InstructionSet::Sse2, 3>("Quendle / SSE2 unpack"),
    TimedSlot<Sse41SlotCode, InstructionSet::Sse41, 6>("Quendle / SSE4.1"),
    TimedSlot<Avx2SlotCode, InstructionSet::Avx2, 7>("Quendle / AVX2"),
    TimedSlot<Avx512BwSlotCode, InstructionSet::Avx512Bw, 7>("Quendle / AVX-512BW"),
    TimedSlot<X86SlotCode, InstructionSet::None, 1>("Quendle / x86 scalar"),
    EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot,
};

SlotTableType PassSlotTable = SlotTable;

}  // namespace quendle
