// Why a name could not be opened for reading, told from what it is now: POSIX keeps no
// error of the call that failed once other calls have run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"

namespace platform {

OpenFault WhyNotOpened(const char* name) {
    struct stat status {};
    if (name == nullptr || ::stat(name, &status) != 0) {
        // A link that leads nowhere, or a folder on the way that may not be searched.
        if (name != nullptr && (errno == ENOENT || errno == ENOTDIR)) return OpenFault::Missing;
        return name != nullptr && errno == EACCES ? OpenFault::NoRight : OpenFault::Other;
    }
    // The process's own rights, as open checks them (ACLs included).
    if (::faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM ? OpenFault::NoRight : OpenFault::Other;
    // CreateFileA opens a named pipe without waiting for a writer and gives it a few
    // seconds to have something to read: one that may be read failed only for that.
    return S_ISFIFO(status.st_mode) ? OpenFault::NothingToRead : OpenFault::Other;
}

}  // namespace platform
