#include "sysinfo/CpuIdentification.h"

namespace quendle {

std::uint32_t DescribeCpu(char* line) {
    line[0] = '\0';
    return 0;
}

char* CollapseSpaces(char* text) { return text; }

}  // namespace quendle
