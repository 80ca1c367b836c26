// The console prepared as the driver leaves it before the command loop, with images that
// tell apart the results, help and info screens, and a record of the screen at every key read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screen/Screens.h"
#include "ui/CommandLoop.h"
#include "bench/SlotTable.h"
#include "platform/testdouble/TestDouble.h"
#include "screen/Console.h"

namespace uitest {

using quendle::CellImage;
using quendle::ScreenCells;
using quendle::ScreenColumns;
using quendle::ScreenRows;

// Character and attribute of every cell from a seed; characters are never zero.
inline CellImage Pattern(std::uint8_t seed, std::uint16_t attributeHigh = 0) {
    CellImage image{};
    for (int cell = 0; cell < ScreenCells; ++cell) {
        auto& c = image.Cells[static_cast<std::size_t>(cell)];
        c.Char = static_cast<std::uint16_t>(1 + (seed + cell * 7) % 255);
        c.Attributes = static_cast<std::uint16_t>(attributeHigh | ((seed + cell) & 0xFF));
    }
    return image;
}

struct Snapshot {
    CellImage Screen;
    std::uint16_t Attribute;
    std::uint32_t ReportRowCount;
    std::uint32_t RerunRequested;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdouble::Reset();
        Shots.clear();
        quendle::SetupConsole();
        quendle::LoadScreenGeometry(quendle::WholeScreenHeader);
        quendle::SaveHeader = quendle::WholeScreenHeader;
        quendle::ExitRequested = 0;
        quendle::RerunRequested = 0;
        quendle::ReportRowCount = 10;
        quendle::HelpScreen = Pattern(11);
        quendle::InfoScreen = Pattern(22);
        // A captured console may carry attribute bits above the TextAttribute.
        quendle::ResultsCapture = Pattern(33, 0x0100);
        for (auto& cell : quendle::ResultsBlock) cell = {'.', 0x1E};
        quendle::WriteScreen(quendle::ResultsCapture);
        quendle::SetTextColor(14, 1);
        Double().OnInputRead = [this] { Shots.push_back(Take()); };
    }

    testdouble::State& Double() { return testdouble::Get(); }
    platform::VirtualConsole& Console() { return Double().Console; }

    Snapshot Take() {
        Snapshot shot{};
        for (int row = 0; row < ScreenRows; ++row)
            for (int column = 0; column < ScreenColumns; ++column) shot.Screen.At(column, row) = Console().Cell(column, row);
        shot.Attribute = Console().TextAttribute();
        shot.ReportRowCount = quendle::ReportRowCount;
        shot.RerunRequested = quendle::RerunRequested;
        return shot;
    }

    static void Key(std::uint16_t virtualKey, char16_t character = 0, std::uint32_t controlState = 0) {
        platform::INPUT_RECORD record = platform::KeyRecord(virtualKey, true, character);
        record.Event.KeyEvent.dwControlKeyState = controlState;
        testdouble::Get().Console.PushInput(record);
    }

    // The screen as it was when the loop asked for its n-th record.
    const CellImage& ScreenAtRead(std::size_t n) {
        EXPECT_LT(n, Shots.size());
        return Shots.at(n).Screen;
    }

    std::vector<Snapshot> Shots;
};

// Every cell, all 32 bits, or the first that differs.
inline ::testing::AssertionResult SameCells(const CellImage& actual, const CellImage& expected) {
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const auto& a = actual.At(column, row);
            const auto& e = expected.At(column, row);
            if (a.Char != e.Char || a.Attributes != e.Attributes)
                return ::testing::AssertionFailure()
                       << "cell (" << column << "," << row << ") is " << a.Char << "/" << a.Attributes
                       << ", expected " << e.Char << "/" << e.Attributes;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace uitest
