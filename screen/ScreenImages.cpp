/*
 * Widens packed two-byte cells into console cells, overwriting whatever the destination held.
 */
#include "screen/ScreenImages.h"

namespace quendle {

void ExpandScreen(CellImage& destination, const PackedScreen& source) {
    // Cell 91, column 1 of row 1, takes bytes 182 and 183.
    for (int cell = 0; cell < ScreenCells; ++cell)
        destination.Cells[static_cast<std::size_t>(cell)] = {source[static_cast<std::size_t>(2 * cell)],
                                                             source[static_cast<std::size_t>(2 * cell + 1)]};
}

}  // namespace quendle
