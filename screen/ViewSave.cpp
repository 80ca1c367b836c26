#include "screen/ViewSave.h"

namespace quendle {

void ViewCommand() {}
void SaveCommand() {}

}  // namespace quendle
