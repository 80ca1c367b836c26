// What the tests expect of the slot table, read from the table itself: a new row of the
// table moves these expectations with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bench/SlotTable.h"
#include "bench/UserSlots.h"

namespace quendle::rows {

// The slots with a routine built in.
constexpr int BuiltInCount = SlotCount - UserSlotCount;

// The rows the report holds after a pass with this many routines of libraries placed.
constexpr std::uint32_t ReportRowsWith(int placed) {
    return ReportRowsAtStart + 2 * static_cast<std::uint32_t>(BuiltInCount + placed);
}

inline const BenchSlot& Slot(int number) { return SlotTable[static_cast<std::size_t>(number - 1)]; }
inline bool IsFree(int number) { return Slot(number).Code == nullptr; }
inline std::string Label(int number) { return Slot(number).Label; }
// The label as the screen shows it: the Algorithm notes field up to the divider, 31 cells.
inline std::string LabelField(int number) { return Label(number).append(31 - std::strlen(Slot(number).Label), ' '); }

// The slot number of the index-th free slot, from 0: where the routines of a command line
// go, in order. A test that needs more free slots than the table has fails.
inline int Free(int index) {
    const int number = FreeSlotNumber(index);
    if (number == 0) ADD_FAILURE() << "the test needs a free slot " << index + 1 << "; the table has " << UserSlotCount;
    return number;
}
inline int FreeRow(int index) { return SlotRow(Free(index)); }

}  // namespace quendle::rows
