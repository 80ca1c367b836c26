#include "ui/CommandLoop.h"

namespace quendle {

void CommandLoop() {}
void ConfirmExit() {}

}  // namespace quendle
