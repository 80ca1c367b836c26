// The rows of the slot table: what each binds, and the free places among them. The rules
// hold for every row, so a new one is checked as it is written.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "bench/Conversion.h"
#include "bench/SlotCodes.h"
#include "bench/SlotTable.h"
#include "bench/UserSlots.h"

namespace {

using namespace quendle;

// The two slots every build has, in their places.
TEST(SlotTable, SlotOneIsMorvikMmxAndSlotTwoDellanSse2) {
    struct Row {
        const char* Label;
        const TimedCode& Code;
        InstructionSet Feature;
        std::uint16_t RequiredLevel;
    };
    const Row rows[] = {
        {"Morvik / MMX", MmxSlotCode, InstructionSet::Mmx, 1},
        {"Dellan / SSE2", Sse2SlotCode, InstructionSet::Sse2, 3},
    };
    for (std::size_t s = 0; s < std::size(rows); ++s) {
        const BenchSlot& slot = SlotTable[s];
        SCOPED_TRACE(rows[s].Label);
        EXPECT_STREQ(slot.Label, rows[s].Label);
        EXPECT_EQ(slot.Code, &rows[s].Code);
        EXPECT_EQ(slot.Feature, rows[s].Feature);
        EXPECT_EQ(slot.RequiredLevel, rows[s].RequiredLevel);
    }
}

// Where a routine's own extension stands in the CpuLevel count; the AVX sets come only on
// processors with all seven; the scalar routine needs the harness's CPUID and RDTSC.
std::uint16_t LevelFor(InstructionSet set) {
    switch (set) {
    case InstructionSet::None: return 1;
    case InstructionSet::Mmx: return 1;
    case InstructionSet::Sse2: return 3;
    case InstructionSet::Sse41: return 6;
    case InstructionSet::Avx2: return 7;
    case InstructionSet::Avx512Bw: return 7;
    }
    return 0;
}

TEST(SlotTable, EveryRoutinesRowBindsItsCodeSizeLevelAndAnEntryOfItsOwn) {
    std::set<EntryProc> entries;
    std::set<std::string> labels;
    int routines = 0;
    for (const BenchSlot& slot : SlotTable) {
        if (slot.Code == nullptr) continue;
        ++routines;
        SCOPED_TRACE(slot.Label);
        EXPECT_GT(std::strlen(slot.Label), 0u);
        EXPECT_LE(std::strlen(slot.Label), 30u) << "room between the slot number and the divider";
        EXPECT_STRNE(slot.Label, "Here can be your advertisement") << "a free slot's label";
        EXPECT_EQ(slot.ProcSize, slot.Code->Layout->Size);
        EXPECT_GT(slot.ProcSize, 0u);
        EXPECT_EQ(slot.RequiredLevel, LevelFor(slot.Feature));
        EXPECT_NE(slot.Entry, EmptySlotEntry);
        entries.insert(slot.Entry);
        labels.insert(slot.Label);
    }
    EXPECT_EQ(routines, SlotCount - UserSlotCount);
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(routines)) << "each row has an entry of its own";
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(routines)) << "--compare tells the slots by their labels";
}

// Each bench/Widen<Name>.S the build found is in the table, once.
TEST(SlotTable, EveryRoutineFileHasOneRow) {
    for (const TimedCode* code : RoutineFileCodes) {
        int rows = 0;
        for (const BenchSlot& slot : SlotTable) rows += slot.Code == code;
        EXPECT_EQ(rows, 1) << "the routine at " << code->Routine;
    }
    EXPECT_EQ(std::size(RoutineFileCodes), static_cast<std::size_t>(SlotCount - UserSlotCount));
}

TEST(SlotTable, TheFreeSlotsAreEmptyAndAreTheUserSlots) {
    int free = 0;
    for (int s = 1; s <= SlotCount; ++s) {
        const BenchSlot& slot = SlotTable[static_cast<std::size_t>(s - 1)];
        if (slot.Code != nullptr) continue;
        SCOPED_TRACE(s);
        EXPECT_STREQ(slot.Label, "Here can be your advertisement");
        EXPECT_EQ(slot.Entry, EmptySlotEntry);
        EXPECT_EQ(slot.ProcSize, 0u);
        EXPECT_EQ(FreeSlotNumber(free), s) << "the free slots are taken in table order";
        ++free;
    }
    EXPECT_EQ(free, UserSlotCount);
    EXPECT_EQ(FreeSlotNumber(free), 0) << "no free slot past the last";
}

}  // namespace
