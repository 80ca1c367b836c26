/*
 * Runs the whole program twice against the test double's console and checks what it leaves behind
 * after returning 0: the title, a 90 by 40 buffer of blanks, and the cursor back in the corner,
 * visible and at its initial size.
 */
#include <gtest/gtest.h>

#include "app/Driver.h"
#include "platform/testdouble/TestDouble.h"

namespace {

TEST(Driver, OnePassThenShutdownLeavesABlankConsole) {
    for (int run = 0; run < 2; ++run) {  // the driver may run more than once per process
        testdouble::Reset();
        auto& console = testdouble::Get().Console;
        EXPECT_EQ(quendle::RunProgram(), 0);
        EXPECT_EQ(console.Title(), "New Quendle Ver. 1.30 // Conversion of a string byte to word byte");
        // ASSERT, since the loops below read cells up to column 89, row 39.
        ASSERT_EQ(console.BufferSize().X, 90);
        ASSERT_EQ(console.BufferSize().Y, 40);
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 90; ++column) {
                ASSERT_EQ(console.Cell(column, row).Char, 0x20);
                ASSERT_EQ(console.Cell(column, row).Attributes, 0x0F);
            }
        EXPECT_TRUE(console.CursorVisible());
        EXPECT_EQ(console.CursorSize(), platform::VirtualConsole::InitialCursorSize);
        EXPECT_EQ(console.CursorPosition().X, 0);
        EXPECT_EQ(console.CursorPosition().Y, 0);
    }
}

}  // namespace
