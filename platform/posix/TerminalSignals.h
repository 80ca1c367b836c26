// The terminal on every way a signal takes the process: handed back before a signal's
// default action ends the process or Ctrl+Z stops it, and taken again when it continues.
// The handlers only write bytes and modes prepared here beforehand.
#pragma once

#include <termios.h>

#include <cstddef>

namespace platform::posix {

// Before ncurses installs handlers of its own: the signals the process was started with
// ignored stay ignored (nohup, a background job).
void NoteInheritedSignals();

// The terminal is the program's from now on. shellModes are the modes to hand back (null
// when they could not be read); leave puts the terminal back, enter brings back the
// program's screen after a stop.
void HoldTerminal(const termios* shellModes, const termios& programModes, const char* leave,
                  std::size_t leaveLength, const char* enter, std::size_t enterLength);

// Installs the handlers: restore and end for every signal that ends the process, restore
// and stop for SIGTSTP, take back for SIGCONT; SIGXFSZ is ignored, so that a write over
// the file size limit fails as an error.
void InstallTerminalSignals();

// At exit, once the terminal has been handed back by other means.
void ReleaseTerminal();

// The modes to hand back at exit; a stop takes them anew, as the shell may have changed
// them meanwhile. False when there are none.
bool ShellModes(termios* modes);

// True once after the process continued from a stop: the terminal shows whatever the
// shell left, so everything is drawn anew.
bool TakeContinued();

// Becomes readable when a signal needs the attention of a wait for keys (a continue, a
// resize); -1 when there is none. DrainWakes empties it.
int WakeDescriptor();
void DrainWakes();

// Writes all bytes, going on after interruptions; async-signal-safe.
void WriteAllBytes(int fd, const char* bytes, std::size_t count);

}  // namespace platform::posix
