// The screens the program shows and keeps, all of fixed size for the whole process: the
// main screen, the help and info screens, what the console held after the last pass, the
// blank result columns, and the header every saved file carries.
#pragma once

#include <array>

#include "platform/Types.h"
#include "screen/MainScreen.h"
#include "screen/ScreenImage.h"

namespace quendle {

// The result columns of every slot row: columns 46..88, rows 6..36.
constexpr int ResultsBlockTop = SlotRow(1), ResultsBlockLeft = 46, ResultsBlockBottom = SlotRow(SlotRowCount),
              ResultsBlockRight = 88;
static_assert(ResultsBlockTop == 6 && ResultsBlockBottom == 36);
constexpr int ResultsBlockCells =
    (ResultsBlockRight - ResultsBlockLeft + 1) * (ResultsBlockBottom - ResultsBlockTop + 1);

extern CellImage MainScreenImage;
extern CellImage HelpScreen;
extern CellImage InfoScreen;
extern CellImage ResultsCapture;
extern std::array<platform::CHAR_INFO, ResultsBlockCells> ResultsBlock;
extern ScreenHeader SaveHeader;

}  // namespace quendle
