#include "bench/SlotTable.h"

#include <string_view>

#include "bench/Conversion.h"
#include "bench/SlotCodes.h"
#include "bench/TimedEntries.h"
#include "bench/UserSlots.h"

namespace quendle {

namespace {

constexpr char EmptyLabel[] = "Here can be your advertisement";
// A free row: a routine from a library may take it (bench/UserSlots.h).
constexpr BenchSlot EmptySlot{EmptyLabel, EmptySlotEntry, 0, nullptr};

// A timed slot, bound in one place: its entry is the harness for this level, instruction
// set and code. Its proc size is the routine's assembled length (end label minus start),
// which only the linked program knows: SlotTable fills it in.
template <const TimedCode& Code, InstructionSet Feature, std::uint16_t RequiredLevel>
constexpr BenchSlot TimedSlot(const char* label) {
    return {label, TimeRoutine<RequiredLevel, Feature, Code>, 0, &Code, RequiredLevel, Feature};
}

// The rows, one a slot in screen order. The levels: where the routine's own extension
// stands in the CpuLevel count (SSE2 third, SSE4.1 sixth); 7 for the AVX sets, which come
// only on processors with all seven; 1 for the scalar routine, which needs no extension
// but sits in a harness of CPUID and RDTSC. The build counts the EmptySlot rows here.
constexpr SlotTableType SlotRows = {
    TimedSlot<MmxSlotCode, InstructionSet::Mmx, 1>("Morvik / MMX"),
    TimedSlot<Sse2SlotCode, InstructionSet::Sse2, 3>("Dellan / SSE2"),
    TimedSlot<Sse2UnpackSlotCode, InstructionSet::Sse2, 3>("Quendle / SSE2 unpack"),
    TimedSlot<Sse41SlotCode, InstructionSet::Sse41, 6>("Quendle / SSE4.1"),
    TimedSlot<Avx2SlotCode, InstructionSet::Avx2, 7>("Quendle / AVX2"),
    TimedSlot<Avx512BwSlotCode, InstructionSet::Avx512Bw, 7>("Quendle / AVX-512BW"),
    TimedSlot<X86SlotCode, InstructionSet::None, 1>("Quendle / x86 scalar"),
    EmptySlot,
    EmptySlot,
    EmptySlot,
    EmptySlot,
    EmptySlot,
    EmptySlot,
    EmptySlot,
    EmptySlot,
    EmptySlot,
};

// Told by the label: an address compared with null is no constant where the sanitizers
// keep such checks. The test of the table holds the labels to the rows without a routine.
constexpr int FreeRowCount(const SlotTableType& rows) {
    int free = 0;
    for (const BenchSlot& row : rows) free += std::string_view(row.Label) == EmptyLabel ? 1 : 0;
    return free;
}
static_assert(FreeRowCount(SlotRows) == UserSlotCount,
              "bench/CMakeLists.txt counts the free rows of SlotRows as its EmptySlot rows: write each free row "
              "as EmptySlot");

SlotTableType WithProcSizes(SlotTableType rows) {
    for (BenchSlot& row : rows)
        if (row.Code != nullptr) row.ProcSize = row.Code->Layout->Size;
    return rows;
}

}  // namespace

const SlotTableType SlotTable = WithProcSizes(SlotRows);

SlotTableType PassSlotTable = SlotTable;

}  // namespace quendle
