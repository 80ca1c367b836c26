/*
 * Checks the path of copied text from an OEM memory block to a clipboard program. The plain tests
 * cover the pieces that need no process: text conversion, Base64, route choice and block
 * bookkeeping. The fixture's tests then make the Windows-style calls in their required order
 * (open, empty, set, close) against small shell scripts that stand in for the real programs and
 * record what they receive. Environment variables decide which program is tried, so the fixture
 * saves and restores them around every test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/Clipboard.h"

namespace {

using namespace platform::posix;

// Each byte maps to the glyph the screen draws for it, so even 0x01 becomes a smiling face and
// 0xFF a no-break space. Tab, carriage return and line feed are the exceptions in these cases:
// they keep their meaning as layout.
TEST(ClipboardText, OemTextBecomesUtf8WithTheScreensGlyphs) {
    EXPECT_EQ(ClipboardTextToUtf8("\xC4\xB3", 2), "\u2500\u2502");
    EXPECT_EQ(ClipboardTextToUtf8("\xDA\xC4\xBF\x01\xFF", 5), "\u250C\u2500\u2510\u263A\u00A0");
    // The 24 bytes are 23 characters plus the terminating zero, the same size that Copy() below
    // passes on. CR LF becomes a single newline.
    EXPECT_EQ(ClipboardTextToUtf8("[code]\r\nab\tc\r\n[/code]\r\n", 24), "[code]\nab\tc\n[/code]\n");
    // A lone CR also counts as a line end, and a lone LF stays as it is.
    EXPECT_EQ(ClipboardTextToUtf8("a\rb\nc", 5), "a\nb\nc");
    EXPECT_EQ(ClipboardTextToUtf8("ab\0cd", 5), "ab");  // the zero ends the text
    EXPECT_EQ(ClipboardTextToUtf8("abcd", 2), "ab");    // and so does the block's end
}

TEST(ClipboardText, Base64AndTheTerminalEscape) {
    EXPECT_EQ(Base64("", 0), "");
    EXPECT_EQ(Base64("f", 1), "Zg==");
    EXPECT_EQ(Base64("fo", 2), "Zm8=");
    EXPECT_EQ(Base64("foo", 3), "Zm9v");
    EXPECT_EQ(Base64("foobar", 6), "Zm9vYmFy");
    // The bits of FF FE 00 regroup as 63, 63, 56, 0, which gives "//4A". The zero byte is encoded
    // like the others, so the length argument decides where the input ends.
    EXPECT_EQ(Base64("\xFF\xFE\x00", 3), "//4A");
    // The text is 11 bytes, since U+2500 takes three in UTF-8. That makes 16 Base64 characters
    // with one "=", placed between the OSC 52 prefix and the closing BEL.
    EXPECT_EQ(Osc52Sequence("[code]\n\u2500\n"), "\033]52;c;W2NvZGVdCuKUgAo=\a");
}

// An empty variable counts the same as an unset one. The terminal escape comes last, so programs
// are preferred wherever a display is present.
TEST(ClipboardRoutes, ChosenFromTheEnvironment) {
    using R = ClipboardRoute;
    struct Case {
        const char* Wayland;
        const char* Display;
        bool Terminal;
        std::vector<R> Routes;
    };
    const std::vector<Case> cases{
        {"wayland-0", ":0", true, {R::WlCopy, R::Xclip, R::Xsel, R::Osc52}},
        {"wayland-0", nullptr, false, {R::WlCopy}},
        {nullptr, ":0", true, {R::Xclip, R::Xsel, R::Osc52}},
        {"", "", true, {R::Osc52}},
        {nullptr, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        const ClipboardRoutes routes = ChooseClipboardRoutes(c.Wayland, c.Display, c.Terminal);
        // Only the first Count elements of Route are meaningful, so the comparison stops there.
        const std::vector<R> got(routes.Route.begin(), routes.Route.begin() + routes.Count);
        EXPECT_EQ(got, c.Routes) << (c.Wayland ? c.Wayland : "-") << " " << (c.Display ? c.Display : "-");
    }
    EXPECT_STREQ(ClipboardCommand(R::Xclip)[0], "xclip");
    EXPECT_STREQ(ClipboardCommand(R::Xclip)[2], "clipboard");
    // The terminal route starts no program, so callers have to expect null instead of an argument
    // list.
    EXPECT_EQ(ClipboardCommand(R::Osc52), nullptr);
}

TEST(GlobalMemory, BlocksAreTracked) {
    platform::HGLOBAL block = platform::GlobalAlloc(0x2002, 16);
    ASSERT_NE(block, nullptr);
    void* memory = platform::GlobalLock(block);
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 'x', 16);
    EXPECT_TRUE(platform::GlobalUnlock(block));
    EXPECT_FALSE(platform::GlobalUnlock(block));  // no lock left to release
    // GlobalFree answers null on success and returns the handle it was given on failure, as the
    // last check in this test shows.
    EXPECT_EQ(platform::GlobalFree(block), nullptr);
    EXPECT_EQ(platform::GlobalLock(block), nullptr);  // gone
    int other = 0;
    EXPECT_EQ(platform::GlobalFree(&other), &other);  // not a block: not freed
}

// Clipboard programs of our own in a folder that is the whole PATH, so no real one runs.
class ClipboardPrograms : public ::testing::Test {
protected:
    // With PATH reduced to the new folder, a program counts as installed only if the test made it.
    // Both display variables start unset, so the desktop of the machine running the tests has no
    // influence. The old values must be kept before they are overwritten.
    void SetUp() override {
        char pattern[] = "/tmp/quendle-clipboard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        Keep("PATH");
        Keep("DISPLAY");
        Keep("WAYLAND_DISPLAY");
        setenv("PATH", folder_.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    // A variable that was unset is removed again, not set to an empty string. The full path to rm
    // works whatever PATH holds.
    void TearDown() override {
        for (const auto& [name, value] : kept_) {
            if (value.first) setenv(name.c_str(), value.second.c_str(), 1);
            else unsetenv(name.c_str());
        }
        const std::string command = "/bin/rm -rf '" + folder_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void Keep(const char* name) {
        const char* value = std::getenv(name);
        // The value is copied into a string because a later setenv may invalidate the pointer that
        // getenv returned.
        kept_.push_back({name, {value != nullptr, value != nullptr ? value : ""}});
    }

    // A program that records its arguments and its input, then exits with `status`.
    void MakeProgram(const std::string& name, int status, bool readsInput = true) {
        const std::string path = folder_ + "/" + name;
        std::ofstream script(path);
        // The script names echo and cat by full path, since PATH leads only to the test's folder.
        // Arguments are written one per line to <name>.args and the input goes to <name>.text.
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do /bin/echo \"$a\"; done > '" << folder_ << "/" << name
               << ".args'\n"
               << (readsInput ? "/bin/cat > '" + folder_ + "/" + name + ".text'\n" : "")
               << "/bin/echo 'this must not reach the terminal'\n"
               << "/bin/echo 'nor this' >&2\n"
               << "exit " << status << "\n";
        // Closing flushes the script and gives up the write handle; Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    // A file that does not exist reads as an empty string, so an empty result can also mean that
    // the program never ran.
    std::string Read(const std::string& name) {
        std::ifstream file(folder_ + "/" + name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The whole call sequence of the Copy command; the block when the hand-over failed.
    bool Copy(const char* oemText, platform::HGLOBAL* failedBlock = nullptr) {
        if (!platform::OpenClipboard(nullptr)) return false;
        EXPECT_TRUE(platform::EmptyClipboard());
        // The terminating zero is part of the block, because the conversion looks for it to find
        // the end of the text.
        const std::size_t length = std::strlen(oemText) + 1;
        platform::HGLOBAL block = platform::GlobalAlloc(0x2002, length);
        EXPECT_NE(block, nullptr);
        std::memcpy(platform::GlobalLock(block), oemText, length);
        platform::GlobalUnlock(block);
        const bool handedOver = platform::SetClipboardData(platform::CF_OEMTEXT, block) != nullptr;
        // After a successful hand-over the block belongs to the clipboard. After a failed one it
        // is still the caller's, so it is passed out to be freed.
        if (!handedOver && failedBlock != nullptr) *failedBlock = block;
        EXPECT_TRUE(platform::CloseClipboard());
        return handedOver;
    }

    std::string folder_;
    // Variable name, whether it was set, and its old value.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> kept_;
};

TEST_F(ClipboardPrograms, XclipGetsTheUtf8TextOnItsInput) {
    MakeProgram("xclip", 0);
    MakeProgram("xsel", 0);
    // Any non-empty value will do, as the script never contacts a display.
    setenv("DISPLAY", ":99", 1);
    EXPECT_TRUE(Copy("[code]\r\n\xDA\xC4\xBF \xB3\r\n[/code]\r\n"));
    EXPECT_EQ(Read("xclip.text"), "[code]\n\u250C\u2500\u2510 \u2502\n[/code]\n");
    EXPECT_EQ(Read("xclip.args"), "-selection\nclipboard\n");
    EXPECT_EQ(Read("xsel.args"), "");  // the first route did it
    EXPECT_TRUE(platform::ClipboardTookText());  // the program answered for it
}

TEST_F(ClipboardPrograms, AMissingProgramFallsBackToTheNext) {
    MakeProgram("xsel", 0);
    MakeProgram("wl-copy", 0);
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    setenv("DISPLAY", ":99", 1);
    EXPECT_TRUE(Copy("one"));
    EXPECT_EQ(Read("wl-copy.text"), "one");

    // Now wl-copy is gone and xclip was never made, so the routes wl-copy, xclip, xsel are walked
    // down to the last one.
    ASSERT_EQ(unlink((folder_ + "/wl-copy").c_str()), 0);
    EXPECT_TRUE(Copy("two"));
    EXPECT_EQ(Read("xsel.text"), "two");
    EXPECT_EQ(Read("xsel.args"), "--clipboard\n--input\n");
}

TEST_F(ClipboardPrograms, AFailingProgramFailsTheHandOverAndTheCallerFreesTheBlock) {
    MakeProgram("xclip", 3);
    setenv("DISPLAY", ":99", 1);
    platform::HGLOBAL block = nullptr;
    EXPECT_FALSE(Copy("text", &block));
    ASSERT_NE(block, nullptr);
    // Null here shows that the failed hand-over left the block alive and did not free it.
    EXPECT_EQ(platform::GlobalFree(block), nullptr);
}

TEST_F(ClipboardPrograms, AProgramThatReadsNothingDoesNotTakeThisProcessDown) {
    MakeProgram("xclip", 0, false);
    // One MiB is more than a pipe normally buffers, so the writer is still busy when the script
    // exits. Writing to a pipe without a reader raises SIGPIPE, which ends a process by default.
    // The result must be Failed even though the script exits with 0.
    const std::string big(1 << 20, 'x');
    const char* const command[] = {"xclip", nullptr};
    EXPECT_EQ(RunClipboardHelper(command, big), HelperResult::Failed);
}

TEST_F(ClipboardPrograms, TheProgramsOutputGoesNowhere) {
    MakeProgram("xclip", 0);
    const std::string capture = folder_ + "/stdout";
    const int file = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    // The child inherits descriptors 1 and 2, so they are redirected at that level. Checks wait
    // until both are restored, otherwise a failure message would land in the capture file.
    const int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    const char* const command[] = {"xclip", "-selection", "clipboard", nullptr};
    const HelperResult result = RunClipboardHelper(command, "abc");
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    close(file);
    EXPECT_EQ(result, HelperResult::Done);
    EXPECT_EQ(Read("stdout"), "");
    EXPECT_EQ(Read("xclip.text"), "abc");
}

TEST_F(ClipboardPrograms, NoRouteAtAllMeansTheClipboardDoesNotOpen) {
    // No display and no terminal.
    EXPECT_FALSE(platform::OpenClipboard(nullptr));
    // A display without any of its programs.
    setenv("DISPLAY", ":99", 1);
    // The display promises xclip and xsel, but neither exists. Opening already fails here, before
    // the caller has prepared a block.
    EXPECT_FALSE(platform::OpenClipboard(nullptr));
    EXPECT_FALSE(platform::CloseClipboard());
    EXPECT_FALSE(platform::EmptyClipboard());
    const char* const command[] = {"xclip", nullptr};
    EXPECT_EQ(RunClipboardHelper(command, "x"), HelperResult::NotFound);
}

TEST_F(ClipboardPrograms, OpenStateIsTrackedLikeWindows) {
    MakeProgram("xclip", 0);
    setenv("DISPLAY", ":99", 1);
    EXPECT_FALSE(platform::CloseClipboard());
    platform::HGLOBAL block = platform::GlobalAlloc(0x2002, 2);
    // Both refusals, for a closed clipboard and for another format, leave the block with the test,
    // which is why it can still be freed at the end.
    EXPECT_EQ(platform::SetClipboardData(platform::CF_OEMTEXT, block), nullptr);  // not open
    ASSERT_TRUE(platform::OpenClipboard(nullptr));
    EXPECT_EQ(platform::SetClipboardData(1, block), nullptr);  // not OEM text
    EXPECT_TRUE(platform::CloseClipboard());
    EXPECT_FALSE(platform::CloseClipboard());
    EXPECT_EQ(platform::GlobalFree(block), nullptr);
}

}  // namespace
