/*
 * Answers whether the processor reports MMX and SSE2, and holds the expected result of a
 * conversion. Both are worked out on first use and then kept. The extern "C" part gives each of
 * the two slots its timing entry and the record of its code.
 */
#include "bench/TimedEntries.h"

#include "bench/Conversion.h"
#include "screen/MainScreen.h"

namespace quendle {

namespace {

// CPUID leaf 1 reports MMX in EDX bit 23 and SSE2 in bit 26.
constexpr std::uint32_t MmxFlag = 1u << 23;
constexpr std::uint32_t Sse2Flag = 1u << 26;

std::uint32_t FeatureFlags = 0;
// Kept apart from the flags, since zero could be a real reading.
bool FeatureFlagsRead = false;

std::uint32_t CachedFeatureFlags() {
    if (!FeatureFlagsRead) {
        FeatureFlags = ReadFeatureFlags();
        FeatureFlagsRead = true;
    }
    return FeatureFlags;
}

// Each byte is followed by a zero: body byte 3 goes to element 6, and element 7 is 0.
WidenedScreen MakeReferenceWidening() {
    WidenedScreen words{};
    for (std::size_t i = 0; i < MainScreen.Body.size(); ++i) {
        words[2 * i] = MainScreen.Body[i];
        words[2 * i + 1] = 0;
    }
    return words;
}

}  // namespace

bool ProcessorHasMmx() { return (CachedFeatureFlags() & MmxFlag) != 0; }
bool ProcessorHasSse2() { return (CachedFeatureFlags() & Sse2Flag) != 0; }
void EmptyMmxState() { ClearMmxState(); }

const WidenedScreen& ReferenceWidening() {
    static const WidenedScreen words = MakeReferenceWidening();
    return words;
}

}  // namespace quendle

extern "C" {

std::uint32_t MmxSlotEntry(std::uint32_t* cycleCell) {
    return quendle::TimeRoutine<quendle::MmxRequiredLevel, quendle::ProcessorHasMmx, MmxTimedWindows>(cycleCell);
}

std::uint32_t Sse2SlotEntry(std::uint32_t* cycleCell) {
    return quendle::TimeRoutine<quendle::Sse2RequiredLevel, quendle::ProcessorHasSse2, Sse2TimedWindows>(cycleCell);
}

// The same order as the record TIMED_SLOT emits: routine, windows, batch, each followed by its
// layout.
const quendle::TimedCode MmxSlotCode{reinterpret_cast<const void*>(&WidenBytesMmx), &WidenBytesMmxLayout,
                                     reinterpret_cast<const void*>(&MmxTimedWindows), &MmxTimedWindowsLayout,
                                     MmxBatch, &MmxBatchLayout};
const quendle::TimedCode Sse2SlotCode{reinterpret_cast<const void*>(&WidenBytesSse2), &WidenBytesSse2Layout,
                                      reinterpret_cast<const void*>(&Sse2TimedWindows), &Sse2TimedWindowsLayout,
                                      Sse2Batch, &Sse2BatchLayout};

}  // extern "C"
