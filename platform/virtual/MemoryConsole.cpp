#include "platform/virtual/MemoryConsole.h"

namespace platform::memory {

namespace {

// Handles of their own, so that no real handle is ever taken for the memory console.
int InputTag = 0, OutputTag = 0;

bool Started = false;

VirtualConsole& Console() {
    static VirtualConsole console;
    return console;
}

}  // namespace

void Start() { Started = true; }
bool Active() { return Started; }

const VirtualConsoleCalls& Calls() {
    static const VirtualConsoleCalls calls{Console, &InputTag, &OutputTag};
    return calls;
}

bool ReadConsoleInputA(HANDLE, INPUT_RECORD*, std::uint32_t, std::uint32_t* read) {
    if (read) *read = 0;
    return false;
}

}  // namespace platform::memory
