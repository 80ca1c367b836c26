// The View and Save commands.
#pragma once

namespace quendle {

void ViewCommand();
void SaveCommand();

}  // namespace quendle
