// The file calls on the real file system, with the arguments the screen files pass.
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/RunDocument.h"
#include "screen/Screens.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Probe.h"
#include "screen/ScreenFiles.h"
#include "tests/TextAndBytes.h"

namespace {

using namespace platform;

// Each opening with this access in these tests also passes a share mode of 0, so it succeeds only
// while nobody else holds the file.
constexpr std::uint32_t ReadWrite = GENERIC_READ | GENERIC_WRITE;

using testtext::SameBytes;

// Gives each test two names of its own in the current directory, built from the test's name, so
// tests do not meet on one file. Both files are removed before the test as well as after it, since
// a run that was broken off may have left them behind. A test may therefore take it that neither
// name exists when it starts.
class RealFiles : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // MissingFileDoesNotOpen, for example, gets w32file_MissingFileDoesNotOpen.pop and the
        // same name with .new after it. Both lie in one folder, so a move from one to the other is
        // a plain rename.
        name_ = std::string("w32file_") + test->name() + ".pop";
        other_ = name_ + ".new";
        Remove();
    }
    void TearDown() override { Remove(); }

    void Remove() {
        for (const std::string& n : {name_, other_}) {
            // DeleteFileA refuses a read-only file, so the attribute has to go first. Both results
            // are ignored because the files often do not exist.
            win32probe::SetReadOnly(n.c_str(), false);
            DeleteFileA(n.c_str());
        }
    }

    // Writes the whole file in one go; false when any step fails.
    static bool Put(const std::string& name, const std::string& bytes) {
        // CREATE_ALWAYS makes the file or empties one that is there. The share mode of 0 makes
        // this fail while another handle to the file is open.
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
        if (file == INVALID_HANDLE_VALUE) return false;
        std::uint32_t written = 0;
        // WriteFile can succeed with fewer bytes than asked for, so the count is compared too.
        const bool ok = WriteFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written) &&
                        written == bytes.size();
        // CloseHandle stands first in the condition so that the handle is closed even after a
        // failed write.
        return CloseHandle(file) && ok;
    }

    static std::string Get(const std::string& name) {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        if (file == INVALID_HANDLE_VALUE) return "<none>";
        std::array<char, 16384> buffer{};
        std::uint32_t read = 0;
        ReadFile(file, buffer.data(), buffer.size(), &read);
        CloseHandle(file);
        return std::string(buffer.data(), read);
    }

    // Wine run as root writes read-only files all the same; a real Windows never does.
    static bool ReadOnlyIsHonoured(const std::string& name) {
        // Opening for writing is the whole trial: OPEN_EXISTING leaves the content alone and
        // nothing is written. A refusal for whatever reason counts as honoured, so the file must
        // exist and be closed before this is asked.
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        if (file == INVALID_HANDLE_VALUE) return true;
        CloseHandle(file);
        return false;
    }

    std::string name_, other_;
};

TEST_F(RealFiles, WrittenBytesReadBackInTwoReads) {
    std::string body(7200, '\0');
    // 7 and 256 have no common factor, so the bytes run through all 256 values before they repeat.
    // Line ends, zero and 0x1A are among them, and a text conversion on the way would show.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    const std::string header("\x01\x28\x01\x5a", 4);
    ASSERT_TRUE(Put(name_, header + body));
    // 4 bytes of header and 7200 of body.
    EXPECT_EQ(win32probe::FileLength(name_.c_str()), 7204);

    HANDLE file = CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char head[4];
    // Filled with 'x' so that bytes the read leaves out differ from the body.
    std::string back(7200, 'x');
    std::uint32_t read = 0;
    ASSERT_TRUE(ReadFile(file, head, 4, &read));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(head, 4), header);
    ASSERT_TRUE(ReadFile(file, back.data(), 7200, &read));
    EXPECT_EQ(read, 7200u);
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(file, head, 4, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(back, body);
}

TEST_F(RealFiles, ShortFileFillsOnlyWhatItHas) {
    // 184 bytes in all: four of value 1, then 180 letters, far fewer than the 7200 asked for
    // below.
    ASSERT_TRUE(Put(name_, std::string(4, '\1') + std::string(180, 'A')));
    HANDLE file = CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string body(7200, 'z');
    std::uint32_t read = 0;
    ASSERT_TRUE(ReadFile(file, body.data(), 4, &read));
    // The file position is now 4, but the bytes go to the start of the buffer again and cover the
    // four read before. Asking for more than is left is no error: the call succeeds and reports
    // 180.
    ASSERT_TRUE(ReadFile(file, body.data(), 7200, &read));
    EXPECT_EQ(read, 180u);
    // The 181st character is still the 'z' of the filling, so nothing was written behind the bytes
    // that were read.
    EXPECT_EQ(body.substr(0, 181), std::string(180, 'A') + "z");
    CloseHandle(file);
}

TEST_F(RealFiles, MissingFileDoesNotOpen) {
    // SetUp has removed this name, and OPEN_EXISTING does not create it.
    EXPECT_EQ(CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS creates a file but not the folder it should lie in.
    EXPECT_EQ(CreateFileA("no_such_folder\\x.pop", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);
}

TEST_F(RealFiles, ReadOnlyFileOpensForReadingOnly) {
    ASSERT_TRUE(Put(name_, "help"));
    ASSERT_TRUE(win32probe::SetReadOnly(name_.c_str(), true));
    // Reading is checked before the possible skip, so this half of the test counts on every
    // system.
    EXPECT_EQ(Get(name_), "help");
    // The skip leaves the test here; TearDown still runs and clears the attribute before it
    // deletes the file.
    if (!ReadOnlyIsHonoured(name_)) GTEST_SKIP() << "this file system lets the user write read-only files";
    EXPECT_EQ(CreateFileA(name_.c_str(), ReadWrite, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
}

TEST_F(RealFiles, SharingFollowsTheShareMode) {
    ASSERT_TRUE(Put(name_, "shared"));
    HANDLE reader = CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A second reader that shares reading gets in; an opener that shares nothing does not.
    EXPECT_EQ(Get(name_), "shared");
    // The two handles clash both ways: the reader lets others read but not write, and this opener
    // would let nobody else in.
    EXPECT_EQ(CreateFileA(name_.c_str(), ReadWrite, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    HANDLE exclusive = CreateFileA(name_.c_str(), ReadWrite, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    // Get offers to share reading, but the handle already open grants nothing, and both sides have
    // to agree.
    EXPECT_EQ(Get(name_), "<none>");
    CloseHandle(exclusive);
}

// Why a run to compare could not be opened, from the call's own error: a file another
// program holds, a missing one; and what a damaged one holds is quoted printable.
TEST_F(RealFiles, ARunThatCannotBeReadIsToldWhy) {
    // The literals are split because a hex escape takes every hex digit that follows: "\x9b2J" in
    // one piece would read 9b2 as one number. The two pairs that begin with c2 are the control
    // characters U+009B and U+009D in UTF-8, and ff is valid nowhere in UTF-8.
    ASSERT_TRUE(Put(name_, "{\"program\":\"\xc2\x9b" "2J\xc2\x9d" "0;pwned\xff\"}"));
    quendle::RunDocument run{};
    const std::string damaged = quendle::ReadRunDocument(name_.c_str(), run);
    // rfind with position 0 looks only at the start, so the result is 0 just when the message
    // begins with this text. The column after it is left open.
    EXPECT_EQ(damaged.rfind("is not valid JSON (damaged or cut short): at line 1, column ", 0), 0u) << damaged;
    // EF BF BD is U+FFFD, the replacement character. Each of the two control characters and the
    // stray byte turns into one, while the plain letters between them stay.
    EXPECT_NE(damaged.find("last read: '\"\xEF\xBF\xBD" "2J\xEF\xBF\xBD" "0;pwned\xEF\xBF\xBD'"), std::string::npos)
        << damaged;

    // This handle has to stay open through the next three checks; it is what makes the file one
    // that is in use.
    HANDLE exclusive = CreateFileA(name_.c_str(), ReadWrite, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);
    // Asked directly after the failed opening, with no other file call between, so that the error
    // still belongs to that opening.
    EXPECT_EQ(WhyNotOpened(name_.c_str()), OpenFault::InUse);
    EXPECT_EQ(quendle::ReadRunDocument(name_.c_str(), run), "cannot be opened: another program holds it");
    CloseHandle(exclusive);

    EXPECT_EQ(CreateFileA(other_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(WhyNotOpened(other_.c_str()), OpenFault::Missing);
    EXPECT_EQ(quendle::ReadRunDocument(other_.c_str(), run), "no such file");
}

TEST_F(RealFiles, CreateNewRefusesAnExistingName) {
    ASSERT_TRUE(Put(name_, "old"));
    EXPECT_EQ(CreateFileA(name_.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
    // The same call that was refused for the existing name works for the free one, so the refusal
    // came from the name and not from the access or the flags.
    HANDLE fresh = CreateFileA(other_.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    CloseHandle(fresh);
    // Length 0 means an empty file that exists; for a missing one FileLength gives -1.
    EXPECT_EQ(win32probe::FileLength(other_.c_str()), 0);
}

TEST_F(RealFiles, CreateAlwaysEmptiesAnExistingFile) {
    // Were the old content kept, the second Put would leave "new" followed by 497 letters 'o'.
    ASSERT_TRUE(Put(name_, std::string(500, 'o')));
    ASSERT_TRUE(Put(name_, "new"));
    EXPECT_EQ(Get(name_), "new");
}

TEST_F(RealFiles, FlushedTemporaryReplacesTheTarget) {
    ASSERT_TRUE(Put(name_, "old content that is longer"));
    HANDLE temporary = CreateFileA(other_.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(temporary, INVALID_HANDLE_VALUE);
    std::uint32_t written = 0;
    ASSERT_TRUE(WriteFile(temporary, "replacement", 11, &written));
    EXPECT_TRUE(FlushFileBuffers(temporary));
    // The handle shares nothing, so the file could not be moved while it is open. The flush comes
    // before, because it needs the open handle.
    ASSERT_TRUE(CloseHandle(temporary));

    // Without leave to replace, the target stays.
    EXPECT_FALSE(MoveFileExA(other_.c_str(), name_.c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Get(name_), "old content that is longer");

    ASSERT_TRUE(MoveFileExA(other_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Get(name_), "replacement");
    // The move took the temporary name away, so no second file is left.
    EXPECT_EQ(win32probe::FileLength(other_.c_str()), -1);
}

TEST_F(RealFiles, ReadOnlyTargetIsNotReplaced) {
    ASSERT_TRUE(Put(name_, "kept"));
    ASSERT_TRUE(win32probe::SetReadOnly(name_.c_str(), true));
    EXPECT_NE(GetFileAttributesA(name_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // The save refuses it before it writes anything, whoever runs it.
    EXPECT_STREQ(quendle::StoreScreenFile(name_.c_str(), quendle::PackedScreen{}),
                 "Error while saving initial 4 bytes to Disk");
    // Both the content and the attribute are looked at again, since a save that cleared the
    // attribute and then failed would also return the error text.
    EXPECT_TRUE(SameBytes(Get(name_), "kept"));
    EXPECT_NE(GetFileAttributesA(name_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // Windows refuses to move a file over a read-only one as well; Wine leaves that to the
    // Unix permissions of the folder.
    if (win32probe::WineVersion() != nullptr) return;
    ASSERT_TRUE(Put(other_, "lost"));
    EXPECT_FALSE(MoveFileExA(other_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_TRUE(SameBytes(Get(name_), "kept"));
    // The first deletion succeeds because the refused move left its source in place; the second
    // fails because the file is then gone.
    EXPECT_TRUE(DeleteFileA(other_.c_str()));
    EXPECT_FALSE(DeleteFileA(other_.c_str()));
}

// Saving a screen file through this layer, in a folder of the test's own.
class RealSave : public RealFiles {
protected:
    // The base class goes first, so its two names are clean as well. A failed assertion in here
    // keeps the test body from running.
    void SetUp() override {
        RealFiles::SetUp();
        folder_ = std::string("w32save_") + testing::UnitTest::GetInstance()->current_test_info()->name();
        // What an earlier run left, however deep, goes first.
        win32probe::RemoveFolder(folder_.c_str());
        ASSERT_TRUE(win32probe::MakeFolder(folder_.c_str())) << win32probe::LastError();
        // A global that the save reads. It is set for each test so that the files begin with the
        // four bytes Saved puts in front.
        quendle::SaveHeader = quendle::WholeScreenHeader;
    }
    void TearDown() override {
        win32probe::RemoveFolder(folder_.c_str());
        // Set only when Shallow had to turn to the temporary folder.
        if (!shallow_.empty()) win32probe::RemoveFolder(shallow_.c_str());
        RealFiles::TearDown();
    }
    // The full path of the test's folder.
    std::string Full() const {
        char full[1024];
        return win32probe::FullPath(folder_.c_str(), full, sizeof full) > 0 ? std::string(full) : std::string();
    }
    // A folder of at most `most` characters, made fresh: the test's own where its path is
    // that short, else one in the system's temporary folder, since the tree may lie deep.
    std::string Shallow(std::size_t most) {
        const std::string full = Full();
        if (!full.empty() && full.size() <= most) return full;
        char temporary[1024];
        if (win32probe::TemporaryFolder(temporary, sizeof temporary) == 0) return std::string();
        // Nothing is put between the two parts, so the temporary folder's path has to end in a
        // separator. The member is set before the checks below, and TearDown then clears up
        // whichever way they go.
        shallow_ = std::string(temporary) + "w32save_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        win32probe::RemoveFolder(shallow_.c_str());
        if (shallow_.size() > most || !win32probe::MakeFolder(shallow_.c_str())) return std::string();
        return shallow_;
    }
    std::string In(const std::string& name) const { return folder_ + "\\" + name; }
    // Byte i is seed + 3 * i, cut to 8 bits: seed 9 gives 9, 12, 15 and so on. Different seeds
    // differ in every byte, so one body cannot pass for another.
    static quendle::PackedScreen Body(std::uint8_t seed) {
        quendle::PackedScreen body{};
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(seed + i * 3);
        return body;
    }
    // The file a save of this body should leave: four bytes of header, then the body, 7204 in all.
    static std::string Saved(const quendle::PackedScreen& body) {
        return std::string("\x01\x28\x01\x5a", 4) + std::string(body.begin(), body.end());
    }
    // The number of names the file has, or 0 when it cannot be opened or asked; an existing file
    // has at least 1, so the two do not mix.
    static std::uint32_t Links(const std::string& name) {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return known ? info.nNumberOfLinks : 0;
    }

    std::string folder_, shallow_;
};

// Each case lays out the target in its own way, saves over it, counts the files in the folder and
// then checks what the target should have kept.
TEST_F(RealSave, ReplacedFileKeepsWhatItHad) {
    struct Case {
        const char* What;
        std::function<bool()> Lay;  // false when this system cannot lay it out
        int Files;                                 // in the folder afterwards
        std::function<void(const quendle::PackedScreen&)> Check;
    };
    const Case cases[] = {
        {"a new name", [] { return true; }, 1,
         [this](const quendle::PackedScreen& body) { EXPECT_TRUE(SameBytes(Get(In("target.pop")), Saved(body))); }},
        {"a hidden file stays hidden",
         [this] {
             return Put(In("target.pop"), "old") &&
                    win32probe::SetAttributes(In("target.pop").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE) &&
                    (GetFileAttributesA(In("target.pop").c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
         },
         1,
         [this](const quendle::PackedScreen& body) {
             EXPECT_TRUE(SameBytes(Get(In("target.pop")), Saved(body)));
             EXPECT_NE(GetFileAttributesA(In("target.pop").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
         }},
        {"a file with a second name keeps it",
         [this] {
             // 9000 bytes are more than the 7204 of a saved screen, so a save that wrote into the
             // file without shortening it would leave a tail. Reading through second.pop
             // afterwards shows that both names still lead to one file.
             return Put(In("target.pop"), std::string(9000, 'o')) &&
                    win32probe::MakeHardLink(In("second.pop").c_str(), In("target.pop").c_str()) &&
                    Links(In("target.pop")) == 2;
         },
         2,
         [this](const quendle::PackedScreen& body) {
             EXPECT_TRUE(SameBytes(Get(In("second.pop")), Saved(body)));
             EXPECT_EQ(Links(In("target.pop")), 2u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The number of files is compared exactly, so each case has to begin with an empty folder.
        win32probe::RemoveFolder(folder_.c_str());
        ASSERT_TRUE(win32probe::MakeFolder(folder_.c_str()));
        if (!c.Lay()) {
            ADD_FAILURE() << "cannot lay out the case: error " << win32probe::LastError();
            continue;
        }
        const quendle::PackedScreen body = Body(static_cast<std::uint8_t>(c.Files * 7));
        EXPECT_STREQ(quendle::StoreScreenFile(In("target.pop").c_str(), body), "Screen saved to Disk");
        // No temporary file stays behind.
        EXPECT_EQ(win32probe::FileCount(folder_.c_str()), c.Files);
        c.Check(body);
    }
}

// A name that stands for a device, with the extension the save dialog adds or without: no
// byte goes to the device and no file is made beside it.
TEST_F(RealSave, ADeviceNameIsNoFileToSaveTo) {
    for (const char* name : {"NUL", "NUL.pop", "nul.txt"}) {
        SCOPED_TRACE(name);
        // The name is put behind the test's folder, so a device name has to be recognised at the
        // end of a path too.
        EXPECT_STREQ(quendle::StoreScreenFile(In(name).c_str(), Body(1)), "Error while saving initial 4 bytes to Disk");
        EXPECT_EQ(win32probe::FileCount(folder_.c_str()), 0);
    }
}

TEST_F(RealSave, APathOf259CharactersSaves) {
    // A folder of 247 characters, the most that leaves room for an 8.3 name, and a name of 11.
    const std::string base = Shallow(200);
    ASSERT_FALSE(base.empty()) << "no folder of at most 200 characters to build the path in";
    // The separator takes one character: a base of 200 gets 46 letters 'd', and 200 + 1 + 46 is
    // 247.
    const std::string deep = base + "\\" + std::string(247 - base.size() - 1, 'd');
    ASSERT_TRUE(win32probe::MakeFolder(deep.c_str())) << win32probe::LastError();
    char full[1024];
    ASSERT_EQ(win32probe::FullPath(deep.c_str(), full, sizeof full), 247);
    // The separator and the 11 characters of the name make 247 + 12 = 259, which with the closing
    // zero fills the 260 of MAX_PATH exactly.
    const std::string name = std::string(full) + "\\abcdefg.pop";
    ASSERT_EQ(name.size(), 259u);
    const quendle::PackedScreen body = Body(9);
    // The first round creates the file and the second finds it there, so both ways of saving meet
    // the same path length.
    for (const char* round : {"new", "replaced"}) {
        EXPECT_STREQ(quendle::StoreScreenFile(name.c_str(), body), "Screen saved to Disk") << round;
        EXPECT_TRUE(SameBytes(Get(name), Saved(body))) << round;
        EXPECT_EQ(win32probe::FileCount(full), 1) << round;
    }
}

TEST_F(RealSave, NamesOutsideTheAnsiCodePageSaveAndReadBack) {
    // Cyrillic, Greek, CJK and a character beyond the basic plane: none is in code page 1252,
    // and the last is in none.
    for (const char* name : {"Сохранённый экран.pop", "Ωμέγα.pop", "漢字の画面.pop", "emoji \xF0\x9F\x98\x80.pop"}) {
        SCOPED_TRACE(name);
        // The first byte of the name is the seed; the one that begins with 'e' gets 101.
        const quendle::PackedScreen body = Body(static_cast<std::uint8_t>(name[0]));
        for (const char* round : {"new", "replaced"}) {
            EXPECT_STREQ(quendle::StoreScreenFile(In(name).c_str(), body), "Screen saved to Disk") << round;
            EXPECT_TRUE(SameBytes(Get(In(name)), Saved(body))) << round;
            EXPECT_EQ(win32probe::FileLength(In(name).c_str()), 7204) << round;
        }
        quendle::PackedScreen back{};
        EXPECT_TRUE(quendle::ReadScreenFile(In(name).c_str(), back));
        EXPECT_TRUE(back == body);
        EXPECT_EQ(win32probe::FileCount(folder_.c_str()), 1);
        // The folder is not made anew between names, so the file has to go for the count above to
        // be 1 again next time.
        EXPECT_TRUE(DeleteFileA(In(name).c_str()));
        EXPECT_EQ(GetFileAttributesA(In(name).c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(RealSave, APathOf300CharactersSavesInItsPlainForm) {
    std::string deep = Full();
    ASSERT_FALSE(deep.empty());
    // Two folders of 100 characters and a name that takes the path past 300, however long
    // the test's own folder already is.
    for (char letter : {'p', 'q'}) {
        deep += "\\" + std::string(100, letter);
        ASSERT_TRUE(win32probe::MakeFolder(("\\\\?\\" + deep).c_str())) << win32probe::LastError();
    }
    // A folder path of 250 characters gets 50 letters 'n': 250 + 1 + 50 + 4 is 305. From 300 on,
    // one letter is enough.
    const std::size_t padding = deep.size() < 300 ? 300 - deep.size() : 1;
    const std::string name = deep + "\\" + std::string(padding, 'n') + ".pop";
    ASSERT_GT(name.size(), 300u);
    const quendle::PackedScreen body = Body(5);
    for (const char* round : {"new", "replaced"}) {
        EXPECT_STREQ(quendle::StoreScreenFile(name.c_str(), body), "Screen saved to Disk") << round;
        EXPECT_TRUE(SameBytes(Get(name), Saved(body))) << round;
        EXPECT_EQ(win32probe::FileCount(("\\\\?\\" + deep).c_str()), 1) << round;
    }
    // Written with '/' and with "." and "..", the same long path still reaches the file.
    std::string slashed = deep + "\\.\\..\\" + std::string(100, 'q') + "/" + name.substr(deep.size() + 1);
    EXPECT_NE(GetFileAttributesA(slashed.c_str()), INVALID_FILE_ATTRIBUTES);
    // Deleting by this spelling and then finding the folder empty proves that it named the saved
    // file.
    EXPECT_TRUE(DeleteFileA(slashed.c_str()));
    EXPECT_EQ(win32probe::FileCount(("\\\\?\\" + deep).c_str()), 0);
}

}  // namespace
