#include "platform/FileFilter.h"

#include <cstring>

namespace platform {

std::string_view FilterDefaultExtension(const char* filter) {
    if (filter == nullptr || *filter == '\0') return {};
    const std::string_view patterns = filter + std::strlen(filter) + 1;
    if (patterns.size() < 3 || patterns.substr(0, 2) != "*.") return {};
    const std::string_view extension = patterns.substr(2);
    // One plain extension: no wildcard, no second pattern, no path, no second dot.
    if (extension.find_first_of("*?[;/ .") != std::string_view::npos) return {};
    return extension;
}

}  // namespace platform
