/*
 * Lists folders for the file dialog and does the pattern and path work around that. A dialog
 * filter goes through FilterPatterns to become a ';' list, which ListFolder tests against each
 * regular file through MatchesPatterns before it sorts what it kept. The path functions work on
 * the text alone, except IsFolder, which asks the file system. NoteChosenFile, ForgetDialogFolder
 * and DialogStartFolder share one variable that lasts for the run.
 */
#include "platform/posix/FolderListing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace platform::posix {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folders come first, then names compare without ASCII case, and a name that is the start of
// another precedes it. Names that differ only in case fall to a plain byte comparison ("README"
// before "readme"), so two different names never tie and the order does not depend on readdir.
bool NameBefore(const FolderEntry& a, const FolderEntry& b) {
    if (a.Folder != b.Folder) return a.Folder;
    const std::size_t n = std::min(a.Name.size(), b.Name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = AsciiLower(a.Name[i]), y = AsciiLower(b.Name[i]);
        // Compared unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.Name.size() != b.Name.size()) return a.Name.size() < b.Name.size();
    return a.Name < b.Name;
}

// The folder of the file last chosen in this run; empty before the first.
std::string ChosenFolder;

}  // namespace

std::string FilterPatterns(const char* filter) {
    if (filter == nullptr || *filter == '\0') return "*";
    // Steps over the description and its zero: "Text\0*.txt;*.md\0\0" gives "*.txt;*.md".
    const char* pattern = filter + std::strlen(filter) + 1;
    if (*pattern == '\0') return "*";
    return pattern;
}

bool MatchesPatterns(const char* name, const std::string& patterns) {
    std::size_t start = 0;
    // With "*.c; *.h" (8 bytes) the parts start at 0 and 4, and the next start, 9, ends the loop.
    // An empty list takes one turn and matches nothing.
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::size_t first = start, last = end;
        while (first < last && patterns[first] == ' ') ++first;
        while (last > first && patterns[last - 1] == ' ') --last;
        if (last > first) {
            const std::string one = patterns.substr(first, last - first);
            if (fnmatch(one.c_str(), name, FNM_CASEFOLD) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

bool ListFolder(const std::string& folder, const std::string& patterns,
                std::vector<FolderEntry>* entries) {
    entries->clear();
    // Added before the folder is opened, so that one that cannot be read still offers the way up.
    if (folder != "/") entries->push_back({"..", true});
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    const std::size_t firstListed = entries->size();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;
        struct stat info;
        // Flag 0 follows links: a link to a folder is listed as a folder, and a link that leads
        // nowhere is skipped.
        if (fstatat(dirfd(dir), name, &info, 0) != 0) continue;
        if (S_ISDIR(info.st_mode))
            entries->push_back({name, true});
        else if (S_ISREG(info.st_mode) && MatchesPatterns(name, patterns))
            entries->push_back({name, false});
    }
    closedir(dir);
    std::sort(entries->begin() + static_cast<std::ptrdiff_t>(firstListed), entries->end(),
              NameBefore);
    return true;
}

// Works part by part without asking the file system: "/a/./b//../c" becomes "/a/c". A ".." at the
// root has nothing to remove and is dropped.
std::string NormalizePath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return "/";
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out;
}

bool HasExtension(const std::string& path) {
    const std::string name = LastComponent(path);
    // The search starts at 1, so ".profile" has no extension while "a.txt" has one.
    return name.find('.', 1) != std::string::npos;
}

std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The slash of "/file" is the root itself, which cutting before it would lose.
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- The folder the dialogs open in -------------------------------------------------------

std::string DialogStartFolder(const std::string& workingFolder) {
    // Checked at each call, because the folder may have been removed since the choice.
    return !ChosenFolder.empty() && IsFolder(ChosenFolder) ? ChosenFolder : workingFolder;
}

void ForgetDialogFolder() { ChosenFolder.clear(); }

void NoteChosenFile(const std::string& path) { ChosenFolder = ParentOf(path); }

}  // namespace platform::posix
