// Widening a PackedScreen into the console's cell form at start-up, with the routine that
// slot 1 measures.
#pragma once

#include "screen/ScreenImage.h"

namespace quendle {

// With the MMX routine that slot 1 measures where the processor has MMX; otherwise the
// scalar routine into a zeroed image, which gives the same cells.
void ExpandScreen(CellImage& destination, const PackedScreen& source);

}  // namespace quendle
