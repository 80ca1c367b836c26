#pragma once

namespace quendle {

// Reads keys until Esc, a confirmed Exit or Run; sets the matching request flag.
void CommandLoop();
void ConfirmExit();

}  // namespace quendle
