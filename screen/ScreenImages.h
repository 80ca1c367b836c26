// Widening a PackedScreen into the console's cell form.
#pragma once

#include "screen/ScreenImage.h"

namespace quendle {

void ExpandScreen(CellImage& destination, const PackedScreen& source);

}  // namespace quendle
