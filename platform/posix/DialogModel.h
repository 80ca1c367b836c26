// The message boxes and file dialogs of the Linux layer as plain state machines: they are
// fed terminal keys and produce their answer, while MessageBox.cpp and FileDialog.cpp only
// draw them. Nothing here touches the terminal, so the behaviour is testable without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/posix/Terminal.h"

namespace platform::posix {

// ---- Text for the screen ----------------------------------------------------------------

// Decodes bytes (UTF-8 where they are valid) into characters that are safe to draw: a
// control character or a byte that is not valid UTF-8 becomes `replacement`.
std::u32string DisplayText(const char* bytes, std::size_t count, char32_t replacement = U'\xFFFD');

// Breaks a paragraph into lines of at most `width` columns, at spaces where it can and
// inside a word where it must. `columns` gives each character's width.
std::vector<std::u32string> WrapText(const std::u32string& text, int width,
                                     int (*columns)(char32_t));

// Appends the UTF-8 form of one character.
void AppendUtf8(std::string* out, char32_t character);

// ---- Message box ------------------------------------------------------------------------

class MessageBoxModel {
public:
    static constexpr int MaxButtons = 2;

    explicit MessageBoxModel(std::uint32_t style);

    int ButtonCount() const { return buttonCount_; }
    const char* ButtonLabel(int index) const;
    int Focus() const { return focus_; }
    // The glyph of the style's icon, or 0 for none.
    char Icon() const { return icon_; }

    // Takes one key; true once the box has its answer.
    bool Feed(const TerminalKey& key);
    bool Done() const { return answer_ != 0; }
    std::int32_t Answer() const { return answer_; }
    // What Esc (or input that ended) answers.
    std::int32_t CancelAnswer() const;

private:
    int buttonCount_ = 1;
    std::int32_t buttons_[MaxButtons]{};
    int focus_ = 0;
    char icon_ = 0;
    std::int32_t answer_ = 0;
};

// ---- Folder listing ---------------------------------------------------------------------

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

// The extension a saved name gets when it has none: ".ext" of a pattern list that is one
// "*.ext", else empty (the platform's dialog does this with its default extension).
std::string DefaultExtension(const std::string& patterns);

// True when the last part of a path names an extension: a '.' after its first character.
bool HasExtension(const std::string& path);

// ---- The folder the dialogs open in -----------------------------------------------------

// Where the next dialog opens: the folder of the file last chosen in a dialog of this run,
// while it is still a folder, else workingFolder. The platform's dialogs do the same by
// moving the working folder there.
std::string DialogStartFolder(const std::string& workingFolder);

// As at the start of the run: no file chosen yet.
void ForgetDialogFolder();

// ---- File dialog ------------------------------------------------------------------------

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
    // The longest name the field takes, in bytes.
    std::size_t MaxName() const { return maxFile_ > 0 ? maxFile_ - 1 : 0; }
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
