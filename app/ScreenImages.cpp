#include "app/ScreenImages.h"

#include "bench/Conversion.h"
#include "screen/ImageForms.h"
#include "sysinfo/InstructionSets.h"

namespace quendle {

void ExpandScreen(CellImage& destination, const PackedScreen& source) {
    if (ProcessorHasMmx()) {
        WidenBytesMmx(destination.Cells.data(), source.data(), ScreenGroups);
        // Start-up goes on with x87 code of its own; the timing harness is not there to FINIT.
        EmptyMmxState();
        return;
    }
    // The scalar routine writes only the low byte of each field.
    destination = {};
    WidenBytesScalar(destination.Cells.data(), source.data(), ScreenGroups);
}

}  // namespace quendle
