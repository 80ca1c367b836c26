// Files over POSIX descriptors. A name is only ever a path: nothing is looked up or
// expanded. WriteFile to the standard output handle writes on the console, so that texts
// sent there land on the screen at the cursor.
#include <fcntl.h>
#include <linux/falloc.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <bitset>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/Handles.h"
#include "platform/posix/NewFiles.h"
#include "platform/posix/Terminal.h"

namespace platform {

namespace {
constexpr int MaxDescriptors = 4096;
// How long a named pipe may take to have something to read.
constexpr int FifoWaitMs = 3000;
// Only descriptors this layer opened are read, written or closed through a handle.
std::bitset<MaxDescriptors> OpenDescriptors;

int DescriptorOf(HANDLE handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value < posix::FileHandleBase || value - posix::FileHandleBase >= MaxDescriptors) return -1;
    const int fd = static_cast<int>(value - posix::FileHandleBase);
    return OpenDescriptors.test(static_cast<std::size_t>(fd)) ? fd : -1;
}

// Whether a pipe opened without waiting has bytes, or its end, within FifoWaitMs; then
// its reads wait again, as a file's do.
bool PipeHasInput(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = 0;
    do ready = ::poll(&waiting, 1, FifoWaitMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    const int status = ::fcntl(fd, F_GETFL);
    return status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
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

// Links followed before a name counts as a loop, as Linux counts them.
constexpr int MaxLinkHops = 40;
// Seconds from 1601-01-01, where Windows file times start, to 1970-01-01.
constexpr std::uint64_t FileTimeEpochSeconds = 11644473600u;

std::uint32_t AttributesOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(status.st_mode)) return FILE_ATTRIBUTE_REPARSE_POINT;
    if (!S_ISREG(status.st_mode)) return FILE_ATTRIBUTE_DEVICE;
    // Marked read-only as Windows marks a file: nobody may write it, whoever the owner.
    return (status.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

// Only root may give a file to another owner; anyone may hand it to a group of their own.
bool GiveAway(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), group) == 0;
}

// The access ACL: the permission bits of a file that has one are only its mask.
constexpr char AccessAcl[] = "system.posix_acl_access";

// The old file's extended attributes onto the new one, its ACL among them, and no access
// ACL where the old file had none (the folder's default may have given it one). False
// where the ACL could not be carried over: the new file's permission bits alone would then
// give the group what the old file's mask only allowed.
bool CopyAttributes(const char* from, int to) {
    static char names[65536];
    static char value[65536];
    const ssize_t length = ::llistxattr(from, names, sizeof names);
    bool hadAcl = false;
    for (ssize_t at = 0; length > 0 && at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char* name = names + at;
        const bool acl = std::strcmp(name, AccessAcl) == 0;
        hadAcl = hadAcl || acl;
        const ssize_t size = ::lgetxattr(from, name, value, sizeof value);
        const bool copied = size >= 0 && ::fsetxattr(to, name, value, static_cast<std::size_t>(size), 0) == 0;
        if (!copied && acl) return false;
    }
    if (length < 0 && errno != ENOTSUP) return false;
    if (!hadAcl && ::fremovexattr(to, AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
    return true;
}

FILETIME FileTimeOf(const struct timespec& time) {
    const std::uint64_t steps = (static_cast<std::uint64_t>(time.tv_sec) + FileTimeEpochSeconds) * 10000000u +
                                static_cast<std::uint64_t>(time.tv_nsec) / 100u;
    return {static_cast<std::uint32_t>(steps), static_cast<std::uint32_t>(steps >> 32)};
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
    int flags = OpenFlags(access, creation);
    if (flags < 0) return INVALID_HANDLE_VALUE;
    // A named pipe opened for reading waits for a writer, for ever if none comes: it is
    // opened without waiting, and then given FifoWaitMs to have something to read.
    struct stat named {};
    const bool fifo = (flags & O_ACCMODE) == O_RDONLY && ::stat(name, &named) == 0 && S_ISFIFO(named.st_mode);
    if (fifo) flags |= O_NONBLOCK;
    int fd = -1;
    do fd = ::open(name, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    if (fifo && !PipeHasInput(fd)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    struct stat status {};
    // A folder is no file, and a descriptor past the table cannot be handed out.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || fd >= MaxDescriptors) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    OpenDescriptors.set(static_cast<std::size_t>(fd));
    if (creation == CREATE_NEW) posix::NoteNewFile(name);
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
    if (moved) posix::ForgetNewFile(existing);
    if (moved && (flags & MOVEFILE_WRITE_THROUGH)) SyncFolderOf(replacement);
    return moved;
}

bool DeleteFileA(const char* name) {
    if (name == nullptr || ::unlink(name) != 0) return false;
    posix::ForgetNewFile(name);
    return true;
}

std::uint32_t GetFileAttributesA(const char* name) {
    struct stat status {};
    if (name == nullptr || ::lstat(name, &status) != 0) return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(status);
}

bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    const int fd = DescriptorOf(file);
    struct stat status {};
    if (fd < 0 || info == nullptr || ::fstat(fd, &status) != 0) return false;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const auto index = static_cast<std::uint64_t>(status.st_ino);
    *info = {};
    info->dwFileAttributes = AttributesOf(status);
    // Linux keeps no creation time here: the last change of the file's status stands in.
    info->ftCreationTime = FileTimeOf(status.st_ctim);
    info->ftLastAccessTime = FileTimeOf(status.st_atim);
    info->ftLastWriteTime = FileTimeOf(status.st_mtim);
    info->dwVolumeSerialNumber = static_cast<std::uint32_t>(status.st_dev);
    info->nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
    info->nFileSizeLow = static_cast<std::uint32_t>(size);
    info->nNumberOfLinks = static_cast<std::uint32_t>(status.st_nlink);
    info->nFileIndexHigh = static_cast<std::uint32_t>(index >> 32);
    info->nFileIndexLow = static_cast<std::uint32_t>(index);
    return true;
}

bool SetEndOfFile(HANDLE file) {
    const int fd = DescriptorOf(file);
    if (fd < 0) return false;
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    return position >= 0 && ::ftruncate(fd, position) == 0;
}

bool ReserveFileSpace(HANDLE file, std::uint64_t bytes) {
    const int fd = DescriptorOf(file);
    if (fd < 0) return false;
    int result = 0;
    do result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
    while (result != 0 && errno == EINTR);
    return result == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

bool ReplaceFileA(const char* replaced, const char* replacement) {
    if (replaced == nullptr || replacement == nullptr) return false;
    struct stat old {};
    if (::lstat(replaced, &old) != 0 || !S_ISREG(old.st_mode)) return false;
    const int fd = ::open(replacement, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat fresh {};
    bool ready = ::fstat(fd, &fresh) == 0 && S_ISREG(fresh.st_mode);
    // Owner and group first, since a change of them clears the set-user and set-group bits.
    if (ready && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)) GiveAway(fd, old.st_uid, old.st_gid);
    ready = ready && ::fstat(fd, &fresh) == 0;
    // A file that would change hands is not replaced: the caller writes it in place. That
    // goes for the group as well, whose access would pass to the maker's group.
    ready = ready && fresh.st_uid == old.st_uid && fresh.st_gid == old.st_gid;
    const mode_t mode = old.st_mode & 07777;
    ready = ready && CopyAttributes(replaced, fd) && ::fstat(fd, &fresh) == 0;
    // Left alone where it already matches: a file system without permissions refuses any change.
    if (ready && (fresh.st_mode & 07777) != mode) ready = ::fchmod(fd, mode) == 0;
    ready = ::close(fd) == 0 && ready;
    if (!ready || ::rename(replacement, replaced) != 0) return false;
    SyncFolderOf(replaced);
    posix::ForgetNewFile(replacement);
    return true;
}

bool FollowLinksA(const char* name, char* path, std::uint32_t size) {
    if (name == nullptr || name[0] == '\0' || path == nullptr) return false;
    static char current[PATH_MAX];
    static char target[PATH_MAX];
    std::size_t length = std::strlen(name);
    if (length >= sizeof current) return false;
    std::memcpy(current, name, length + 1);
    for (int hop = 0;; ++hop) {
        struct stat status {};
        // Whatever is no link (a file, a folder, or nothing yet) is where the name leads.
        if (::lstat(current, &status) != 0 || !S_ISLNK(status.st_mode)) break;
        if (hop == MaxLinkHops) return false;
        const ssize_t n = ::readlink(current, target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return false;
        // A relative target starts from the folder that holds the link.
        std::size_t kept = 0;
        if (target[0] != '/') {
            const char* slash = std::strrchr(current, '/');
            kept = slash == nullptr ? 0 : static_cast<std::size_t>(slash - current) + 1;
        }
        if (kept + static_cast<std::size_t>(n) >= sizeof current) return false;
        std::memcpy(current + kept, target, static_cast<std::size_t>(n));
        current[kept + static_cast<std::size_t>(n)] = '\0';
    }
    length = std::strlen(current);
    if (length + 1 > size) return false;
    std::memcpy(path, current, length + 1);
    return true;
}

}  // namespace platform
