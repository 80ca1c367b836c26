#pragma once

namespace quendle {

// The whole life of the program, start-up to shutdown; returns the exit code (always 0).
// The state starts afresh on every call, so tests can run the program more than once.
int RunProgram();

}  // namespace quendle
