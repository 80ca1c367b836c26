// The calls of batch mode on Linux: the console is the virtual one already, so the pass
// only needs the terminal front end not to start.
#include <csignal>
#include <ctime>

#include "platform/Platform.h"
#include "platform/virtual/Cp437.h"

namespace platform {

// A closed pipe ends the process quietly, as it does with every other option and most
// tools, also where the caller left SIGPIPE ignored.
void StartMemoryConsole() { std::signal(SIGPIPE, SIG_DFL); }

bool QueryPerformanceCounter(std::int64_t* count) {
    timespec now{};
    if (count == nullptr || ::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    *count = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    if (frequency == nullptr) return false;
    *frequency = 1000000000;
    return true;
}

// The console's code page here is 437.
std::uint32_t OemTextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size) {
    return Cp437TextToUtf8(text, length, out, size);
}

}  // namespace platform
