/*
 * Gives the shared screen buffers static storage, zeroed until other code fills them.
 */
#include "screen/Screens.h"

namespace quendle {

CellImage MainScreenImage{};
CellImage HelpScreen{};
CellImage InfoScreen{};
CellImage ResultsCapture{};
std::array<platform::CHAR_INFO, ResultsBlockCells> ResultsBlock{};
ScreenHeader SaveHeader{};

}  // namespace quendle
