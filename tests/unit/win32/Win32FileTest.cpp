// The file calls on the real file system, with the arguments the screen files pass.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/win32/Win32Probe.h"

namespace {

using namespace platform;

constexpr std::uint32_t ReadWrite = GENERIC_READ | GENERIC_WRITE;

class RealFiles : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        name_ = std::string("w32file_") + test->name() + ".pop";
        other_ = name_ + ".new";
        Remove();
    }
    void TearDown() override { Remove(); }

    void Remove() {
        for (const std::string& n : {name_, other_}) {
            win32probe::SetReadOnly(n.c_str(), false);
            DeleteFileA(n.c_str());
        }
    }

    // Writes the whole file in one go; false when any step fails.
    static bool Put(const std::string& name, const std::string& bytes) {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
        if (file == INVALID_HANDLE_VALUE) return false;
        std::uint32_t written = 0;
        const bool ok = WriteFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written) &&
                        written == bytes.size();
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
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        if (file == INVALID_HANDLE_VALUE) return true;
        CloseHandle(file);
        return false;
    }

    std::string name_, other_;
};

TEST_F(RealFiles, WrittenBytesReadBackInTwoReads) {
    std::string body(7200, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    const std::string header("\x01\x28\x01\x5a", 4);
    ASSERT_TRUE(Put(name_, header + body));
    EXPECT_EQ(win32probe::FileLength(name_.c_str()), 7204);

    HANDLE file = CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char head[4];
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
    ASSERT_TRUE(Put(name_, std::string(4, '\1') + std::string(180, 'A')));
    HANDLE file = CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string body(7200, 'z');
    std::uint32_t read = 0;
    ASSERT_TRUE(ReadFile(file, body.data(), 4, &read));
    ASSERT_TRUE(ReadFile(file, body.data(), 7200, &read));
    EXPECT_EQ(read, 180u);
    EXPECT_EQ(body.substr(0, 181), std::string(180, 'A') + "z");
    CloseHandle(file);
}

TEST_F(RealFiles, MissingFileDoesNotOpen) {
    EXPECT_EQ(CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("no_such_folder\\x.pop", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL),
              INVALID_HANDLE_VALUE);
}

TEST_F(RealFiles, ReadOnlyFileOpensForReadingOnly) {
    ASSERT_TRUE(Put(name_, "help"));
    ASSERT_TRUE(win32probe::SetReadOnly(name_.c_str(), true));
    EXPECT_EQ(Get(name_), "help");
    if (!ReadOnlyIsHonoured(name_)) GTEST_SKIP() << "this file system lets the user write read-only files";
    EXPECT_EQ(CreateFileA(name_.c_str(), ReadWrite, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
}

TEST_F(RealFiles, SharingFollowsTheShareMode) {
    ASSERT_TRUE(Put(name_, "shared"));
    HANDLE reader = CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A second reader that shares reading gets in; an opener that shares nothing does not.
    EXPECT_EQ(Get(name_), "shared");
    EXPECT_EQ(CreateFileA(name_.c_str(), ReadWrite, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    HANDLE exclusive = CreateFileA(name_.c_str(), ReadWrite, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Get(name_), "<none>");
    CloseHandle(exclusive);
}

TEST_F(RealFiles, CreateNewRefusesAnExistingName) {
    ASSERT_TRUE(Put(name_, "old"));
    EXPECT_EQ(CreateFileA(name_.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
    HANDLE fresh = CreateFileA(other_.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    CloseHandle(fresh);
    EXPECT_EQ(win32probe::FileLength(other_.c_str()), 0);
}

TEST_F(RealFiles, CreateAlwaysEmptiesAnExistingFile) {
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
    ASSERT_TRUE(CloseHandle(temporary));

    // Without leave to replace, the target stays.
    EXPECT_FALSE(MoveFileExA(other_.c_str(), name_.c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Get(name_), "old content that is longer");

    ASSERT_TRUE(MoveFileExA(other_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Get(name_), "replacement");
    EXPECT_EQ(win32probe::FileLength(other_.c_str()), -1);
}

TEST_F(RealFiles, ReadOnlyTargetIsNotReplaced) {
    ASSERT_TRUE(Put(name_, "kept"));
    ASSERT_TRUE(win32probe::SetReadOnly(name_.c_str(), true));
    if (!ReadOnlyIsHonoured(name_)) GTEST_SKIP() << "this file system lets the user write read-only files";
    ASSERT_TRUE(Put(other_, "lost"));
    EXPECT_FALSE(MoveFileExA(other_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Get(name_), "kept");
    EXPECT_TRUE(DeleteFileA(other_.c_str()));
    EXPECT_FALSE(DeleteFileA(other_.c_str()));
}

}  // namespace
