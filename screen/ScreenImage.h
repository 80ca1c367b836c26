// The two forms of a full screen and the POP screen file that stores one.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Types.h"

namespace quendle {

constexpr int ScreenColumns = 90;
constexpr int ScreenRows = 40;
constexpr int ScreenCells = ScreenColumns * ScreenRows;
constexpr std::uint32_t PackedScreenBytes = 2 * ScreenCells;
// The widening routines count in 4-byte source groups.
constexpr std::uint32_t ScreenGroups = PackedScreenBytes / 4;

// 1-based, inclusive, in file order.
struct ScreenHeader {
    std::uint8_t Top;
    std::uint8_t Bottom;
    std::uint8_t Left;
    std::uint8_t Right;
};
static_assert(sizeof(ScreenHeader) == 4);

constexpr ScreenHeader WholeScreenHeader{1, 40, 1, 90};

// Two bytes a cell: CP437 character, then TextAttribute.
using PackedScreen = std::array<std::uint8_t, PackedScreenBytes>;

// The console's own cell layout, four bytes a cell.
struct alignas(16) CellImage {
    std::array<platform::CHAR_INFO, ScreenCells> Cells;
    platform::CHAR_INFO& At(int column, int row) { return Cells[static_cast<std::size_t>(row * ScreenColumns + column)]; }
    const platform::CHAR_INFO& At(int column, int row) const {
        return Cells[static_cast<std::size_t>(row * ScreenColumns + column)];
    }
};
static_assert(sizeof(CellImage) == 4 * ScreenCells);

// A POP screen file as it lies on disk: header, then body.
struct PopScreen {
    ScreenHeader Header;
    PackedScreen Body;
};
static_assert(sizeof(PopScreen) == 4 + PackedScreenBytes);

}  // namespace quendle
