// The built-in main screen, in the layout of a POP screen file. Its body is also the
// source data of the timed conversions.
#pragma once

#include "screen/ScreenImage.h"

namespace quendle {

// The result table's rows: under the column titles one row a slot, numbered from 1, each
// with a line under it. The slot table has a slot for each (bench/SlotTable.h).
constexpr int SlotRowCount = 16;
constexpr int SlotRow(int slot) { return 4 + 2 * slot; }

}  // namespace quendle

extern "C" const quendle::PopScreen MainScreen;
