// The pieces of the Linux clipboard: the text conversion, the routes to the desktop's or
// the terminal's clipboard, and the run of a clipboard program. Clipboard.cpp puts them
// behind OpenClipboard ... SetClipboardData.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace platform::posix {

// The clipboard report (CP437 text up to its zero or `length` bytes) as a terminal's
// clipboard takes it: UTF-8 with the screen's glyphs, CR LF and a lone CR as '\n', a tab
// kept.
std::string ClipboardTextToUtf8(const char* text, std::size_t length);

std::string Base64(const char* data, std::size_t length);

// The terminal's clipboard escape that sets the clipboard to the text.
std::string Osc52Sequence(const std::string& utf8);

enum class ClipboardRoute { WlCopy, Xclip, Xsel, Osc52 };

struct ClipboardRoutes {
    std::array<ClipboardRoute, 4> Route;
    int Count;
};

// The routes to try, in order, for the values of WAYLAND_DISPLAY and DISPLAY (null or
// empty: not set) and whether a terminal is there for the escape.
ClipboardRoutes ChooseClipboardRoutes(const char* waylandDisplay, const char* display,
                                      bool terminal);

// The program and its fixed arguments for a route (null for the escape).
const char* const* ClipboardCommand(ClipboardRoute route);

// True when `program` is an executable file in one of the folders of `path`.
bool FindInPath(const char* program, const char* path);

enum class HelperResult { Done, NotFound, Failed };

// Runs the command without a shell, the text on its standard input, its output to
// /dev/null, and waits for it: Done when it exits with status 0.
HelperResult RunClipboardHelper(const char* const* command, const std::string& text);

}  // namespace platform::posix
