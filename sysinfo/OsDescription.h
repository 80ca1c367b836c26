#pragma once

#include <cstdint>

namespace quendle {

// Writes the OS line into line (256 bytes); 0 for a description, 1 for the message that
// the system is not supported.
std::uint32_t DescribeOs(char* line);

}  // namespace quendle
