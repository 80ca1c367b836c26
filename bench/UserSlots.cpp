/*
 * Puts routines supplied at run time into slot table rows that have no code of their own.
 * SlotTable stays unchanged and tells which rows are free; PassSlotTable is the copy that placing
 * alters and clearing restores. A placed row's entry finds its needs by index and hands them to
 * TimeCode.
 */
#include "bench/UserSlots.h"

#include <array>
#include <utility>

#include "bench/TimedEntries.h"

namespace quendle {

namespace {

// What each user slot's entry demands, set with its routine.
struct SlotNeeds {
    std::uint16_t Level;
    InstructionSet Feature;
};
std::array<SlotNeeds, UserSlotCount> Needs{};
// The routine's own length, for its layout record: the harness has no loop of it to know.
std::array<RoutineLayout, UserSlotCount> Layouts{};

// An entry receives only the cycle cell, so the template fixes the index; needs are read at each
// call, so a later placement takes effect.
template <int Index>
std::uint32_t TimeUserRoutine(std::uint32_t* cycleCell) {
    const SlotNeeds& needs = Needs[Index];
    return TimeCode(UserSlotCode[Index], needs.Level, needs.Feature, cycleCell);
}

template <int... Index>
constexpr std::array<EntryProc, UserSlotCount> EntriesOf(std::integer_sequence<int, Index...>) {
    return {TimeUserRoutine<Index>...};
}
constexpr std::array<EntryProc, UserSlotCount> UserEntries = EntriesOf(std::make_integer_sequence<int, UserSlotCount>{});

}  // namespace

// Counts only rows without code: if those are rows 2 and 5, index 1 gives 5. No match, as for a
// negative index, gives 0.
int FreeSlotNumber(int index) {
    int free = 0;
    for (int s = 0; s < SlotCount; ++s)
        if (SlotTable[static_cast<std::size_t>(s)].Code == nullptr && free++ == index) return s + 1;
    return 0;
}

int PlaceUserRoutine(int index, const UserSlotRoutine& routine) {
    const int number = FreeSlotNumber(index);
    if (number == 0 || index < 0 || index >= UserSlotCount) return 0;
    const auto i = static_cast<std::size_t>(index);
    Needs[i] = {RequiredLevelOf(routine.Feature), routine.Feature};
    Layouts[i] = {0, 0, routine.Size};
    UserRoutineCells[i] = reinterpret_cast<const void*>(routine.Routine);
    UserSlotCode[i].Routine = UserRoutineCells[i];
    UserSlotCode[i].Layout = &Layouts[i];
    // Follows what the processor can use, not what this routine declares.
    UserRoutinesEmms = Has(UsableInstructionSets, InstructionSet::Mmx) ? 1 : 0;
    PassSlotTable[static_cast<std::size_t>(number - 1)] = {
        routine.Label, UserEntries[i], routine.Size, &UserSlotCode[i], Needs[i].Level, routine.Feature};
    return number;
}

void ClearUserSlots() {
    PassSlotTable = SlotTable;
    for (int i = 0; i < UserSlotCount; ++i) {
        UserRoutineCells[i] = nullptr;
        UserSlotCode[i].Routine = nullptr;
        UserSlotCode[i].Layout = nullptr;
    }
}

bool SlotTableKnows(InstructionSet set) {
    for (const BenchSlot& slot : SlotTable)
        if (slot.Code != nullptr && slot.Feature == set) return true;
    return false;
}

// The first row with code for the set decides; without one, 0 sets no minimum level and TimeCode's
// instruction set check remains.
std::uint16_t RequiredLevelOf(InstructionSet set) {
    for (const BenchSlot& slot : SlotTable)
        if (slot.Code != nullptr && slot.Feature == set) return slot.RequiredLevel;
    return 0;
}

}  // namespace quendle
