// Text from other people's files, made safe to show on a terminal and measured as it
// shows there: a run's labels, OS and CPU lines and file names reach --compare's table
// from any machine, and an escape sequence in one must not reach the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quendle {

// UTF-8 text as it may be shown: C0 controls and DEL in caret notation (a line break
// shows as ^J, ESC as ^[), C1 controls, line and paragraph separators, direction
// overrides and bytes that are no UTF-8 as U+FFFD.
std::string Printable(std::string_view text);

// Bytes as UTF-8 without loss: valid UTF-8 as it is, every other byte as \xHH. For file
// names, which are bytes on Linux and in the ANSI code page on Windows.
std::string EscapedBytes(std::string_view bytes);

// The columns printable text takes: East Asian wide and full-width characters two,
// combining marks and zero-width characters none, all others one.
std::size_t DisplayWidth(std::string_view printable);

// Printable text cut to at most width columns, ending "..." where it was cut.
std::string ClipToWidth(std::string_view printable, std::size_t width);
// Printable text clipped to width columns and filled with blanks after it, or before it.
std::string PadRight(std::string_view printable, std::size_t width);
std::string PadLeft(std::string_view printable, std::size_t width);

// Printable text in at most lines lines of at most width columns each, broken at blanks
// where it can and inside a word where it must; what the last line cannot hold is cut
// with "...". No lines for text of blanks only.
std::vector<std::string> WrapToWidth(std::string_view printable, std::size_t width, std::size_t lines);

}  // namespace quendle
