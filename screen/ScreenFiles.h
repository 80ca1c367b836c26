// POP screen files: read, write, and the start-up load of the help and info screens.
#pragma once

#include "screen/ScreenImage.h"

namespace quendle {

inline constexpr char HelpFileName[] = "TESTHELP.POP";
inline constexpr char InfoFileName[] = "TESTINFO.POP";

void ReadScreenFile(const char* name, PackedScreen& destination);
void WriteScreenFile(const char* name, const PackedScreen& source);
// Reads both files into zeroed bodies and widens them into HelpScreen and InfoScreen.
void LoadHelpAndInfoScreens();

}  // namespace quendle
