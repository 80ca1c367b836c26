// The slots that routines from libraries take: the free rows of the slot table, in order,
// each timed through a harness of its own (UserSlots.S) that calls through a pointer.
#pragma once

#include <cstdint>

#include "bench/CodeLayout.h"
#include "bench/SlotTable.h"
#include "bench/UserSlotList.h"
#include "sysinfo/InstructionSets.h"

namespace quendle {

// The free rows of the slot table (bench/SlotTable.cpp checks the build's count).
constexpr int UserSlotCount = USER_SLOT_COUNT;

// The signature of include/quendle/routine.h.
using UserRoutineProc = void (*)(std::uint16_t* destination, const std::uint8_t* source, std::uint32_t count);

// What the table needs of a routine brought in a library.
struct UserSlotRoutine {
    const char* Label;
    UserRoutineProc Routine;
    std::uint32_t Size;  // 0: not known, shown blank
    InstructionSet Feature;
};

// The slot number (1..16) of the index-th free slot (0-based); 0 where there is none.
int FreeSlotNumber(int index);
// The routine into the index-th free slot of PassSlotTable; its slot number, or 0.
int PlaceUserRoutine(int index, const UserSlotRoutine& routine);
// PassSlotTable as SlotTable has it, every free slot empty again.
void ClearUserSlots();

// Whether a built-in slot needs this set: the only ones a routine may require.
bool SlotTableKnows(InstructionSet set);
// The CpuLevel that the built-in slots of this set demand, so a routine of it is refused
// exactly where they are.
std::uint16_t RequiredLevelOf(InstructionSet set);

}  // namespace quendle

extern "C" {
// Filled by PlaceUserRoutine; read by the harnesses. A table without free rows has none.
extern const void* UserRoutineCells[];
extern std::uint8_t UserRoutinesEmms;
extern quendle::TimedCode UserSlotCode[];
}
