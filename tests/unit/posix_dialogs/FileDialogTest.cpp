// The Linux file dialog's model over real folders: listing, moving, typing, choosing and
// the questions it asks. Over 400 lines: one dialog, with a case per rule it keeps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Keys.h"
#include "platform/posix/DialogText.h"
#include "platform/posix/FileDialogModel.h"
#include "platform/posix/MessageBoxModel.h"

namespace {

using namespace dialogs_test;
using platform::OPENFILENAMEA;
using platform::posix::FileDialogModel;
using platform::posix::FolderEntry;

// Pairs of description and pattern, each ended by a zero; the literal's implicit zero forms the
// empty string that ends the list.
constexpr char Filter[] = "POP files *.pop\0*.pop\0";

// ASSERT macros return from the function they stand in, so this helper must be void, and a failure
// here does not stop the calling test by itself.
void MakeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fclose(file);
}

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

void RemoveTree(const std::string& path) {
    // The quotes keep a path with spaces, such as "sp ace dir", in one piece for the shell.
    const std::string command = "rm -rf '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Folders get a trailing slash, so one list of strings checks the names, their order and their
// kind.
std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries) names.push_back(entry.Name + (entry.Folder ? "/" : ""));
    return names;
}

// Gives every test its own small folder tree and builds dialogs over it. Tests drive a dialog only
// through keys and then read its state, so no terminal is needed.
class FileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quendle-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        MakeFolder(root_ + "/beta");
        MakeFolder(root_ + "/Alpha");
        MakeFolder(root_ + "/.hidden");
        MakeFolder(root_ + "/sp ace dir");
        // The names cover the listing rules: mixed-case extensions that should match, two names
        // that should not, a hidden file, a space and non-ASCII letters.
        for (const char* name : {"b.pop", "A.POP", "c.Pop", "notes.txt", "x.pop.txt", ".h.pop",
                                 "with space.pop", "\xC3\xBCn\xC3\xAF.pop"})
            MakeFile(root_ + "/" + name);
        MakeFile(root_ + "/beta/inner.pop");
        MakeFile(root_ + "/sp ace dir/deep file.pop");
    }
    void TearDown() override { RemoveTree(root_); }

    // The record points at name_, so it is usable only while the fixture lives, and making another
    // record clears the same buffer. Its size of 260 leaves room for 259 characters and the zero.
    OPENFILENAMEA Record(bool save) {
        name_[0] = '\0';
        OPENFILENAMEA record{};
        record.lStructSize = 76;
        record.lpstrFilter = Filter;
        record.lpstrFile = name_;
        record.nMaxFile = sizeof name_;
        record.lpstrTitle = save ? "Save a Screen File to Disk" : "Open a Screen File to Display";
        record.Flags = save ? 0x280006 : 0x281004;
        return record;
    }
    FileDialogModel Open() { return FileDialogModel(FileDialogModel::Side::Open, Record(false), root_); }
    FileDialogModel Save() { return FileDialogModel(FileDialogModel::Side::Save, Record(true), root_); }

    // Returns true as soon as a key finishes the dialog; the keys after it are not fed. A false
    // result means that all keys were taken and the dialog is still open.
    static bool Feed(FileDialogModel* dialog, const std::vector<TerminalKey>& keys) {
        for (const TerminalKey& key : keys)
            if (dialog->Feed(key)) return true;
        return false;
    }
    static bool Type(FileDialogModel* dialog, const std::string& text) {
        return Feed(dialog, TypedKeys(text));
    }

    std::string root_;
    char name_[260];
};

TEST_F(FileDialog, ListsFoldersThenPopFilesSortedWithoutHiddenOnes) {
    const FileDialogModel dialog = Open();
    EXPECT_EQ(dialog.Folder(), root_);
    EXPECT_EQ(dialog.Title(), "Open a Screen File to Display");
    // The way up comes first, then folders, then files, both sorted without regard to case. The
    // name starting with byte C3 sorts after the ASCII ones. The nine entries have indexes 0 to 8,
    // which later tests count on.
    const std::vector<std::string> expected{"../",   "Alpha/",         "beta/",
                                            "sp ace dir/", "A.POP", "b.pop",
                                            "c.Pop", "with space.pop", "\xC3\xBCn\xC3\xAF.pop"};
    EXPECT_EQ(Names(dialog.Entries()), expected);
    EXPECT_EQ(dialog.Name(), "");
    EXPECT_FALSE(dialog.Closed());
}

TEST_F(FileDialog, EnterOpensAFolderAndDotDotGoesBackUp) {
    FileDialogModel dialog = Open();
    // The selection starts on "../" at index 0, so two steps down reach "beta" at index 2.
    ASSERT_FALSE(Feed(&dialog, {DownKey(), DownKey(), EnterKey()}));  // beta
    EXPECT_EQ(dialog.Folder(), root_ + "/beta");
    EXPECT_EQ(Names(dialog.Entries()), (std::vector<std::string>{"../", "inner.pop"}));
    ASSERT_FALSE(Feed(&dialog, {HomeKey(), EnterKey()}));
    EXPECT_EQ(dialog.Folder(), root_);
    // After going up, the folder just left is selected, so the next Enter leads straight back into
    // it.
    EXPECT_EQ(dialog.Entries()[static_cast<std::size_t>(dialog.Selected())].Name, "beta");
    // Down to a file and Enter picks it.
    ASSERT_TRUE(Feed(&dialog, {EnterKey(), DownKey(), EnterKey()}));
    EXPECT_TRUE(dialog.Chosen());
    EXPECT_EQ(dialog.Result(), root_ + "/beta/inner.pop");
}

TEST_F(FileDialog, ListKeysMoveTheSelectionAndFillTheName) {
    FileDialogModel dialog = Open();
    // A page of four rows moves the selection by three, keeping one row in common. End selects 8
    // and scrolls the top to 8 - 4 + 1 = 5; Page Up then gives 8 - 3 = 5.
    dialog.SetPageRows(4);
    Feed(&dialog, {EndKey()});
    EXPECT_EQ(dialog.Selected(), 8);
    EXPECT_EQ(dialog.Top(), 5);
    EXPECT_EQ(dialog.Name(), "\xC3\xBCn\xC3\xAF.pop");
    Feed(&dialog, {PageUpKey()});
    EXPECT_EQ(dialog.Selected(), 5);
    EXPECT_EQ(dialog.Name(), "b.pop");
    // From 5 the selection goes to 2 and then stops at 0 instead of becoming negative. Both rows
    // are folders, so the name field is left as it was.
    Feed(&dialog, {PageUpKey(), PageUpKey()});
    EXPECT_EQ(dialog.Selected(), 0);
    EXPECT_EQ(dialog.Top(), 0);
    Feed(&dialog, {PageDownKey()});
    EXPECT_EQ(dialog.Selected(), 3);
    // A folder in the list leaves a listed file's name in the field; Enter opens the folder
    // and forgets that name.
    EXPECT_EQ(dialog.Name(), "b.pop");
    ASSERT_FALSE(Feed(&dialog, {EnterKey()}));
    EXPECT_EQ(dialog.Folder(), root_ + "/sp ace dir");
    EXPECT_EQ(dialog.Name(), "");
    ASSERT_TRUE(Feed(&dialog, {DownKey(), EnterKey()}));
    EXPECT_EQ(dialog.Result(), root_ + "/sp ace dir/deep file.pop");
}

TEST_F(FileDialog, TypedLettersGoToTheNameNotToTheList) {
    FileDialogModel dialog = Open();
    ASSERT_FALSE(Type(&dialog, "beta"));
    EXPECT_EQ(dialog.Name(), "beta");
    EXPECT_EQ(dialog.Folder(), root_);
    // The list still has "../" selected, so the Enter below shows that a typed name takes
    // precedence over the selected row.
    EXPECT_EQ(dialog.Selected(), 0);
    // A typed folder name opens that folder.
    ASSERT_FALSE(Feed(&dialog, {EnterKey()}));
    EXPECT_EQ(dialog.Folder(), root_ + "/beta");
    EXPECT_EQ(dialog.Name(), "");
}

TEST_F(FileDialog, TypedRelativeAndAbsoluteNames) {
    struct Case {
        std::string Typed;
        std::string Result;
    };
    // A relative name is joined to the dialog's folder, also when it has a folder part of its own,
    // while an absolute one is used as it is.
    const std::vector<Case> cases{
        {"b.pop", root_ + "/b.pop"},
        {"with space.pop", root_ + "/with space.pop"},
        {"\xC3\xBCn\xC3\xAF.pop", root_ + "/\xC3\xBCn\xC3\xAF.pop"},
        {"beta/inner.pop", root_ + "/beta/inner.pop"},
        {root_ + "/beta/inner.pop", root_ + "/beta/inner.pop"},
        {"notes.txt", root_ + "/notes.txt"},  // the pattern limits the list, not the name
    };
    for (const Case& c : cases) {
        FileDialogModel dialog = Open();
        ASSERT_FALSE(Type(&dialog, c.Typed)) << c.Typed;
        EXPECT_TRUE(Feed(&dialog, {EnterKey()})) << c.Typed;
        EXPECT_TRUE(dialog.Chosen()) << c.Typed;
        EXPECT_EQ(dialog.Result(), c.Result);
    }
}

TEST_F(FileDialog, EmptyNameOrEscCancels) {
    // Row 0, "../", is selected in a new dialog, yet Enter with an empty name cancels. It goes up
    // only once a list key such as Home has been used, as in the folder test above.
    FileDialogModel empty = Open();
    EXPECT_TRUE(Feed(&empty, {EnterKey()}));
    EXPECT_FALSE(empty.Chosen());

    FileDialogModel erased = Save();
    ASSERT_FALSE(Type(&erased, "ab"));
    // Erasing both letters leaves an empty name, which Enter treats like one that was never typed.
    EXPECT_TRUE(Feed(&erased, {BackKey(), BackKey(), EnterKey()}));
    EXPECT_FALSE(erased.Chosen());

    FileDialogModel escaped = Open();
    ASSERT_FALSE(Type(&escaped, "b.pop"));
    EXPECT_TRUE(Feed(&escaped, {EscKey()}));
    EXPECT_FALSE(escaped.Chosen());
    EXPECT_EQ(escaped.Result(), "");
}

TEST_F(FileDialog, OpenSideRejectsAMissingFileAndStaysOpen) {
    FileDialogModel dialog = Open();
    ASSERT_FALSE(Type(&dialog, "missing.pop"));
    EXPECT_FALSE(Feed(&dialog, {EnterKey()}));
    EXPECT_NE(dialog.Status().find("missing.pop"), std::string::npos);
    EXPECT_NE(dialog.Status().find("not found"), std::string::npos);
    // Fix the name: the message goes, the file is taken.
    ASSERT_FALSE(Feed(&dialog, std::vector<TerminalKey>(11, BackKey())));
    EXPECT_EQ(dialog.Status(), "");
    ASSERT_FALSE(Type(&dialog, "c.Pop"));
    EXPECT_TRUE(Feed(&dialog, {EnterKey()}));
    EXPECT_EQ(dialog.Result(), root_ + "/c.Pop");
}

TEST_F(FileDialog, SaveSideAsksBeforeReplacing) {
    FileDialogModel dialog = Save();
    ASSERT_FALSE(Type(&dialog, "b.pop"));
    ASSERT_FALSE(Feed(&dialog, {EnterKey()}));
    ASSERT_NE(dialog.Confirm(), nullptr);
    EXPECT_EQ(dialog.ConfirmText(), "b.pop already exists. Do you want to replace it?");
    EXPECT_EQ(dialog.Confirm()->ButtonCount(), 2);
    // No keeps the dialog open with the name.
    EXPECT_FALSE(Feed(&dialog, {CharKey(U'n')}));
    EXPECT_EQ(dialog.Confirm(), nullptr);
    EXPECT_FALSE(dialog.Closed());
    EXPECT_EQ(dialog.Name(), "b.pop");
    // Esc in the question is No as well; Yes replaces.
    EXPECT_FALSE(Feed(&dialog, {EnterKey(), EscKey()}));
    EXPECT_FALSE(dialog.Closed());
    // The first Enter asks, the second accepts the question's default button, Yes.
    EXPECT_TRUE(Feed(&dialog, {EnterKey(), EnterKey()}));
    EXPECT_TRUE(dialog.Chosen());
    EXPECT_EQ(dialog.Result(), root_ + "/b.pop");
}

// A saved name without an extension gets the list's ".pop", so that it shows in the
// lists later; one with any extension is taken as typed.
TEST_F(FileDialog, SaveSideAddsTheListsExtensionToANameWithoutOne) {
    struct Case {
        std::string Typed;
        std::string Saved;  // below the dialog's folder
    };
    const std::vector<Case> cases{
        {"new", "new.pop"},
        {"myrun", "myrun.pop"},
        {"new name.pop", "new name.pop"},
        {"\xD0\xB6.POP", "\xD0\xB6.POP"},
        {"beta/fresh", "beta/fresh.pop"},
        {"my.run", "my.run"},            // another extension stays
        {"notes.txt.bak", "notes.txt.bak"},
        {"trailing.", "trailing."},
        {".profile", ".profile.pop"},    // a leading dot names no extension
        {"sp ace dir/x", "sp ace dir/x.pop"},
        {"beta.d/x", "beta.d/x.pop"},    // a dot in a folder's name is no extension of the file
    };
    // Without this folder the last case would be refused for a missing parent folder, and the dot
    // in its name would not be tested.
    MakeFolder(root_ + "/beta.d");
    // A chosen name is only returned and no file is created, so one case cannot cause a question
    // in a later one.
    for (const Case& c : cases) {
        FileDialogModel dialog = Save();
        ASSERT_FALSE(Type(&dialog, c.Typed));
        EXPECT_TRUE(Feed(&dialog, {EnterKey()})) << c.Typed;
        EXPECT_EQ(dialog.Confirm(), nullptr) << c.Typed;
        EXPECT_EQ(dialog.Result(), root_ + "/" + c.Saved);
    }
    // A missing parent folder is reported and not created.
    FileDialogModel nowhere = Save();
    ASSERT_FALSE(Type(&nowhere, "no such folder/x.pop"));
    EXPECT_FALSE(Feed(&nowhere, {EnterKey()}));
    EXPECT_NE(nowhere.Status().find("Folder not found"), std::string::npos);
}

TEST_F(FileDialog, SaveSideAsksBeforeReplacingTheNameWithItsExtension) {
    FileDialogModel dialog = Save();
    ASSERT_FALSE(Type(&dialog, "b"));
    ASSERT_FALSE(Feed(&dialog, {EnterKey()}));
    ASSERT_NE(dialog.Confirm(), nullptr);
    // The user typed "b", which does not exist. The question is about "b.pop", so the extension
    // has to be added before the check for an existing file.
    EXPECT_EQ(dialog.ConfirmText(), "b.pop already exists. Do you want to replace it?");
    EXPECT_TRUE(Feed(&dialog, {CharKey(U'y')}));
    EXPECT_EQ(dialog.Result(), root_ + "/b.pop");
}

TEST_F(FileDialog, ATypedFolderOpensBeforeAnyExtensionIsAdded) {
    MakeFolder(root_ + "/run");
    // "run" is a folder exactly as typed. "old" is nothing by itself, but with the extension it
    // names the folder "old.pop", which is then opened and not offered for replacement.
    MakeFolder(root_ + "/old.pop");
    for (const std::string typed : {"run", "old"}) {
        FileDialogModel dialog = Save();
        ASSERT_FALSE(Type(&dialog, typed));
        ASSERT_FALSE(Feed(&dialog, {EnterKey()})) << typed;
        EXPECT_EQ(dialog.Folder(), root_ + "/" + (typed == "run" ? "run" : "old.pop"));
        EXPECT_EQ(dialog.Name(), "");
    }
}

// A name that stands for a device or a pipe is refused as typed: it is not given the
// extension, which would save beside it under another name.
TEST_F(FileDialog, SaveSideRefusesWhatIsNotAFileWithOrWithoutTheExtension) {
    // Opening a pipe that has no other end blocks, so a check that opened these names would hang
    // the test.
    ASSERT_EQ(mkfifo((root_ + "/pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((root_ + "/queue.pop").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", (root_ + "/nowhere").c_str()), 0);
    struct Case {
        std::string Typed;
        std::string Status;
    };
    const std::vector<Case> cases{
        {"/dev/null", "Not a file: /dev/null"},
        {"nowhere", "Not a file: nowhere"},  // a link to a device
        {"pipe", "Not a file: pipe"},
        {"queue.pop", "Not a file: queue.pop"},
        {"queue", "Not a file: queue.pop"},  // what the extension would make of it
    };
    for (const Case& c : cases) {
        // Both sides refuse such names and stay open. The save side must not offer to replace them
        // either, so no question may appear.
        for (const bool save : {true, false}) {
            FileDialogModel dialog = save ? Save() : Open();
            ASSERT_FALSE(Type(&dialog, c.Typed));
            EXPECT_FALSE(Feed(&dialog, {EnterKey()})) << c.Typed;
            EXPECT_FALSE(dialog.Closed()) << c.Typed;
            EXPECT_EQ(dialog.Confirm(), nullptr) << c.Typed;
            // The open side adds no extension, so "queue" is only not found there.
            const std::string status = save || c.Typed != "queue" ? c.Status : "File not found: queue";
            EXPECT_EQ(dialog.Status(), status) << c.Typed;
        }
    }
}

TEST_F(FileDialog, OpenSideAddsNoExtension) {
    MakeFile(root_ + "/plain");
    FileDialogModel dialog = Open();
    ASSERT_FALSE(Type(&dialog, "plain"));
    EXPECT_TRUE(Feed(&dialog, {EnterKey()}));
    // The result is the typed name unchanged, although the list shows only "*.pop" files.
    EXPECT_EQ(dialog.Result(), root_ + "/plain");
}

TEST_F(FileDialog, SaveSideAsksBeforeReplacingALinkWhereverItLeads) {
    // The three links lead to a real file, to nothing, and to themselves. A check that follows
    // links would find only the first, so the link itself has to count as existing.
    ASSERT_EQ(symlink("b.pop", (root_ + "/to-file.pop").c_str()), 0);
    ASSERT_EQ(symlink("gone.pop", (root_ + "/dangling.pop").c_str()), 0);
    ASSERT_EQ(symlink("loop.pop", (root_ + "/loop.pop").c_str()), 0);
    for (const std::string typed : {"to-file.pop", "dangling.pop", "loop.pop"}) {
        FileDialogModel dialog = Save();
        ASSERT_FALSE(Type(&dialog, typed));
        EXPECT_FALSE(Feed(&dialog, {EnterKey()})) << typed;
        ASSERT_NE(dialog.Confirm(), nullptr) << typed;
        EXPECT_EQ(dialog.ConfirmText(), typed + " already exists. Do you want to replace it?");
        // The question is already open, so the first Enter answers Yes and ends the dialog; Feed
        // stops there. The result is the path of the link, not of its target.
        EXPECT_TRUE(Feed(&dialog, {EnterKey(), EnterKey()})) << typed;
        EXPECT_EQ(dialog.Result(), root_ + "/" + typed);
    }
}

TEST_F(FileDialog, A259CharacterPathFitsAndALongerOneIsRefused) {
    // root/ddd.../ffff.pop: exactly 259 characters.
    const std::string folder = root_ + "/" + std::string(200, 'd');
    MakeFolder(folder);
    const std::string path = folder + "/" + std::string(259 - folder.size() - 1 - 4, 'f') + ".pop";
    ASSERT_EQ(path.size(), 259u);

    FileDialogModel fits = Save();
    ASSERT_FALSE(Type(&fits, path));
    EXPECT_EQ(fits.Name(), path);
    EXPECT_TRUE(Feed(&fits, {EnterKey()}));
    EXPECT_EQ(fits.Result(), path);

    // A name one too long is kept whole and refused, never taken cut to what fits.
    const std::string longer = folder + "/" + std::string(260 - folder.size() - 1 - 4, 'n') + ".pop";
    ASSERT_EQ(longer.size(), 260u);
    FileDialogModel full = Save();
    ASSERT_FALSE(Type(&full, longer));
    EXPECT_EQ(full.Name(), longer);
    // The message appears while typing, before Enter, and the name is still held in full.
    EXPECT_EQ(full.Status(), "Name too long: 260 characters, at most 259 fit.");
    EXPECT_FALSE(Feed(&full, {EnterKey()}));
    EXPECT_FALSE(full.Closed());
    EXPECT_EQ(full.Confirm(), nullptr);
    EXPECT_EQ(full.Status(), "Name too long: 260 characters, at most 259 fit.");
    // Shortened by the user, it is taken as it then stands.
    ASSERT_FALSE(Feed(&full, {BackKey(), BackKey(), BackKey(), BackKey(), BackKey()}));
    EXPECT_EQ(full.Status(), "");
    ASSERT_FALSE(Type(&full, ".pop"));
    EXPECT_TRUE(Feed(&full, {EnterKey()}));
    EXPECT_EQ(full.Result(), folder + "/" + std::string(260 - folder.size() - 1 - 5, 'n') + ".pop");

    // A relative name that makes the full path one too long.
    FileDialogModel deep = Save();
    ASSERT_FALSE(Type(&deep, std::string(200, 'd')));
    ASSERT_FALSE(Feed(&deep, {EnterKey()}));
    ASSERT_EQ(deep.Folder(), folder);
    // The name has only 31 characters, but 228 + 1 + 31 makes 260. The limit applies to the full
    // path, not to what is in the field.
    ASSERT_FALSE(Type(&deep, std::string(259 - folder.size() - 4, 'f') + ".pop"));
    EXPECT_FALSE(Feed(&deep, {EnterKey()}));
    EXPECT_FALSE(deep.Closed());
    EXPECT_NE(deep.Status().find("too long"), std::string::npos);

    // The extension counts: 259 characters as typed are too long once it is added.
    const std::string bare = folder + "/" + std::string(259 - folder.size() - 1, 'f');
    FileDialogModel extended = Save();
    ASSERT_FALSE(Type(&extended, bare));
    EXPECT_FALSE(Feed(&extended, {EnterKey()}));
    EXPECT_NE(extended.Status().find("too long"), std::string::npos);
    ASSERT_FALSE(Feed(&extended, {BackKey(), BackKey(), BackKey(), BackKey()}));
    EXPECT_TRUE(Feed(&extended, {EnterKey()}));
    EXPECT_EQ(extended.Result(), path);
}

// Whatever is typed past the limit, Enter never takes a part of it: the name stays in the
// field, the dialog open, and no name is handed back.
TEST_F(FileDialog, ANameTooLongIsRefusedHoweverFarPastTheLimit) {
    // The field has its own, larger limit. Up to it a name that is too long is kept whole; beyond
    // it further characters are dropped, as the last case shows.
    const std::size_t field = platform::posix::LongestTypedName;
    struct Case {
        std::size_t Length;  // of the typed absolute path, ending ".pop"
        std::size_t Kept;    // what the field holds
    };
    const std::vector<Case> cases{{260, 260}, {261, 261}, {300, 300}, {field, field}, {field + 40, field}};
    for (const Case& c : cases) {
        const std::string typed = root_ + "/" + std::string(c.Length - root_.size() - 1 - 4, 'n') + ".pop";
        FileDialogModel dialog = Save();
        ASSERT_FALSE(Type(&dialog, typed)) << c.Length;
        EXPECT_EQ(dialog.Name().size(), c.Kept) << c.Length;
        EXPECT_EQ(dialog.Name(), typed.substr(0, c.Kept)) << c.Length;
        EXPECT_NE(dialog.Status().find("Name too long"), std::string::npos) << c.Length;
        EXPECT_FALSE(Feed(&dialog, {EnterKey()})) << c.Length;
        EXPECT_FALSE(dialog.Chosen()) << c.Length;
        EXPECT_EQ(dialog.Confirm(), nullptr) << c.Length;
        // The message counts what the field holds, so the last case reports the field's limit and
        // not the 40 characters more that were typed.
        EXPECT_EQ(dialog.Status(), "Name too long: " + std::to_string(c.Kept) + " characters, at most 259 fit.");
    }
}

// The dialogs of one run open where the last one chose a file, as the platform's dialogs
// do by moving the working folder there; a cancelled dialog changes nothing.
TEST_F(FileDialog, TheNextDialogStartsInTheFolderOfTheLastChoice) {
    using platform::posix::DialogStartFolder;
    // The remembered folder outlives a dialog, and other tests choose files too. It is cleared
    // here for a known start and again at the end so that nothing carries over.
    platform::posix::ForgetDialogFolder();
    EXPECT_EQ(DialogStartFolder("/work"), "/work");

    FileDialogModel saved = Save();
    ASSERT_FALSE(Type(&saved, "beta/shot"));
    ASSERT_TRUE(Feed(&saved, {EnterKey()}));
    // The folder comes from the chosen file, not from the one the dialog was showing, which was
    // still the root.
    EXPECT_EQ(DialogStartFolder("/work"), root_ + "/beta");

    FileDialogModel cancelled(FileDialogModel::Side::Open, Record(false), DialogStartFolder("/work"));
    EXPECT_EQ(cancelled.Folder(), root_ + "/beta");
    ASSERT_TRUE(Feed(&cancelled, {HomeKey(), EnterKey(), DownKey(), EnterKey(), EscKey()}));  // up, into a folder, out
    EXPECT_EQ(DialogStartFolder("/work"), root_ + "/beta");

    FileDialogModel opened(FileDialogModel::Side::Open, Record(false), DialogStartFolder("/work"));
    ASSERT_FALSE(Feed(&opened, {HomeKey(), EnterKey()}));
    ASSERT_EQ(opened.Folder(), root_);
    ASSERT_FALSE(Type(&opened, "sp ace dir/deep file.pop"));
    ASSERT_TRUE(Feed(&opened, {EnterKey()}));
    EXPECT_EQ(DialogStartFolder("/work"), root_ + "/sp ace dir");

    // A folder that has gone since gives way to the working folder.
    RemoveTree(root_ + "/sp ace dir");
    EXPECT_EQ(DialogStartFolder("/work"), "/work");
    platform::posix::ForgetDialogFolder();
}

TEST_F(FileDialog, BackspaceTakesAWholeCharacter) {
    FileDialogModel dialog = Save();
    // One, two and three bytes make up these characters, so the name shrinks from 6 bytes to 3 and
    // then to 1. Removing single bytes would leave broken UTF-8 behind.
    ASSERT_FALSE(Type(&dialog, "a\xC3\xBC\xE2\x94\x80"));
    Feed(&dialog, {BackKey()});
    EXPECT_EQ(dialog.Name(), "a\xC3\xBC");
    Feed(&dialog, {BackKey()});
    EXPECT_EQ(dialog.Name(), "a");
}

TEST_F(FileDialog, ANameThatIsNotUtf8IsListedAndKeptAsItsBytes) {
    MakeFile(root_ + "/bad\xFF.pop");
    FileDialogModel dialog = Open();
    bool listed = false;
    for (const FolderEntry& entry : dialog.Entries()) listed |= entry.Name == "bad\xFF.pop";
    ASSERT_TRUE(listed);
    // The position of this name in the list is not assumed. The loop steps down until the name
    // shows up and is bounded by the number of entries, so it ends even if the name never appears.
    for (std::size_t i = 0; i < dialog.Entries().size() && dialog.Name() != "bad\xFF.pop"; ++i)
        ASSERT_FALSE(Feed(&dialog, {DownKey()}));
    ASSERT_EQ(dialog.Name(), "bad\xFF.pop");
    EXPECT_TRUE(Feed(&dialog, {EnterKey()}));
    // Linux file names are plain bytes, so the FF must come back unchanged; a replacement
    // character would name a different file.
    EXPECT_EQ(dialog.Result(), root_ + "/bad\xFF.pop");
}

TEST_F(FileDialog, AtTheRootThereIsNoWayUp) {
    FileDialogModel dialog(FileDialogModel::Side::Open, Record(false), "/");
    EXPECT_EQ(dialog.Folder(), "/");
    ASSERT_FALSE(dialog.Entries().empty());
    // The parent of "/" is "/" itself, so an entry for going up would lead nowhere.
    EXPECT_NE(dialog.Entries()[0].Name, "..");
}

TEST(FolderPaths, NormalizeAndPatterns) {
    using platform::posix::FilterPatterns;
    using platform::posix::MatchesPatterns;
    using platform::posix::NormalizePath;
    // ".." removes the part before it and "." disappears, which turns a/b/../c/./d into a/c/d. The
    // trailing slash is kept.
    EXPECT_EQ(NormalizePath("/a/b/../c/./d/"), "/a/c/d");
    // Going above the root stays at the root.
    EXPECT_EQ(NormalizePath("/.."), "/");
    EXPECT_EQ(NormalizePath("//a//b"), "/a/b");

    EXPECT_EQ(FilterPatterns(Filter), "*.pop");
    // Without a filter every name is accepted.
    EXPECT_EQ(FilterPatterns(nullptr), "*");
    EXPECT_TRUE(MatchesPatterns("X.PoP", "*.pop"));
    // A pattern has to match the whole name, so ".pop" in the middle is not enough. The match
    // ignores case.
    EXPECT_FALSE(MatchesPatterns("x.pop.txt", "*.pop"));
    // Semicolons separate patterns and the space after one is not part of the next; one match is
    // enough.
    EXPECT_TRUE(MatchesPatterns("a.txt", "*.pop; *.txt"));
}

}  // namespace
