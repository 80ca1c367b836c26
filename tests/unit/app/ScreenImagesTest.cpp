/*
 * Checks that ExpandScreen turns each pair of packed bytes into one cell, the first byte as Char
 * and the second as Attributes, up to the last cell.
 */
#include <gtest/gtest.h>

#include "app/ScreenImages.h"

namespace {

TEST(ExpandScreen, EveryByteBecomesAWordWithAZeroHighByte) {
    quendle::PackedScreen source{};
    source[0] = 0xC4;
    source[1] = 0x1F;
    source[2] = 0x41;
    source[3] = 0x80;
    source[quendle::PackedScreenBytes - 2] = 0xFF;
    source[quendle::PackedScreenBytes - 1] = 0xFE;
    static quendle::CellImage image;
    // Filled with a nonzero pattern so that a high byte or a checked cell left unwritten shows up.
    image.Cells.fill({0xABCD, 0xABCD});
    quendle::ExpandScreen(image, source);

    EXPECT_EQ(image.Cells[0].Char, 0x00C4);
    EXPECT_EQ(image.Cells[0].Attributes, 0x001F);
    EXPECT_EQ(image.Cells[1].Char, 0x0041);
    EXPECT_EQ(image.Cells[1].Attributes, 0x0080);
    EXPECT_EQ(image.Cells[2].Char, 0x0000);
    EXPECT_EQ(image.Cells[2].Attributes, 0x0000);
    EXPECT_EQ(image.Cells[quendle::ScreenCells - 1].Char, 0x00FF);
    EXPECT_EQ(image.Cells[quendle::ScreenCells - 1].Attributes, 0x00FE);
}

}  // namespace
