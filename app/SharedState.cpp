/*
 * Gives the driver's static state its one definition, value-initialised before main runs; CpuLevel
 * has C linkage, so its symbol stays unmangled.
 */
#include "app/SharedState.h"

namespace quendle {

std::uint32_t ExitRequested = 0;
std::uint32_t RerunRequested = 0;
CellImage MainScreenImage{};
CellImage HelpScreen{};
CellImage InfoScreen{};
CellImage ResultsCapture{};
std::array<platform::CHAR_INFO, ResultsBlockCells> ResultsBlock{};
ScreenHeader SaveHeader{};
std::array<char, 256> OsLine{};
std::array<char, 260> CpuLine{};

}  // namespace quendle

extern "C" {
std::uint16_t CpuLevel = 0;
}
