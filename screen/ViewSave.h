// The View and Save commands: POP screen files that the user names in a file dialog.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace quendle {

// Paths of up to 259 characters and their zero.
constexpr std::uint32_t FileNameBytes = 260;

// Each empties its own name buffer, runs its dialog and returns that buffer, whatever the
// dialog answered: an empty name means that no file was chosen.
char* AskOpenFileName(platform::HWND owner, void* instance, const char* title, const char* filter);
char* AskSaveFileName(platform::HWND owner, void* instance, const char* title, const char* filter);

// V: a chosen file full-screen with a banner until the next key, then the results again.
void ViewCommand();
// S: the console as it is now into a file that the user names.
void SaveCommand();

}  // namespace quendle
