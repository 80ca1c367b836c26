// POP screen files: read, write, and the start-up load of the help and info screens.
#pragma once

#include "screen/ScreenImage.h"

namespace quendle {

inline constexpr char HelpFileName[] = "TESTHELP.POP";
inline constexpr char InfoFileName[] = "TESTINFO.POP";

inline constexpr char FileMessageCaption[] = "Program Message";
inline constexpr char HeaderWriteFailed[] = "Error while saving initial 4 bytes to Disk";
inline constexpr char BodyWriteFailed[] = "Error while saving File to Disk";
inline constexpr char ScreenSaved[] = "Screen saved to Disk";

// The file's body into destination, as far as the file reaches; a file that cannot be
// opened leaves destination as it was. False when the file could not be opened or read
// (start-up does not look; View tells the user).
bool ReadScreenFile(const char* name, PackedScreen& destination);
// SaveHeader and source as the file name, replacing any file of that name only once the
// new one is complete. Tells the outcome in a message box.
void WriteScreenFile(const char* name, const PackedScreen& source);
// WriteScreenFile without the box: returns the message it tells. A file that links lead to
// is written and the links stay; a file that could not be opened for writing is left alone;
// a replaced file keeps its attributes, owner and permissions where the process may set
// them; a file with several names is written in place, after the new content is safe beside it.
const char* StoreScreenFile(const char* name, const PackedScreen& source);

}  // namespace quendle
