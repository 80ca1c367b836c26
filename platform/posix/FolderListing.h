// Folders and names as the Linux file dialog lists and chooses them.
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

struct FolderEntry {
    std::string Name;  // the name's bytes as the file system has them
    bool Folder;
};

// The first pattern list of a filter "description\0patterns\0...\0\0"; "*" without one.
std::string FilterPatterns(const char* filter);

// True when the name matches one of the ';'-separated patterns, ignoring case.
bool MatchesPatterns(const char* name, const std::string& patterns);

// Lists a folder: ".." first (but at the root), then its folders, then its regular files
// that match the patterns, each group sorted. Hidden entries (a leading '.') are left out.
// False when the folder cannot be read; entries then holds only "..".
bool ListFolder(const std::string& folder, const std::string& patterns,
                std::vector<FolderEntry>* entries);

// Makes an absolute path plain: no "." or ".." parts, no repeated or trailing '/'.
std::string NormalizePath(const std::string& path);

// True when the last part of a path names an extension: a '.' after its first character.
bool HasExtension(const std::string& path);

// The parts of an absolute path: the name after the last '/', and the folder before it.
std::string LastComponent(const std::string& path);
std::string ParentOf(const std::string& path);
bool IsFolder(const std::string& path);

// ---- The folder the dialogs open in -----------------------------------------------------

// Where the next dialog opens: the folder of the file last chosen in a dialog of this run,
// while it is still a folder, else workingFolder. The platform's dialogs do the same by
// moving the working folder there.
std::string DialogStartFolder(const std::string& workingFolder);

// As at the start of the run: no file chosen yet.
void ForgetDialogFolder();

// A file was chosen: the next dialog opens in its folder.
void NoteChosenFile(const std::string& path);

}  // namespace platform::posix
