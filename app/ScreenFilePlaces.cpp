#include "app/ScreenFilePlaces.h"

#include <cstring>

#include "screen/Screens.h"
#include "platform/Platform.h"
#include "screen/ScreenFiles.h"
#include "app/ScreenImages.h"

namespace quendle {

namespace {

PackedScreen HelpBody{};
PackedScreen InfoBody{};

// The length of the folder part of a path, its last separator included; 0 when it has
// none. A path that starts with '/' is a POSIX one, where a backslash is part of a name.
std::size_t FolderLength(const char* path, std::size_t length) {
    const bool posix = path[0] == '/';
    for (std::size_t i = length; i > 0; --i) {
        const char c = path[i - 1];
        if (c == '/' || (!posix && c == '\\')) return i;
    }
    return 0;
}

void LoadScreen(const char* name, PackedScreen& body, CellImage& image) {
    body = {};
    ReadScreenFileFromPlaces(name, body);
    ExpandScreen(image, body);
}

}  // namespace

bool PathInWorkingFolder(const char* name, char* path) {
    const std::size_t length = std::strlen(name);
    if (length + 1 > ScreenPathSize) return false;
    std::memcpy(path, name, length + 1);
    return true;
}

// From the install layout the build was configured with.
const char DataFolderFromProgram[] = QUENDLE_DATA_FROM_PROGRAM;

bool PathFromProgram(const char* folder, const char* name, char* path) {
    const std::uint32_t length = platform::GetModuleFileNameA(nullptr, path, ScreenPathSize);
    if (length == 0) return false;
    const std::size_t programFolder = FolderLength(path, length);
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t nameLength = std::strlen(name);
    if (programFolder == 0 || programFolder + folderLength + nameLength + 1 > ScreenPathSize) return false;
    std::memcpy(path + programFolder, folder, folderLength);
    std::memcpy(path + programFolder + folderLength, name, nameLength + 1);
    return true;
}

bool PathBesideProgram(const char* name, char* path) { return PathFromProgram("", name, path); }

bool PathInDataFolder(const char* name, char* path) {
    // Where the data folder is the program's own, the place before has tried it already.
    if (DataFolderFromProgram[0] == '\0') return false;
    return PathFromProgram(DataFolderFromProgram, name, path);
}

bool ReadScreenFileFromPlaces(const char* name, PackedScreen& destination) {
    char path[ScreenPathSize];
    for (const ScreenFilePlace place : ScreenFilePlaces)
        if (place(name, path) && ReadScreenFile(path, destination)) return true;
    return false;
}

void LoadStartScreens() {
    LoadScreen(HelpFileName, HelpBody, HelpScreen);
    LoadScreen(InfoFileName, InfoBody, InfoScreen);
}

}  // namespace quendle
