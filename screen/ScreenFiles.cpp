#include "screen/ScreenFiles.h"

#include <algorithm>
#include <cstring>

#include "screen/Screens.h"
#include "platform/Platform.h"

namespace quendle {

namespace {

constexpr std::uint32_t MessageStyle = platform::MB_SYSTEMMODAL | platform::MB_ICONINFORMATION;

// The longest path Windows' file calls take (MAX_PATH less its zero), and room for a path
// that links lead to, which Linux lets be longer.
constexpr std::size_t MaxPathLength = 259;
constexpr std::size_t PathBytes = 4096;

// The new file is written beside the target under a short name of its own ('~' and base-36
// digits), so that the final move stays within one folder and no name grows past the limit.
constexpr std::size_t TemporaryNameLength = 8;
constexpr std::uint64_t TemporaryNameTries = 4096;
constexpr char NameDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::uint64_t NameBase = sizeof NameDigits - 1;

constexpr std::uint32_t NoFileAttributes =
    platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_DEVICE;

char TargetName[PathBytes];
char TemporaryName[PathBytes];
// The file as one write puts it in place.
PopScreen WholeFile;
std::uint32_t SavesStarted = 0;

void TellOutcome(const char* message) {
    platform::MessageBoxA(nullptr, message, FileMessageCaption, MessageStyle);
}

// Where the last component of a path begins: after a separator of either platform or a
// drive's colon. Where Linux takes a backslash or colon as part of a name, the prefix kept
// still names the target's folder.
std::size_t NameStart(const char* path, std::size_t length) {
    for (std::size_t i = length; i > 0; --i) {
        const char c = path[i - 1];
        if (c == '/' || c == '\\' || c == ':') return i;
    }
    return 0;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    while (*a != '\0' && lower(*a) == lower(*b)) {
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

// Where the search for a free name starts: apart for every save, so that names left by an
// earlier run that was cut off are seldom met.
std::uint64_t NameSeed() {
    platform::SYSTEMTIME now{};
    platform::GetSystemTime(&now);
    std::uint64_t seed = (((now.wDay * 24u + now.wHour) * 60u + now.wMinute) * 60u + now.wSecond) * 1000u +
                         now.wMilliseconds;
    seed = (seed ^ (static_cast<std::uint64_t>(++SavesStarted) << 40)) * 0x9E3779B97F4A7C15u;
    return seed ^ (seed >> 29);
}

// Creates a file that did not exist before in the target's folder; its name is left in
// TemporaryName. The name has 8 characters where the 259-character limit leaves room for
// them, else as many as it leaves, but no fewer than the target's own name has: the
// temporary path is then no longer than the target's.
platform::HANDLE CreateTemporaryFile(const char* target) {
    const std::size_t length = std::strlen(target);
    const std::size_t start = NameStart(target, length);
    if (start == length) return platform::INVALID_HANDLE_VALUE;
    const std::size_t room = MaxPathLength > start ? MaxPathLength - start : 0;
    const std::size_t size = std::min(TemporaryNameLength, std::max(room, length - start));
    if (start + size >= PathBytes) return platform::INVALID_HANDLE_VALUE;
    std::memcpy(TemporaryName, target, start);
    char* name = TemporaryName + start;
    name[size] = '\0';
    // A one-character name has room for a digit alone.
    const std::size_t digits = size > 1 ? size - 1 : 1;
    if (size > 1) name[0] = '~';
    std::uint64_t names = 1;
    for (std::size_t i = 0; i < digits; ++i) names *= NameBase;
    const std::uint64_t first = NameSeed() % names;
    for (std::uint64_t attempt = 0; attempt < std::min(names, TemporaryNameTries); ++attempt) {
        std::uint64_t value = (first + attempt) % names;
        for (std::size_t i = size; i > size - digits; --i) {
            name[i - 1] = NameDigits[value % NameBase];
            value /= NameBase;
        }
        // A name as short as the target's may be the target's own, in either case on Windows.
        if (SameNameIgnoringCase(name, target + start)) continue;
        const platform::HANDLE file = platform::CreateFileA(TemporaryName, platform::GENERIC_WRITE, 0,
                                                            platform::CREATE_NEW, platform::FILE_ATTRIBUTE_NORMAL);
        if (file != platform::INVALID_HANDLE_VALUE) return file;
        // A free name that cannot be created: the folder takes no new file.
        if (platform::GetFileAttributesA(TemporaryName) == platform::INVALID_FILE_ATTRIBUTES) break;
    }
    return platform::INVALID_HANDLE_VALUE;
}

bool WriteAll(platform::HANDLE file, const void* bytes, std::uint32_t count) {
    std::uint32_t written = 0;
    return platform::WriteFile(file, bytes, count, &written) && written == count;
}

// Writes the whole file from where the handle stands and ends it there; returns the message
// for the first step that failed, or null.
const char* WriteWholeFile(platform::HANDLE file, const PackedScreen& source) {
    if (!WriteAll(file, &SaveHeader, sizeof SaveHeader)) return HeaderWriteFailed;
    if (!WriteAll(file, source.data(), PackedScreenBytes)) return BodyWriteFailed;
    if (!platform::SetEndOfFile(file) || !platform::FlushFileBuffers(file)) return BodyWriteFailed;
    return nullptr;
}

// Opens an existing target as the save would write it: refused where the file could not be
// written (marked read-only, held by another program, not the user's to write), as opening
// it for writing would refuse it. Learns how many names the file has.
platform::HANDLE OpenTarget(const char* target, std::uint32_t* links) {
    const platform::HANDLE file = platform::CreateFileA(target, platform::GENERIC_WRITE, 0, platform::OPEN_EXISTING,
                                                        platform::FILE_ATTRIBUTE_NORMAL);
    if (file == platform::INVALID_HANDLE_VALUE) return file;
    platform::BY_HANDLE_FILE_INFORMATION info{};
    *links = 1;
    if (platform::GetFileInformationByHandle(file, &info)) {
        if ((info.dwFileAttributes & NoFileAttributes) != 0) {
            platform::CloseHandle(file);
            return platform::INVALID_HANDLE_VALUE;
        }
        *links = info.nNumberOfLinks;
    }
    return file;
}

}  // namespace

bool ReadScreenFile(const char* name, PackedScreen& destination) {
    // Reading is all that is done, so a read-only file or one another reader holds is fine.
    const platform::HANDLE file = platform::CreateFileA(name, platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                        platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
    if (file == platform::INVALID_HANDLE_VALUE) return false;
    ScreenHeader header{};  // read past: the body is always a whole screen
    std::uint32_t read = 0;
    const bool done = platform::ReadFile(file, &header, sizeof header, &read) &&
                      platform::ReadFile(file, destination.data(), PackedScreenBytes, &read);
    platform::CloseHandle(file);
    return done;
}

// Writes the open target where it is and closes it: the room for the whole file is made
// sure of before a byte of it changes, so a full disk leaves it as it was. The file is
// written in one piece and cut to its length while what would end the process waits, so
// that a signal or Ctrl+C meanwhile leaves the new file, not a part of each. Not atomic:
// a failed write leaves it part-written.
const char* WriteInPlace(platform::HANDLE target, const PackedScreen& source) {
    if (!platform::ReserveFileSpace(target, sizeof WholeFile)) {
        platform::CloseHandle(target);
        return BodyWriteFailed;
    }
    WholeFile.Header = SaveHeader;
    WholeFile.Body = source;
    std::uint32_t written = 0;
    platform::HoldEndingSignals();
    const bool whole = platform::WriteFile(target, &WholeFile, sizeof WholeFile, &written) &&
                       written == sizeof WholeFile;
    const bool ended = whole && platform::SetEndOfFile(target);
    platform::ReleaseEndingSignals();
    const char* failure = nullptr;
    if (!whole) failure = written < sizeof SaveHeader ? HeaderWriteFailed : BodyWriteFailed;
    else if (!ended || !platform::FlushFileBuffers(target)) failure = BodyWriteFailed;
    if (!platform::CloseHandle(target) && failure == nullptr) failure = BodyWriteFailed;
    return failure != nullptr ? failure : ScreenSaved;
}

const char* StoreScreenFile(const char* name, const PackedScreen& source) {
    // Through links to the file they lead to: the links stay as they are.
    if (!platform::FollowLinksA(name, TargetName, sizeof TargetName)) return HeaderWriteFailed;
    const std::uint32_t attributes = platform::GetFileAttributesA(TargetName);
    const bool exists = attributes != platform::INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & NoFileAttributes) != 0) return HeaderWriteFailed;
    std::uint32_t links = 1;
    platform::HANDLE target = platform::INVALID_HANDLE_VALUE;
    if (exists) {
        target = OpenTarget(TargetName, &links);
        if (target == platform::INVALID_HANDLE_VALUE) return HeaderWriteFailed;
    }
    const platform::HANDLE file = CreateTemporaryFile(TargetName);
    if (file == platform::INVALID_HANDLE_VALUE) {
        // A folder that takes no new file may still hold a file this user may write; the new
        // content is whole in memory.
        return target != platform::INVALID_HANDLE_VALUE ? WriteInPlace(target, source) : HeaderWriteFailed;
    }
    const char* failure = WriteWholeFile(file, source);
    if (!platform::CloseHandle(file) && failure == nullptr) failure = BodyWriteFailed;
    if (failure != nullptr) {
        if (target != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(target);
        platform::DeleteFileA(TemporaryName);
        return failure;
    }
    if (target != platform::INVALID_HANDLE_VALUE && links > 1) {
        // A move would split the file from its other names, so it is written where it is, now
        // that the new content has been written and flushed beside it; the copy's room goes
        // back first.
        platform::DeleteFileA(TemporaryName);
        return WriteInPlace(target, source);
    }
    if (target != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(target);  // the move needs it closed
    // A file made meanwhile under a name that was free is not taken over.
    if (exists ? platform::ReplaceFileA(TargetName, TemporaryName)
               : platform::MoveFileExA(TemporaryName, TargetName, platform::MOVEFILE_WRITE_THROUGH))
        return ScreenSaved;
    platform::DeleteFileA(TemporaryName);
    if (!exists) return BodyWriteFailed;
    // The replacement was refused where writing in place still works: a file mounted over
    // its name, an owner this user cannot give a file to. The file stays the one it was.
    target = OpenTarget(TargetName, &links);
    return target != platform::INVALID_HANDLE_VALUE ? WriteInPlace(target, source) : BodyWriteFailed;
}

void WriteScreenFile(const char* name, const PackedScreen& source) { TellOutcome(StoreScreenFile(name, source)); }

}  // namespace quendle
