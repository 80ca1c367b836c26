// The driver's state, shared with the other subsystems. All of it is static, fixed in
// size and lives as long as the process.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Types.h"
#include "screen/ScreenImage.h"

namespace quendle {

// The result columns of the 16 slot rows: columns 46..88, rows 6..36.
constexpr int ResultsBlockTop = 6, ResultsBlockLeft = 46, ResultsBlockBottom = 36, ResultsBlockRight = 88;
constexpr int ResultsBlockCells =
    (ResultsBlockRight - ResultsBlockLeft + 1) * (ResultsBlockBottom - ResultsBlockTop + 1);

extern std::uint32_t ExitRequested;
extern std::uint32_t RerunRequested;
extern CellImage MainScreenImage;
extern CellImage HelpScreen;
extern CellImage InfoScreen;
extern CellImage ResultsCapture;
extern std::array<platform::CHAR_INFO, ResultsBlockCells> ResultsBlock;
extern ScreenHeader SaveHeader;
extern std::array<char, 256> OsLine;
extern std::array<char, 260> CpuLine;

}  // namespace quendle

// Read by the timing harness, which is assembly.
extern "C" std::uint16_t CpuLevel;
