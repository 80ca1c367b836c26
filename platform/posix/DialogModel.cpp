/*
 * Turns terminal keys into the answers of a message box and a file dialog, reading folders but
 * drawing nothing. A file dialog lists its start folder when constructed; after that each key goes
 * through Feed, which edits the name, moves the selection or, on Enter, opens a folder, sets a
 * status line, asks before replacing or closes with a path. The replace question is a message box
 * inside the dialog and takes the keys while it is open. Accept alone records a chosen path, and
 * it also sets ChosenFolder, which outlives the dialog and feeds DialogStartFolder. Callers feed
 * keys until Feed returns true, then read the answer.
 */
#include "platform/posix/DialogModel.h"
#include "platform/Utf8.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace platform::posix {

namespace {

// The C0 range, DEL and the C1 range; a terminal could act on these instead of showing them. Zero
// counts too, so a key without a character is not typable.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The key's virtual-key code, or the one its control character stands for when it came
// without a code.
std::uint16_t KeyCode(const TerminalKey& key) {
    // A code that came with the key wins; the character is looked at only without one.
    if (key.VirtualKey != 0) return key.VirtualKey;
    switch (key.Character) {
    case U'\r':
    case U'\n': return VK_RETURN;
    case U'\t': return VK_TAB;
    case U'\x1B': return VK_ESCAPE;
    case U'\b':
    case U'\x7F': return VK_BACK;
    case U' ': return VK_SPACE;
    default: return 0;
    }
}

// Surrogates and values past U+10FFFF have no valid UTF-8 form, so they must not reach AppendUtf8
// through Type.
bool IsTypable(char32_t c) {
    return !IsControl(c) && c < 0x110000 && !(c >= 0xD800 && c < 0xE000);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders folders before files, then by name with ASCII letters folded, a prefix before the longer
// name. Bytes are compared unsigned, so UTF-8 names come after ASCII ones whether char is signed
// or not.
bool NameBefore(const FolderEntry& a, const FolderEntry& b) {
    if (a.Folder != b.Folder) return a.Folder;
    const std::size_t n = std::min(a.Name.size(), b.Name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = AsciiLower(a.Name[i]), y = AsciiLower(b.Name[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.Name.size() != b.Name.size()) return a.Name.size() < b.Name.size();
    // Names equal but for case, such as "A" and "a", still get a fixed order from their raw bytes;
    // without this the sort could leave them either way round.
    return a.Name < b.Name;
}

std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a"; "/a" gives "/", not the empty string that substr would return.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of the file last chosen in this run; empty before the first.
std::string ChosenFolder;

}  // namespace

// ---- Text ---------------------------------------------------------------------------------

std::u32string DisplayText(const char* bytes, std::size_t count, char32_t replacement) {
    std::u32string out;
    out.reserve(count);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < count) {
        char32_t c;
        const std::size_t length = DecodeUtf8(p + i, count - i, &c);
        // A length of 0 marks an invalid sequence. Only one byte is skipped then, so decoding
        // picks up again at the next valid character.
        if (length == 0) {
            out.push_back(replacement);
            ++i;
            continue;
        }
        out.push_back(IsControl(c) ? replacement : c);
        i += length;
    }
    return out;
}

// Fills lines greedily. With width 5 and one column each, "ab cde f" overflows at 'e' while the
// line is "ab cd": "ab" is pushed, "cd" is carried over, and the next line grows to "cde f".
std::vector<std::u32string> WrapText(const std::u32string& text, int width,
                                     int (*columns)(char32_t)) {
    if (width < 1) width = 1;
    std::vector<std::u32string> lines;
    std::u32string line;
    int lineWidth = 0;
    auto widthOf = [columns](const std::u32string& s) {
        int w = 0;
        // A negative width, as wcwidth gives for characters it cannot print, counts as 0 so that
        // it does not shrink the line.
        for (char32_t c : s) w += std::max(columns(c), 0);
        return w;
    };
    auto push = [&lines](std::u32string s) {
        while (!s.empty() && s.back() == U' ') s.pop_back();
        lines.push_back(std::move(s));
    };
    for (char32_t c : text) {
        const int w = std::max(columns(c), 0);
        // An empty line takes its character whatever the width; a two-column character in a
        // one-column box would otherwise push empty lines.
        if (lineWidth + w > width && !line.empty()) {
            // A space that does not fit serves as the break itself and is dropped.
            if (c == U' ') {
                push(line);
                line.clear();
                lineWidth = 0;
                continue;
            }
            const std::size_t space = line.rfind(U' ');
            if (space != std::u32string::npos) {
                std::u32string rest = line.substr(space + 1);
                push(line.substr(0, space));
                line = std::move(rest);
            } else {
                push(line);
                line.clear();
            }
            // The carried-over part of a word already takes up columns, so the width is counted
            // anew before the character is added.
            lineWidth = widthOf(line);
        }
        // Only continuation lines lose their leading spaces; the first line keeps its indentation.
        if (line.empty() && c == U' ' && !lines.empty()) continue;  // no space opens a line
        line.push_back(c);
        lineWidth += w;
    }
    // Empty text still gives one empty line, so a blank paragraph keeps its row.
    if (!line.empty() || lines.empty()) push(line);
    return lines;
}

void AppendUtf8(std::string* out, char32_t c) {
    char bytes[4];
    out->append(bytes, EncodeUtf8(c, bytes));
}

// ---- Message box --------------------------------------------------------------------------

MessageBoxModel::MessageBoxModel(std::uint32_t style) {
    // The low four bits of the style choose the buttons and the next four the icon. Any button set
    // other than yes/no becomes a single OK.
    if ((style & 0xF) == MB_YESNO) {
        buttonCount_ = 2;
        buttons_[0] = IDYES;
        buttons_[1] = IDNO;
    } else {
        buttonCount_ = 1;
        buttons_[0] = IDOK;
    }
    switch (style & 0xF0) {
    case 0x10: icon_ = 'x'; break;
    case MB_ICONQUESTION: icon_ = '?'; break;
    case 0x30: icon_ = '!'; break;
    case MB_ICONINFORMATION: icon_ = 'i'; break;
    default: icon_ = 0; break;
    }
}

// The index must be below ButtonCount().
const char* MessageBoxModel::ButtonLabel(int index) const {
    switch (buttons_[index]) {
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "OK";
    }
}

std::int32_t MessageBoxModel::CancelAnswer() const { return buttonCount_ == 2 ? IDNO : IDOK; }

bool MessageBoxModel::Feed(const TerminalKey& key) {
    // An answered box ignores further keys, so its answer stays as first given.
    if (Done()) return true;
    if (key.Resize) return false;
    const char32_t c = key.Character;
    const bool yesNo = buttonCount_ == 2;
    const std::uint16_t code = KeyCode(key);
    // The letter's key code counts only when no character came with it; otherwise the character
    // decides.
    if (yesNo && (c == U'y' || c == U'Y' || (c == 0 && code == 'Y'))) {
        answer_ = IDYES;
    } else if (yesNo && (c == U'n' || c == U'N' || (c == 0 && code == 'N'))) {
        answer_ = IDNO;
    } else {
        switch (code) {
        case VK_RETURN:
        case VK_SPACE: answer_ = buttons_[focus_]; break;
        case VK_ESCAPE: answer_ = CancelAnswer(); break;
        case VK_TAB:
        case VK_RIGHT:
        case VK_DOWN: focus_ = (focus_ + 1) % buttonCount_; break;
        case VK_LEFT:
        // Adding the count first keeps the remainder from going negative: from button 0 of 2, (0 +
        // 2 - 1) % 2 is 1.
        case VK_UP: focus_ = (focus_ + buttonCount_ - 1) % buttonCount_; break;
        default: break;
        }
    }
    return Done();
}

// ---- Folder listing -----------------------------------------------------------------------

std::string FilterPatterns(const char* filter) {
    if (filter == nullptr || *filter == '\0') return "*";
    // Steps over the description and its zero, so the filter needs at least one more zero after
    // it. Later description and pattern pairs are not read.
    const char* pattern = filter + std::strlen(filter) + 1;
    if (*pattern == '\0') return "*";
    return pattern;
}

bool MatchesPatterns(const char* name, const std::string& patterns) {
    std::size_t start = 0;
    // The start passes the size only after the last part has been handled, because the end of the
    // string acts as a final ';'.
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::size_t first = start, last = end;
        while (first < last && patterns[first] == ' ') ++first;
        while (last > first && patterns[last - 1] == ' ') --last;
        // Empty parts, as in "*.txt;;*.md", match nothing.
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
    // Added before the folder is opened, so that an unreadable folder still offers the way back
    // up.
    if (folder != "/") entries->push_back({"..", true});
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    // The sort starts here to keep ".." at the top; at the root this is 0.
    const std::size_t firstListed = entries->size();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Also drops the "." and ".." that readdir reports.
        if (name[0] == '.') continue;
        struct stat info;
        // With no flags fstatat follows links, so a link is listed as what it points to, and one
        // that leads nowhere is skipped.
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

// Works on the text alone and does not resolve links: "/a/./b//../c/" becomes "/a/c".
std::string NormalizePath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to remove and stays at the root.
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

// "*.txt" gives ".txt", while "*.*", "*.tar.gz" and "*.txt;*.md" give nothing. The search starts
// at 1 to pass over the extension's own dot.
std::string DefaultExtension(const std::string& patterns) {
    if (patterns.size() < 3 || patterns.compare(0, 2, "*.") != 0) return "";
    const std::string extension = patterns.substr(1);
    if (extension.find_first_of("*?[;/ .", 1) != std::string::npos) return "";
    return extension;
}

bool HasExtension(const std::string& path) {
    const std::string name = LastComponent(path);
    // ".profile" has no extension by this rule, but "notes." has one, so nothing is added to it.
    return name.find('.', 1) != std::string::npos;
}

// ---- The folder the dialogs open in -------------------------------------------------------

std::string DialogStartFolder(const std::string& workingFolder) {
    // Checked at each call, since the folder may have been removed after the file was chosen.
    return !ChosenFolder.empty() && IsFolder(ChosenFolder) ? ChosenFolder : workingFolder;
}

void ForgetDialogFolder() { ChosenFolder.clear(); }

// ---- File dialog --------------------------------------------------------------------------

FileDialogModel::FileDialogModel(Side side, const OPENFILENAMEA& record,
                                 const std::string& startFolder)
    : side_(side),
      flags_(record.Flags),
      maxFile_(record.lpstrFile != nullptr ? record.nMaxFile : 0),
      title_(record.lpstrTitle != nullptr ? record.lpstrTitle
                                          : (side == Side::Open ? "Open" : "Save As")),
      patterns_(FilterPatterns(record.lpstrFilter)),
      extension_(side == Side::Save ? DefaultExtension(patterns_) : "") {
    // A name already in the buffer is offered, as the platform's own dialog does.
    if (maxFile_ > 0) name_.assign(record.lpstrFile, strnlen(record.lpstrFile, maxFile_ - 1));
    // nameFromList_ is still false here, so OpenFolder keeps the name offered from the caller's
    // buffer.
    OpenFolder(NormalizePath(startFolder), "");
}

void FileDialogModel::SetPageRows(int rows) {
    pageRows_ = std::max(rows, 1);
    // Selecting the same entry again scrolls the list so that it stays visible under the new row
    // count.
    Select(selected_);
}

std::string FileDialogModel::PathOf(const std::string& name) const {
    // A typed absolute path replaces the current folder.
    if (name[0] == '/') return name;
    return folder_ == "/" ? "/" + name : folder_ + "/" + name;
}

void FileDialogModel::OpenFolder(const std::string& path, const std::string& selectName) {
    folder_ = path;
    const bool readable = ListFolder(folder_, patterns_, &entries_);
    status_ = readable ? "" : "This folder cannot be read.";
    // A name copied from the old folder's list goes with that folder; a typed name is kept.
    if (nameFromList_) {
        name_.clear();
        nameFromList_ = false;
    }
    // The first entry is selected when selectName is not listed; an empty selectName matches no
    // entry.
    int index = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Name == selectName) index = static_cast<int>(i);
    top_ = 0;
    selected_ = index;
    const int count = static_cast<int>(entries_.size());
    if (selected_ >= top_ + pageRows_) top_ = selected_ - pageRows_ + 1;
    if (top_ > std::max(count - pageRows_, 0)) top_ = std::max(count - pageRows_, 0);
}

// Clamps the index and scrolls no further than needed: with 30 entries, 10 rows and top 0, index
// 12 moves top to 3. The last clamp leaves no blank rows below the list while entries are hidden
// above.
void FileDialogModel::Select(int index) {
    const int count = static_cast<int>(entries_.size());
    if (count == 0) {
        selected_ = top_ = 0;
        return;
    }
    selected_ = std::clamp(index, 0, count - 1);
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + pageRows_) top_ = selected_ - pageRows_ + 1;
    top_ = std::clamp(top_, 0, std::max(count - pageRows_, 0));
}

void FileDialogModel::Move(int delta) {
    if (entries_.empty()) return;
    Select(selected_ + delta);
    listFocus_ = true;
    status_.clear();
    const FolderEntry& entry = entries_[static_cast<std::size_t>(selected_)];
    // Moving onto a folder, or a file whose name is too long for the field, leaves the field as it
    // was.
    if (!entry.Folder && entry.Name.size() <= MaxName()) {
        name_ = entry.Name;
        nameFromList_ = true;
    }
}

void FileDialogModel::Type(char32_t character) {
    std::string bytes;
    AppendUtf8(&bytes, character);
    // The limit is in bytes, and a character goes in whole or not at all, so a sequence is never
    // cut.
    if (name_.size() + bytes.size() > MaxName()) {
        status_ = "Name too long: at most " + std::to_string(MaxName()) + " characters.";
        return;
    }
    name_ += bytes;
    nameFromList_ = false;
    listFocus_ = false;
    status_.clear();
}

void FileDialogModel::Backspace() {
    listFocus_ = false;
    nameFromList_ = false;
    status_.clear();
    if (name_.empty()) return;
    // A whole UTF-8 sequence goes at once; a stray byte goes alone.
    std::size_t start = name_.size() - 1;
    std::size_t continuation = 0;
    // Goes back over at most three continuation bytes, the most a UTF-8 sequence has.
    while (start > 0 && continuation < 3 &&
           (static_cast<unsigned char>(name_[start]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    char32_t c;
    const auto* p = reinterpret_cast<const unsigned char*>(name_.data()) + start;
    // For "é" (C3 A9) one step back and a decoded length of 2 agree, and both bytes go. For 'a'
    // followed by a stray 80 the length is 1, not 2, so only the last byte goes.
    if (continuation > 0 && DecodeUtf8(p, name_.size() - start, &c) != continuation + 1)
        start = name_.size() - 1;
    name_.erase(start);
}

std::string FileDialogModel::SavedName() const {
    // extension_ is empty in an Open dialog, so names there stay as typed.
    return HasExtension(name_) ? name_ : name_ + extension_;
}

void FileDialogModel::Accept(const std::string& path) {
    result_ = path;
    chosen_ = true;
    closed_ = true;
    ChosenFolder = ParentOf(path);
}

void FileDialogModel::Enter() {
    if (listFocus_ && !entries_.empty() && entries_[static_cast<std::size_t>(selected_)].Folder) {
        // A copy, because OpenFolder refills entries_ and a reference into it would dangle.
        const std::string name = entries_[static_cast<std::size_t>(selected_)].Name;
        if (name == "..")
            OpenFolder(NormalizePath(folder_ + "/.."), LastComponent(folder_));
        else
            OpenFolder(PathOf(name), "");
        return;
    }
    // Closes with chosen_ still false, the same outcome as Esc.
    if (name_.empty()) {
        closed_ = true;
        return;
    }
    // A typed folder opens before any extension is added to the name.
    const std::string name = IsFolder(PathOf(name_)) ? name_ : SavedName();
    const std::string path = PathOf(name);
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        name_.clear();
        nameFromList_ = false;
        listFocus_ = false;
        OpenFolder(NormalizePath(path), "");
        return;
    }
    // The extra byte is the terminating zero: with maxFile_ at 260 a path of 259 bytes fits and
    // one of 260 is refused.
    if (path.size() + 1 > maxFile_) {
        status_ = "Name too long: the full path has " + std::to_string(path.size()) +
                  " characters, at most " + std::to_string(MaxName()) + " fit.";
        return;
    }
    if (side_ == Side::Open) {
        if (!exists) {
            // Without this flag a missing file is accepted, and the caller gets a path that does
            // not exist yet.
            if ((flags_ & OFN_FILEMUSTEXIST) != 0) {
                status_ = "File not found: " + name_;
                return;
            }
        } else if (!S_ISREG(info.st_mode)) {
            status_ = "Not a file: " + name_;
            return;
        }
        Accept(path);
        return;
    }
    // A link is a name taken, even where it leads nowhere or round in a loop.
    struct stat link;
    // lstat looks at the link itself and is asked only when stat found nothing. When both fail the
    // name is free, and only its folder has to exist.
    if (!exists && lstat(path.c_str(), &link) != 0) {
        struct stat parent;
        const std::string folder = ParentOf(path);
        if (stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
            status_ = "Folder not found: " + folder;
            return;
        }
    } else if ((flags_ & OFN_OVERWRITEPROMPT) != 0) {
        // A new box for each question: one already answered would report Done at the first key and
        // repeat its old answer.
        confirm_ = MessageBoxModel(MB_YESNO | MB_ICONQUESTION);
        confirmText_ = name + " already exists. Do you want to replace it?";
        // The path is kept with the question, so Yes accepts exactly what was asked about.
        confirmPath_ = path;
        confirmOpen_ = true;
        return;
    }
    Accept(path);
}

bool FileDialogModel::Feed(const TerminalKey& key) {
    if (closed_) return true;
    if (key.Resize) return false;
    if (confirmOpen_) {
        // Any answer but Yes only closes the question; the dialog stays open with its name
        // unchanged.
        if (confirm_.Feed(key)) {
            confirmOpen_ = false;
            if (confirm_.Answer() == IDYES) Accept(confirmPath_);
        }
        return closed_;
    }
    // A printable character always goes to the name field, whatever key code came with it.
    if (IsTypable(key.Character)) {
        Type(key.Character);
        return false;
    }
    // One row less than a page, so a row stays in view across the jump: 10 rows move by 9.
    const int page = std::max(pageRows_ - 1, 1);
    switch (KeyCode(key)) {
    case VK_ESCAPE: closed_ = true; break;
    case VK_RETURN: Enter(); break;
    case VK_UP: Move(-1); break;
    case VK_DOWN: Move(1); break;
    case VK_PRIOR: Move(-page); break;
    case VK_NEXT: Move(page); break;
    // A step as long as the list passes either end from anywhere, and Select clamps it to the
    // first or last entry.
    case VK_HOME: Move(-static_cast<int>(entries_.size())); break;
    case VK_END: Move(static_cast<int>(entries_.size())); break;
    case VK_BACK: Backspace(); break;
    case VK_TAB: listFocus_ = !listFocus_; break;
    default: break;
    }
    return closed_;
}

}  // namespace platform::posix
