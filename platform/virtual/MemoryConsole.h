// The console calls over an in-memory console of the process's own, for a platform that
// runs the pass without a real console (batch mode on Windows): the same records and
// the same rules for failure as the real calls, on handles of its own.
#pragma once

#include "platform/Types.h"
#include "platform/virtual/ConsoleCalls.h"

namespace platform::memory {

// From now on the calls below are the process's console; nothing of a real one is used.
void Start();
bool Active();

// The console calls on it. Standard output is the console too: text goes to the screen
// at the cursor.
const VirtualConsoleCalls& Calls();
// There is nobody to type: input has ended.
bool ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, std::uint32_t length, std::uint32_t* read);

}  // namespace platform::memory
