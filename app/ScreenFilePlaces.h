// Where the help and info screens are looked for at start, in the order of a table: the
// working folder first, then the folder of the program's own file, so that a bench
// started from elsewhere still finds the screens shipped beside it, then the data folder
// of an installed tree, found from the program's folder so that a moved tree still works.
#pragma once

#include <array>
#include <cstddef>

#include "screen/ScreenImage.h"

namespace quendle {

// The longest path either system opens, with its zero: PATH_MAX on Linux; Windows' own
// calls refuse what is longer than theirs.
inline constexpr std::size_t ScreenPathSize = 4096;

// Writes the path of the named file in one place into path (ScreenPathSize bytes); false
// when the place cannot be told or the path does not fit.
using ScreenFilePlace = bool (*)(const char* name, char* path);

// The installed data folder as seen from the installed program's folder, with a closing
// '/' ("../share/quendle/"); empty where the two are one folder.
extern const char DataFolderFromProgram[];

// The named file in folder, a path relative to the program's folder ("" for that folder).
bool PathFromProgram(const char* folder, const char* name, char* path);

bool PathInWorkingFolder(const char* name, char* path);
bool PathBesideProgram(const char* name, char* path);
bool PathInDataFolder(const char* name, char* path);

inline constexpr std::array<ScreenFilePlace, 3> ScreenFilePlaces{PathInWorkingFolder, PathBesideProgram,
                                                                 PathInDataFolder};

// The named file's body from the first place that has it; destination stays as it was
// where none has. False then.
bool ReadScreenFileFromPlaces(const char* name, PackedScreen& destination);

// HelpScreen and InfoScreen, each from the first place that holds its file; all zero
// cells where none does.
void LoadStartScreens();

}  // namespace quendle
