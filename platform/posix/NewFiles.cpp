#include "platform/posix/NewFiles.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace platform::posix {

namespace {

char NewFileName[4096];
// Set only once the name is whole, so that a handler never reads half of one.
volatile std::sig_atomic_t NewFileHeld = 0;

}  // namespace

void NoteNewFile(const char* name) {
    NewFileHeld = 0;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof NewFileName) return;
    std::memcpy(NewFileName, name, length + 1);
    NewFileHeld = 1;
}

void ForgetNewFile(const char* name) {
    if (NewFileHeld != 0 && name != nullptr && std::strcmp(name, NewFileName) == 0) NewFileHeld = 0;
}

void RemoveNewFile() {
    if (NewFileHeld == 0) return;
    NewFileHeld = 0;
    ::unlink(NewFileName);
}

}  // namespace platform::posix
