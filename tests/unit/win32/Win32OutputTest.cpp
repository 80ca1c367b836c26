// The options' output on standard output and the copy on the clipboard, on the real calls.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/win32/Win32Probe.h"

namespace {

std::string FileBytes(const char* name) {
    std::string bytes;
    if (std::FILE* file = std::fopen(name, "rb")) {
        char piece[4096];
        std::size_t n = 0;
        while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) bytes.append(piece, n);
        std::fclose(file);
    }
    return bytes;
}

// text written to standard output while it is the file name: what the layer answered, and
// the file's bytes.
struct FileOutput {
    platform::OutputResult Result;
    std::string Reason, Bytes;
    bool Redirected;
};
FileOutput WrittenToFile(const char* name, const std::string& text) {
    void* previous = win32probe::OutputToFile(name);
    if (previous == nullptr) return {platform::OutputResult::Written, "", "", false};
    char reason[80] = "";
    const platform::OutputResult result = platform::WriteStandardOutput(text.data(), text.size(), reason, sizeof reason);
    win32probe::RestoreOutput(previous);
    FileOutput written{result, reason, FileBytes(name), true};
    std::remove(name);
    return written;
}

// A file gets the UTF-8 bytes as they are, with Windows' line ends; more than one piece of
// the layer's buffer, so that a line end and a character may fall on its edge.
TEST(StandardOutput, AFileGetsTheBytesWithCrLfLineEnds) {
    const char* name = "w32out_report.txt";
    std::string text, expected;
    for (int line = 0; line < 300; ++line) {
        text += "\xE2\x94\x82" "01 Morvik\n";
        expected += "\xE2\x94\x82" "01 Morvik\r\n";
    }
    const FileOutput written = WrittenToFile(name, text);
    ASSERT_TRUE(written.Redirected);
    EXPECT_EQ(written.Result, platform::OutputResult::Written) << written.Reason;
    EXPECT_TRUE(written.Bytes == expected) << written.Bytes.size() << " bytes, " << expected.size() << " expected";
}

// CSV ends its lines in CR LF on every platform: they stay as they are, not CR CR LF.
TEST(StandardOutput, ALineThatEndsInCrLfKeepsItsLineEnd) {
    const char* name = "w32out_csv.txt";
    const std::string text = "run,name\r\n1,\"a\rb\"\r\n\n2,c\n";
    const FileOutput written = WrittenToFile(name, text);
    ASSERT_TRUE(written.Redirected);
    EXPECT_EQ(written.Result, platform::OutputResult::Written) << written.Reason;
    EXPECT_EQ(written.Bytes, "run,name\r\n1,\"a\rb\"\r\n\r\n2,c\r\n");
}

TEST(StandardOutput, AClosedPipeIsTheReaderGone) {
    void* previous = win32probe::OutputToClosedPipe();
    ASSERT_NE(previous, nullptr);
    char reason[80] = "";
    const platform::OutputResult result = platform::WriteStandardOutput("[code]\n", 7, reason, sizeof reason);
    win32probe::RestoreOutput(previous);
    EXPECT_EQ(result, platform::OutputResult::ReaderGone) << reason;
}

// The logic hands over CP437 as CF_OEMTEXT; every reader also finds the characters as
// CF_UNICODETEXT, and the OEM text stays the logic's bytes.
TEST(Clipboard, OemTextAlsoGoesOnAsUnicodeText) {
    const char text[] = "[code]\r\n\xDA\xC4\xBF\xB3" "01 \x82\r\n";
    ASSERT_TRUE(platform::OpenClipboard(nullptr)) << "no clipboard (an X display is needed under Wine)";
    ASSERT_TRUE(platform::EmptyClipboard());
    const platform::HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_DDESHARE, sizeof text);
    ASSERT_NE(block, nullptr);
    std::memcpy(platform::GlobalLock(block), text, sizeof text);
    platform::GlobalUnlock(block);
    const bool taken = platform::SetClipboardData(platform::CF_OEMTEXT, block) != nullptr;
    if (!taken) platform::GlobalFree(block);
    ASSERT_TRUE(platform::CloseClipboard());
    ASSERT_TRUE(taken);

    wchar_t wide[64];
    const int units = win32probe::ClipboardWideText(wide, 64);
    ASSERT_GT(units, 0);
    EXPECT_EQ(std::wstring(wide), std::wstring(L"[code]\r\n\x250C\x2500\x2510\x2502" L"01 \x00E9\r\n"));
    char oem[64];
    ASSERT_EQ(win32probe::ClipboardBytes(platform::CF_OEMTEXT, oem, sizeof oem), static_cast<int>(sizeof text));
    EXPECT_STREQ(oem, text);
}

}  // namespace
