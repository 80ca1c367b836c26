// The slot table as the end-to-end script takes its expectations from it, one line a
// slot: "number|label|instruction set|required level", the last two empty for a free slot.
#include <cstdio>

#include "bench/SlotTable.h"

int main() {
    using namespace quendle;
    for (int s = 1; s <= SlotCount; ++s) {
        const BenchSlot& slot = SlotTable[static_cast<std::size_t>(s - 1)];
        if (slot.Code == nullptr)
            std::printf("%d|%s||\n", s, slot.Label);
        else
            std::printf("%d|%s|%s|%u\n", s, slot.Label, InstructionSetName(slot.Feature), unsigned{slot.RequiredLevel});
    }
    return 0;
}
