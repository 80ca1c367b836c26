#include "bench/SlotTable.h"

#include "bench/Conversion.h"

namespace quendle {

namespace {
constexpr char EmptyLabel[] = "Here can be your advertisement";
constexpr BenchSlot EmptySlot{EmptyLabel, EmptySlotEntry, 0, nullptr};
}  // namespace

// The proc sizes come from the assembled code (end label minus start label).
const SlotTableType SlotTable = {
    BenchSlot{"Morvik / MMX", MmxSlotEntry, WidenBytesMmxLayout.Size, &MmxSlotCode},
    BenchSlot{"Dellan / SSE2", Sse2SlotEntry, WidenBytesSse2Layout.Size, &Sse2SlotCode},
    EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot,
    EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot,
};

}  // namespace quendle
