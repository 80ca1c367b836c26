// Files over POSIX descriptors. A name is only ever a path: nothing is looked up or
// expanded. WriteFile to the standard output handle writes on the console, so that texts
// sent there land on the screen at the cursor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/Handles.h"
#include "platform/posix/Terminal.h"

namespace platform {

namespace {
constexpr int MaxDescriptors = 4096;
// Only descriptors this layer opened are read, written or closed through a handle.
std::bitset<MaxDescriptors> OpenDescriptors;

int DescriptorOf(HANDLE handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value < posix::FileHandleBase || value - posix::FileHandleBase >= MaxDescriptors) return -1;
    const int fd = static_cast<int>(value - posix::FileHandleBase);
    return OpenDescriptors.test(static_cast<std::size_t>(fd)) ? fd : -1;
}

int OpenFlags(std::uint32_t access, std::uint32_t creation) {
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (creation) {
    case OPEN_EXISTING: break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    default: return -1;
    }
    // Truncating needs write access, as it does on Windows.
    if ((flags & O_TRUNC) && !write) return -1;
    return flags;
}

bool SyncFolderOf(const char* name) {
    char folder[4096];
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
    } else {
        const std::size_t length = slash == name ? 1 : static_cast<std::size_t>(slash - name);
        if (length >= sizeof folder) return false;
        std::memcpy(folder, name, length);
        folder[length] = '\0';
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
}  // namespace

HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t, std::uint32_t creation,
                   std::uint32_t) {
    if (name == nullptr || name[0] == '\0') return INVALID_HANDLE_VALUE;
    const int flags = OpenFlags(access, creation);
    if (flags < 0) return INVALID_HANDLE_VALUE;
    int fd = -1;
    do fd = ::open(name, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat status {};
    // A folder is no file, and a descriptor past the table cannot be handed out.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || fd >= MaxDescriptors) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    OpenDescriptors.set(static_cast<std::size_t>(fd));
    return posix::HandleOfDescriptor(fd);
}

bool ReadFile(HANDLE file, void* buffer, std::uint32_t count, std::uint32_t* read) {
    if (read) *read = 0;
    const int fd = DescriptorOf(file);
    if (fd < 0 || (buffer == nullptr && count != 0)) return false;
    auto* bytes = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    // Like Windows: fewer bytes than asked only at the end of the file.
    while (done < count) {
        const ssize_t n = ::read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (read) *read = done;
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    if (read) *read = done;
    return true;
}

bool WriteFile(HANDLE file, const void* buffer, std::uint32_t count, std::uint32_t* written) {
    if (written) *written = 0;
    if (buffer == nullptr && count != 0) return false;
    if (file == posix::ConsoleOutputHandle) {
        posix::Console().WriteText(buffer, count);
        posix::Present();
        if (written) *written = count;
        return true;
    }
    const int fd = DescriptorOf(file);
    if (fd < 0) return false;
    const auto* bytes = static_cast<const char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    if (written) *written = done;
    return done == count;
}

bool FlushFileBuffers(HANDLE file) {
    const int fd = DescriptorOf(file);
    return fd >= 0 && ::fsync(fd) == 0;
}

bool CloseHandle(HANDLE handle) {
    if (handle == posix::ConsoleInputHandle || handle == posix::ConsoleOutputHandle ||
        handle == posix::ProcessPseudoHandle)
        return true;
    const int fd = DescriptorOf(handle);
    if (fd < 0) return false;
    OpenDescriptors.reset(static_cast<std::size_t>(fd));
    // The descriptor is gone even when close reports an error; it is never retried.
    return ::close(fd) == 0;
}

bool MoveFileExA(const char* existing, const char* replacement, std::uint32_t flags) {
    if (existing == nullptr || replacement == nullptr) return false;
    bool moved = false;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        moved = ::rename(existing, replacement) == 0;
    } else {
        moved = ::renameat2(AT_FDCWD, existing, AT_FDCWD, replacement, RENAME_NOREPLACE) == 0;
        if (!moved && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a hard link refuses a taken name.
            moved = ::link(existing, replacement) == 0 && ::unlink(existing) == 0;
        }
    }
    if (moved && (flags & MOVEFILE_WRITE_THROUGH)) SyncFolderOf(replacement);
    return moved;
}

bool DeleteFileA(const char* name) { return name != nullptr && ::unlink(name) == 0; }

}  // namespace platform
