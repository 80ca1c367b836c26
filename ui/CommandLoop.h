// The command loop: single keys, matched by virtual-key code, between benchmark passes.
#pragma once

#include <cstdint>

namespace quendle {

// What the command loop asks of the driver: to end, or to measure again.
extern std::uint32_t ExitRequested;
extern std::uint32_t RerunRequested;

// Reads keys until Esc, a confirmed Exit or Run; sets the matching request flag.
void CommandLoop();
// Asks whether to leave; ExitRequested := 1 on Yes.
void ConfirmExit();

}  // namespace quendle
