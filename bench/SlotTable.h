// The bench's catalogue of routines under test and the pass that measures them.
#pragma once

#include <array>
#include <cstdint>

#include "bench/CodeLayout.h"
#include "screen/MainScreen.h"
#include "sysinfo/InstructionSets.h"

namespace quendle {

// A slot for each slot row of the main screen.
constexpr int SlotCount = SlotRowCount;
constexpr std::uint32_t RunsPerSlot = 4;
constexpr std::uint32_t ReportRowsAtStart = 6;

// Low 2 bits of an EntryProc's result.
enum SlotStatus : std::uint32_t {
    StatusMeasured = 0,
    StatusEmpty = 1,
    StatusNotAvailable = 2,
    StatusBadBoy = 3,
};

using EntryProc = std::uint32_t (*)(std::uint32_t* cycleCell);

struct BenchSlot {
    const char* Label;
    EntryProc Entry;
    std::uint32_t ProcSize;  // bytes of machine code; 0: no routine
    const TimedCode* Code;   // null: no routine
    // What the entry demands before it runs the routine: the least CpuLevel, and the
    // instruction set among the usable ones.
    std::uint16_t RequiredLevel = 0;
    InstructionSet Feature = InstructionSet::None;
};

using SlotTableType = std::array<BenchSlot, SlotCount>;
// The built-in routines, and the free slots as "Here can be your advertisement".
extern const SlotTableType SlotTable;
// The table a pass measures: SlotTable with the routines of libraries in its free slots
// (bench/UserSlots.h).
extern SlotTableType PassSlotTable;

extern "C" std::uint32_t EmptySlotEntry(std::uint32_t* cycleCell);

// Screen rows the clipboard report copies: ReportRowsAtStart until a pass, then 2 more
// for every slot of its table with a routine. Written by the pass alone.
extern std::uint32_t ReportRowCount;

// What the last pass got from each slot, beside what it wrote on the screen: the answers
// up to the first StatusEmpty, with the count of each StatusMeasured.
struct SlotResults {
    std::uint32_t Answers;  // 0 for an empty slot
    std::array<SlotStatus, RunsPerSlot> Status;
    std::array<std::uint32_t, RunsPerSlot> Count;
};
extern std::array<SlotResults, SlotCount> PassResults;

constexpr int LabelColumn = 4;
constexpr int ProcSizeColumn = 37;
// Eight digits: from ProcSizeColumn up to the divider at column 45.
constexpr std::uint32_t LargestProcSize = 99'999'999;
constexpr int ResultColumnStep = 11;  // the k-th result lands at 36 + 11 k

void RunBenchmarkPass();
// The same pass over another table, for tests.
void RunBenchmarkPassOver(const SlotTableType& table);

}  // namespace quendle
