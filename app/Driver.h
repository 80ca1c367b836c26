#pragma once

namespace quendle {

// The whole life of the program, start-up to shutdown; returns the exit code (always 0).
// The state starts afresh on every call, so tests can run the program more than once.
int RunProgram();

// Its stages, which batch mode shares: the start-up, from a fresh state up to the header
// lines on the screen; one pass and the capture of the results screen.
void StartUp();
void RunPassAndCapture();

}  // namespace quendle
