// The command loop: single keys, matched by virtual-key code, between benchmark passes.
#pragma once

namespace quendle {

// Reads keys until Esc, a confirmed Exit or Run; sets the matching request flag.
void CommandLoop();
// Asks whether to leave; ExitRequested := 1 on Yes.
void ConfirmExit();

}  // namespace quendle
