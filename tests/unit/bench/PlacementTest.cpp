// Where the timed code lies in the build that runs: a loop that straddles two 64-byte
// lines costs about twice as much per iteration, so no build may move one across.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench/Conversion.h"
#include "bench/SlotCodes.h"
#include "bench/SlotTable.h"
#include "bench/TimedEntries.h"
#include "screen/MainScreen.h"

namespace {

using namespace quendle;

constexpr std::uintptr_t Line = 64;

std::uintptr_t Address(const void* code) { return reinterpret_cast<std::uintptr_t>(code); }

// start..end is a loop's first byte up to just past its last.
void ExpectLoopInOneLine(std::uintptr_t start, std::uintptr_t end, const std::string& what) {
    EXPECT_LT(start, end) << what;
    EXPECT_EQ(start / Line, (end - 1) / Line) << what << ": bytes " << start % Line << ".." << (end - 1) % Line
                                              << " of its line, " << end - start << " bytes long";
}

void ExpectBatchPlacement(const void* code, const RoutineLayout& layout, const std::string& what) {
    const std::uintptr_t start = Address(code);
    EXPECT_EQ((start + layout.Loop) % Line, 0u) << what << " loop";
    ExpectLoopInOneLine(start + layout.Loop, start + layout.LoopEnd, what + " loop");
}

TEST(Placement, EveryTimedSlotsCodeKeepsItsLoopsInOneLine) {
    int timedSlots = 0;
    for (const BenchSlot& slot : SlotTable) {
        if (slot.Code == nullptr) continue;
        ++timedSlots;
        const TimedCode& code = *slot.Code;
        const std::string name = slot.Label;

        const std::uintptr_t routine = Address(code.Routine);
        EXPECT_EQ(routine % Line, 0u) << name << " routine starts a line";
        ExpectLoopInOneLine(routine + code.Layout->Loop, routine + code.Layout->LoopEnd, name + " routine loop");
        EXPECT_LE(code.Layout->LoopEnd, code.Layout->Size) << name;
        // The table's size is the routine's own machine code, no padding: it ends with RET.
        EXPECT_EQ(slot.ProcSize, code.Layout->Size) << name;
        EXPECT_EQ(static_cast<const std::uint8_t*>(code.Routine)[code.Layout->Size - 1], 0xC3) << name;

        const std::uintptr_t windows = Address(reinterpret_cast<const void*>(code.Windows));
        const TimedWindowsLayout& w = *code.WindowsLayout;
        EXPECT_EQ((windows + w.OverheadLoop) % Line, 0u) << name << " overhead loop";
        EXPECT_EQ((windows + w.MeasuredLoop) % Line, 0u) << name << " measured loop";
        ExpectLoopInOneLine(windows + w.OverheadLoop, windows + w.OverheadLoopEnd, name + " overhead loop");
        ExpectLoopInOneLine(windows + w.MeasuredLoop, windows + w.MeasuredLoopEnd, name + " measured loop");

        ExpectBatchPlacement(reinterpret_cast<const void*>(code.Batch), *code.BatchLayout, name + " batch");
    }
    EXPECT_EQ(timedSlots, static_cast<int>(std::size(RoutineFileCodes))) << "a row for every routine file";
    ExpectBatchPlacement(reinterpret_cast<const void*>(&EmptyBatch), EmptyBatchLayout, "empty batch");
}

TEST(Placement, ConversionTargetStartsALine) { EXPECT_EQ(Address(ConversionTarget) % Line, 0u); }

// The source of the timed conversions: aligned loads need it, the others read it alike in
// every build.
TEST(Placement, TheMainScreenBodyStartsALine) {
    EXPECT_EQ(Address(MainScreen.Body.data()) % Line, 0u);
    EXPECT_EQ(Address(&MainScreen) + sizeof(ScreenHeader), Address(MainScreen.Body.data()));
}

}  // namespace
