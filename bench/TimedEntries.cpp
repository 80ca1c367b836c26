#include "bench/TimedEntries.h"

#include "bench/Conversion.h"

namespace quendle {

namespace {

constexpr std::uint32_t MmxFlag = 1u << 23;
constexpr std::uint32_t Sse2Flag = 1u << 26;

std::uint32_t FeatureFlags = 0;
bool FeatureFlagsRead = false;

std::uint32_t CachedFeatureFlags() {
    if (!FeatureFlagsRead) {
        FeatureFlags = ReadFeatureFlags();
        FeatureFlagsRead = true;
    }
    return FeatureFlags;
}

}  // namespace

bool ProcessorHasMmx() { return (CachedFeatureFlags() & MmxFlag) != 0; }
bool ProcessorHasSse2() { return (CachedFeatureFlags() & Sse2Flag) != 0; }
void EmptyMmxState() { ClearMmxState(); }

}  // namespace quendle

extern "C" std::uint32_t MmxSlotEntry(std::uint32_t* cycleCell) {
    return quendle::TimeRoutine<quendle::MmxRequiredLevel, quendle::ProcessorHasMmx, MmxTimedWindows>(
        cycleCell);
}

extern "C" std::uint32_t Sse2SlotEntry(std::uint32_t* cycleCell) {
    return quendle::TimeRoutine<quendle::Sse2RequiredLevel, quendle::ProcessorHasSse2, Sse2TimedWindows>(
        cycleCell);
}
