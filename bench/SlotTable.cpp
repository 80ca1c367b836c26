#include "bench/SlotTable.h"

#include "bench/Conversion.h"

namespace quendle {

namespace {
constexpr char EmptyLabel[] = "Here can be your advertisement";
constexpr BenchSlot EmptySlot{EmptyLabel, EmptySlotEntry, 0};
}  // namespace

// The proc sizes come from the assembled code (end label minus start label).
const SlotTableType SlotTable = {
    BenchSlot{"Morvik / MMX", MmxSlotEntry, WidenBytesMmxSize},
    BenchSlot{"Dellan / SSE2", Sse2SlotEntry, WidenBytesSse2Size},
    EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot,
    EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot,
};

}  // namespace quendle
