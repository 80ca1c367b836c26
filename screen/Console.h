// The console surface: the system's only road to the screen and the keyboard.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "screen/ScreenImage.h"

namespace quendle {

inline constexpr char ConsoleTitle[] = "New Quendle Ver. 1.30 // Conversion of a string byte to word byte";

// TextAttributes in use.
constexpr std::uint16_t AttributeFrame = 0x1F;
constexpr std::uint16_t AttributeDateStamp = 0x1B;
constexpr std::uint16_t AttributeSlotRows = 0x1E;
constexpr std::uint16_t AttributeBanner = 0x4F;
constexpr std::uint16_t AttributeExit = 0x0F;

void SetupConsole();
void LoadScreenGeometry(const ScreenHeader& header);
void WriteScreen(const CellImage& image);
void ReadScreen(CellImage& image);
void SaveBlock(platform::CHAR_INFO* block, int top, int left, int bottom, int right);
void RestoreBlock(const platform::CHAR_INFO* block, int top, int left, int bottom, int right);
void ClearScreen();
void SetTextColor(unsigned foreground, unsigned background);
void PutText(int column, int row, const char* text, std::uint32_t count);
void MoveCursor(int column, int row);
void WriteStdText(const char* text);
void ShowCursor();
void HideCursor();
// The virtual-key code of the next key-down. Input that cannot be read counts as Esc,
// so a program whose keyboard has gone away shuts down cleanly.
std::uint16_t WaitKeyDown();

}  // namespace quendle
