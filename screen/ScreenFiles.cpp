#include "screen/ScreenFiles.h"

namespace quendle {

void ReadScreenFile(const char*, PackedScreen&) {}
void WriteScreenFile(const char*, const PackedScreen&) {}
void LoadHelpAndInfoScreens() {}

}  // namespace quendle
