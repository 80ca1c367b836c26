#pragma once

#include <cstdint>

namespace quendle {

// Writes the CPU line into line (260 bytes). Result: CpuLevel in the low 16 bits, the
// formatted length in the high 16 bits; 0 without CPUID.
std::uint32_t DescribeCpu(char* line);
// One space between words, none at either end; in place.
char* CollapseSpaces(char* text);

}  // namespace quendle
