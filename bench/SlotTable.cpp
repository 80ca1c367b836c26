#include "bench/SlotTable.h"

namespace quendle {

namespace {
constexpr char EmptyLabel[] = "Here can be your advertisement";
constexpr BenchSlot EmptySlot{EmptyLabel, EmptySlotEntry, 0};
}  // namespace

const SlotTableType SlotTable = {
    EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot,
    EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot,
};

}  // namespace quendle
