#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quendle {

inline constexpr std::size_t OsLineSize = 256;
// The OS line of the header, as the driver shows it.
extern std::array<char, OsLineSize> OsLine;
// The driver appends CR LF and the zero behind the text.
inline constexpr std::size_t OsTextLimit = OsLineSize - 3;
// A host that is not Windows gets a line that stays inside the frame, columns 7 to 88;
// a name too long for it ends in HostCutMark.
inline constexpr std::size_t HostLineLimit = 82;
inline constexpr char HostCutMark[] = "...";

// Writes the OS line into line (256 bytes); 0 for a description, 1 for the message that
// the system is not supported.
std::uint32_t DescribeOs(char* line);

// The value of key in os-release text (shell-style assignments; the last one counts), with
// its quotes and backslash escapes resolved, into value (size bytes, always terminated).
// False when the key is not assigned.
bool FindOsReleaseValue(const char* text, std::size_t length, const char* key, char* value,
                        std::size_t size);

}  // namespace quendle
