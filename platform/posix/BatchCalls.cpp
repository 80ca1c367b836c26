// The calls of batch mode on Linux: the console is the virtual one already, so the pass
// only needs the terminal front end not to start.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Platform.h"
#include "platform/virtual/Cp437.h"

namespace platform {

// A closed pipe ends the process quietly, as it does with every other option and most
// tools, also where the caller left SIGPIPE ignored.
void StartMemoryConsole() { std::signal(SIGPIPE, SIG_DFL); }

// The bytes as they are: a terminal here takes UTF-8, and a line ends in "\n".
OutputResult WriteStandardOutput(const char* text, std::size_t length, char* reason, std::size_t size) {
    errno = 0;
    const std::size_t written = std::fwrite(text, 1, length, stdout);
    if (written == length && std::fflush(stdout) == 0 && !std::ferror(stdout)) return OutputResult::Written;
    const int error = errno;
    if (error == EPIPE) return OutputResult::ReaderGone;
    if (reason != nullptr && size > 0)
        std::snprintf(reason, size, "%s", error != 0 ? std::strerror(error) : "write error");
    return OutputResult::Failed;
}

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
