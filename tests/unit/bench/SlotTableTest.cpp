// The rows of the slot table: what each binds, and the free places after them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "bench/Conversion.h"
#include "bench/SlotCodes.h"
#include "bench/SlotTable.h"

namespace {

using namespace quendle;

struct Row {
    const char* Label;
    const TimedCode& Code;
    InstructionSet Feature;
    std::uint16_t RequiredLevel;
};

const Row TimedRows[] = {
    {"Morvik / MMX", MmxSlotCode, InstructionSet::Mmx, 1},
    {"Dellan / SSE2", Sse2SlotCode, InstructionSet::Sse2, 3},
    {"Quendle / SSE2 unpack", Sse2UnpackSlotCode, InstructionSet::Sse2, 3},
    {"Quendle / SSE4.1", Sse41SlotCode, InstructionSet::Sse41, 6},
    {"Quendle / AVX2", Avx2SlotCode, InstructionSet::Avx2, 7},
    {"Quendle / AVX-512BW", Avx512BwSlotCode, InstructionSet::Avx512Bw, 7},
    {"Quendle / x86 scalar", X86SlotCode, InstructionSet::None, 1},
};
constexpr int TimedSlots = sizeof TimedRows / sizeof TimedRows[0];

TEST(SlotTable, SlotsOneToSevenBindLabelCodeFeatureLevelAndSize) {
    std::set<EntryProc> entries;
    for (int s = 0; s < TimedSlots; ++s) {
        const Row& row = TimedRows[s];
        const BenchSlot& slot = SlotTable[static_cast<std::size_t>(s)];
        SCOPED_TRACE(row.Label);
        EXPECT_STREQ(slot.Label, row.Label);
        EXPECT_LE(std::strlen(slot.Label), 30u) << "room between the slot number and the divider";
        EXPECT_EQ(slot.Code, &row.Code);
        EXPECT_EQ(slot.Feature, row.Feature);
        EXPECT_EQ(slot.RequiredLevel, row.RequiredLevel);
        EXPECT_EQ(slot.ProcSize, row.Code.Layout->Size);
        EXPECT_GT(slot.ProcSize, 0u);
        EXPECT_NE(slot.Entry, EmptySlotEntry);
        entries.insert(slot.Entry);
    }
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(TimedSlots)) << "each row has an entry of its own";
}

TEST(SlotTable, SlotsEightToSixteenStayFree) {
    for (int s = TimedSlots; s < SlotCount; ++s) {
        const BenchSlot& slot = SlotTable[static_cast<std::size_t>(s)];
        SCOPED_TRACE(s + 1);
        EXPECT_STREQ(slot.Label, "Here can be your advertisement");
        EXPECT_EQ(slot.Entry, EmptySlotEntry);
        EXPECT_EQ(slot.ProcSize, 0u);
        EXPECT_EQ(slot.Code, nullptr);
    }
}

}  // namespace
