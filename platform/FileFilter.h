// The filter of a file dialog, "description\0patterns\0...\0\0", as every layer reads it.
#pragma once

#include <string_view>

namespace platform {

// The extension a save dialog gives a name typed without one: "ext" where the filter's
// first pattern list is one "*.ext", else empty. The text lies inside the filter.
std::string_view FilterDefaultExtension(const char* filter);

}  // namespace platform
