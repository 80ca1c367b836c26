// Routines that users bring in shared libraries or DLLs (--routine PATH:SYMBOL): loaded and
// checked before anything runs, called once in a separate process, then timed in the free
// slots of the table in the order given.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/CommandLine.h"
#include "bench/UserSlots.h"
#include "platform/Types.h"
#include "sysinfo/InstructionSets.h"

namespace quendle {

// The Algorithm notes column, as "Here can be your advertisement" fills it.
constexpr std::size_t RoutineLabelWidth = 30;
// Longest name of an instruction set, with room to tell a longer one.
constexpr std::size_t RequiresBytes = 16;
// A routine that has not returned by then hangs.
constexpr std::uint32_t ProbeTimeoutMs = 5000;

struct LoadedRoutine {
    std::array<char, 1024> File;    // as the command line gave it
    std::array<char, 256> Symbol;
    std::array<char, RoutineLabelWidth + 1> Label;  // printable ASCII
    platform::HMODULE Module;
    UserRoutineProc Routine;
    std::uint32_t Size;  // 0: unknown
    InstructionSet Feature;
    int Slot;            // the slot number it took; 0 while it has none
};

extern std::array<LoadedRoutine, UserSlotCount> LoadedRoutines;
extern int LoadedRoutineCount;

// PATH:SYMBOL split at the last ':', as a Windows path holds one of its own; false where
// either part is empty or too long.
bool SplitRoutineArgument(const char* argument, LoadedRoutine& routine);

// One routine loaded, its symbols read and checked; none of its code runs but the
// library's start-up code. Empty, or the reason it is refused (a line for standard error).
std::string LoadRoutine(const char* argument, LoadedRoutine& routine);

// The library loaded first in a separate process, so that start-up code that crashes,
// hangs or ends the process is refused here: empty, or the reason.
std::string LookAtLibraryFirst(const char* argument);

// Every --routine of the command line, in order: 0, or 2 after the refusal on standard
// error.
int LoadRoutines(const CommandLine& line);

// The free slots emptied, then each loaded routine called once in a child process: those
// that return take the next free slots, in order; a routine whose instruction set this
// machine lacks takes its slot untried (N/A). The call is guarded (bench/RoutineGuard.h):
// one that breaks the calling convention, writes past its buffer or takes too long is
// kept out too. Each kept out is told through tell: the routine's name, and what it did.
void AdmitRoutines(void (*tell)(const char* routine, const char* what));
void TellOnStandardError(const char* routine, const char* what);
void TellInMessageBox(const char* routine, const char* what);

// The routine in the slot of this number (1..16); null where a built-in one or none is.
const LoadedRoutine* RoutineInSlot(int number);

// The processes a probe starts on Windows. --probe-routine PATH:SYMBOL: the routine
// called under the guard, the findings sent to the parent; 0 where it returned, 3 where
// it could not be loaded. --probe-library PATH:SYMBOL: the library loaded and checked,
// one byte sent once that is done; 0.
int RunRoutineProbe(const char* argument);
int RunLibraryProbe(const char* argument);

}  // namespace quendle
