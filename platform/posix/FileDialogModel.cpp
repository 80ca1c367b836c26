#include "platform/posix/FileDialogModel.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/FileFilter.h"
#include "platform/Utf8.h"
#include "platform/posix/DialogText.h"

namespace platform::posix {

namespace {

bool IsTypable(char32_t c) {
    return !IsControlCharacter(c) && c < 0x110000 && !(c >= 0xD800 && c < 0xE000);
}

// What a saved name without an extension gets, with its dot: the platform's dialog
// does the same with its default extension.
std::string SavedExtension(FileDialogModel::Side side, const char* filter) {
    const std::string_view extension = FilterDefaultExtension(filter);
    if (side != FileDialogModel::Side::Save || extension.empty()) return {};
    return "." + std::string(extension);
}

}  // namespace

FileDialogModel::FileDialogModel(Side side, const OPENFILENAMEA& record,
                                 const std::string& startFolder)
    : side_(side),
      flags_(record.Flags),
      maxFile_(record.lpstrFile != nullptr ? record.nMaxFile : 0),
      title_(record.lpstrTitle != nullptr ? record.lpstrTitle
                                          : (side == Side::Open ? "Open" : "Save As")),
      patterns_(FilterPatterns(record.lpstrFilter)),
      extension_(SavedExtension(side, record.lpstrFilter)) {
    // A name already in the buffer is offered, as the platform's own dialog does.
    if (maxFile_ > 0) name_.assign(record.lpstrFile, strnlen(record.lpstrFile, maxFile_ - 1));
    OpenFolder(NormalizePath(startFolder), "");
}

void FileDialogModel::SetPageRows(int rows) {
    pageRows_ = std::max(rows, 1);
    Select(selected_);
}

std::string FileDialogModel::PathOf(const std::string& name) const {
    if (name[0] == '/') return name;
    return folder_ == "/" ? "/" + name : folder_ + "/" + name;
}

void FileDialogModel::OpenFolder(const std::string& path, const std::string& selectName) {
    folder_ = path;
    const bool readable = ListFolder(folder_, patterns_, &entries_);
    status_ = readable ? "" : "This folder cannot be read.";
    if (nameFromList_) {
        name_.clear();
        nameFromList_ = false;
    }
    int index = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Name == selectName) index = static_cast<int>(i);
    top_ = 0;
    selected_ = index;
    const int count = static_cast<int>(entries_.size());
    if (selected_ >= top_ + pageRows_) top_ = selected_ - pageRows_ + 1;
    if (top_ > std::max(count - pageRows_, 0)) top_ = std::max(count - pageRows_, 0);
}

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
    if (!entry.Folder && entry.Name.size() <= MaxName()) {
        name_ = entry.Name;
        nameFromList_ = true;
    }
}

// The field keeps a name longer than fits, so that what Enter takes is never a cut of
// what was typed: it refuses the name until it is short enough. Past FieldBytes keys are
// dropped, and what is left is still too long to be taken.
std::size_t FileDialogModel::FieldBytes() const { return std::max(LongestTypedName, MaxName() + 1); }

void FileDialogModel::TellLength() {
    if (name_.size() <= MaxName()) {
        status_.clear();
        return;
    }
    status_ = "Name too long: " + std::to_string(name_.size()) + " characters, at most " +
              std::to_string(MaxName()) + " fit.";
}

void FileDialogModel::Type(char32_t character) {
    std::string bytes;
    AppendUtf8(&bytes, character);
    if (name_.size() + bytes.size() > FieldBytes()) {
        status_ = "Name too long: the field takes no more than " + std::to_string(FieldBytes()) + " characters.";
        return;
    }
    name_ += bytes;
    nameFromList_ = false;
    listFocus_ = false;
    TellLength();
}

void FileDialogModel::Backspace() {
    listFocus_ = false;
    nameFromList_ = false;
    status_.clear();
    if (name_.empty()) return;
    // A whole UTF-8 sequence goes at once; a stray byte goes alone.
    std::size_t start = name_.size() - 1;
    std::size_t continuation = 0;
    while (start > 0 && continuation < 3 &&
           (static_cast<unsigned char>(name_[start]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    char32_t c;
    const auto* p = reinterpret_cast<const unsigned char*>(name_.data()) + start;
    if (continuation > 0 && DecodeUtf8(p, name_.size() - start, &c) != continuation + 1)
        start = name_.size() - 1;
    name_.erase(start);
    TellLength();
}

std::string FileDialogModel::SavedName() const {
    return HasExtension(name_) ? name_ : name_ + extension_;
}

void FileDialogModel::Accept(const std::string& path) {
    result_ = path;
    chosen_ = true;
    closed_ = true;
    NoteChosenFile(path);
}

void FileDialogModel::Enter() {
    if (listFocus_ && !entries_.empty() && entries_[static_cast<std::size_t>(selected_)].Folder) {
        const std::string name = entries_[static_cast<std::size_t>(selected_)].Name;
        if (name == "..")
            OpenFolder(NormalizePath(folder_ + "/.."), LastComponent(folder_));
        else
            OpenFolder(PathOf(name), "");
        return;
    }
    if (name_.empty()) {
        closed_ = true;
        return;
    }
    if (name_.size() > MaxName()) {
        TellLength();
        return;
    }
    // A typed folder opens before any extension is added to the name, and a name that
    // stands for something other than a file (a device, a pipe) is refused as it is.
    struct stat typed;
    const bool typedExists = stat(PathOf(name_).c_str(), &typed) == 0;
    if (typedExists && !S_ISDIR(typed.st_mode) && !S_ISREG(typed.st_mode)) {
        status_ = "Not a file: " + name_;
        return;
    }
    const std::string name = typedExists && S_ISDIR(typed.st_mode) ? name_ : SavedName();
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
    if (exists && !S_ISREG(info.st_mode)) {
        status_ = "Not a file: " + name;
        return;
    }
    if (path.size() + 1 > maxFile_) {
        status_ = "Name too long: the full path has " + std::to_string(path.size()) +
                  " characters, at most " + std::to_string(MaxName()) + " fit.";
        return;
    }
    if (side_ == Side::Open) {
        if (!exists && (flags_ & OFN_FILEMUSTEXIST) != 0) {
            status_ = "File not found: " + name_;
            return;
        }
        Accept(path);
        return;
    }
    // A link is a name taken, even where it leads nowhere or round in a loop.
    struct stat link;
    if (!exists && lstat(path.c_str(), &link) != 0) {
        struct stat parent;
        const std::string folder = ParentOf(path);
        if (stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
            status_ = "Folder not found: " + folder;
            return;
        }
    } else if ((flags_ & OFN_OVERWRITEPROMPT) != 0) {
        confirm_ = MessageBoxModel(MB_YESNO | MB_ICONQUESTION);
        confirmText_ = name + " already exists. Do you want to replace it?";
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
    const int page = std::max(pageRows_ - 1, 1);
    switch (DialogKey(key)) {
    case VK_ESCAPE: closed_ = true; break;
    case VK_RETURN: Enter(); break;
    case VK_UP: Move(-1); break;
    case VK_DOWN: Move(1); break;
    case VK_PRIOR: Move(-page); break;
    case VK_NEXT: Move(page); break;
    case VK_HOME: Move(-static_cast<int>(entries_.size())); break;
    case VK_END: Move(static_cast<int>(entries_.size())); break;
    case VK_BACK: Backspace(); break;
    case VK_TAB: listFocus_ = !listFocus_; break;
    default: break;
    }
    return closed_;
}

}  // namespace platform::posix
