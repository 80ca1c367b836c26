// The file a save makes beside its target (CreateFileA with CREATE_NEW), from its making
// until it is moved, replaced or deleted: a signal that ends the process removes it, so an
// interrupted save leaves nothing behind.
#pragma once

namespace platform::posix {

void NoteNewFile(const char* name);
// The name is no longer the new file's: it was moved, replaced or deleted.
void ForgetNewFile(const char* name);
// Removes the new file where there is one; safe in a signal handler.
void RemoveNewFile();

}  // namespace platform::posix
