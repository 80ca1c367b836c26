#include "sysinfo/OsDescription.h"

namespace quendle {

std::uint32_t DescribeOs(char* line) {
    line[0] = '\0';
    return 0;
}

}  // namespace quendle
