// The file dialog of the Linux layer as a plain state machine: fed terminal keys, it
// produces the chosen name, while FileDialog.cpp only draws it. Nothing here touches the
// terminal, so the behaviour is testable without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/MessageBoxModel.h"
#include "platform/posix/Terminal.h"

namespace platform::posix {

// What a typed name may grow to before keys are dropped: far past any name that is taken.
inline constexpr std::size_t LongestTypedName = 4096;

class FileDialogModel {
public:
    enum class Side { Open, Save };

    // The record as the caller filled it; the dialog starts in startFolder (absolute).
    FileDialogModel(Side side, const OPENFILENAMEA& record, const std::string& startFolder);

    Side DialogSide() const { return side_; }
    const std::string& Title() const { return title_; }
    const std::string& Folder() const { return folder_; }
    const std::vector<FolderEntry>& Entries() const { return entries_; }
    int Selected() const { return selected_; }
    int Top() const { return top_; }
    // True while the list, not the name field, takes Enter.
    bool ListFocus() const { return listFocus_; }
    const std::string& Name() const { return name_; }
    // The longest name the dialog hands back, in bytes.
    std::size_t MaxName() const { return maxFile_ > 0 ? maxFile_ - 1 : 0; }
    // The most the name field holds, in bytes: more than MaxName.
    std::size_t FieldBytes() const;
    const std::string& Status() const { return status_; }
    // The question asked before a file is replaced, or null when none is open.
    const MessageBoxModel* Confirm() const { return confirmOpen_ ? &confirm_ : nullptr; }
    const std::string& ConfirmText() const { return confirmText_; }

    // How many list rows the drawing shows (Page Up/Down, scrolling).
    void SetPageRows(int rows);

    // Takes one key; true once the dialog has closed.
    bool Feed(const TerminalKey& key);
    bool Closed() const { return closed_; }
    // True when closed with a file chosen; the full path is Result().
    bool Chosen() const { return chosen_; }
    const std::string& Result() const { return result_; }

private:
    void Enter();
    void OpenFolder(const std::string& path, const std::string& selectName);
    void Move(int delta);
    void Select(int index);
    void Type(char32_t character);
    void Backspace();
    // Says so while the name is longer than the dialog may hand back.
    void TellLength();
    void Accept(const std::string& path);
    std::string PathOf(const std::string& name) const;
    // The name as it is saved: with the default extension where it names none.
    std::string SavedName() const;

    Side side_;
    std::uint32_t flags_;
    std::size_t maxFile_;
    std::string title_;
    std::string patterns_;
    std::string extension_;  // added to a saved name without one
    std::string folder_;
    std::vector<FolderEntry> entries_;
    int selected_ = 0;
    int top_ = 0;
    int pageRows_ = 10;
    bool listFocus_ = false;
    std::string name_;
    bool nameFromList_ = false;  // the field holds a listed file's name, not a typed one
    std::string status_;
    MessageBoxModel confirm_{MB_YESNO | MB_ICONQUESTION};
    bool confirmOpen_ = false;
    std::string confirmText_;
    std::string confirmPath_;
    bool closed_ = false;
    bool chosen_ = false;
    std::string result_;
};

}  // namespace platform::posix
