#include "screen/ScreenFiles.h"

#include <cstring>

#include "app/SharedState.h"
#include "platform/Platform.h"
#include "screen/ScreenImages.h"

namespace quendle {

namespace {

constexpr std::uint32_t MessageStyle = platform::MB_SYSTEMMODAL | platform::MB_ICONINFORMATION;

// The new file is written beside the old one under the target's name and this suffix
// with one digit, so that the final move stays within one folder.
constexpr char TemporarySuffix[] = ".~0";
constexpr int TemporaryNameTries = 10;
constexpr std::size_t TemporaryNameSize = 260 + sizeof TemporarySuffix;

PackedScreen HelpBody{};
PackedScreen InfoBody{};

void TellOutcome(const char* message) {
    platform::MessageBoxA(nullptr, message, FileMessageCaption, MessageStyle);
}

// Creates a file that did not exist before; its name is left in temporary.
platform::HANDLE CreateTemporaryFile(const char* name, char (&temporary)[TemporaryNameSize]) {
    const std::size_t length = std::strlen(name);
    if (length + sizeof TemporarySuffix > TemporaryNameSize) return platform::INVALID_HANDLE_VALUE;
    std::memcpy(temporary, name, length);
    std::memcpy(temporary + length, TemporarySuffix, sizeof TemporarySuffix);
    char& digit = temporary[length + sizeof TemporarySuffix - 2];
    for (int attempt = 0; attempt < TemporaryNameTries; ++attempt) {
        digit = static_cast<char>('0' + attempt);
        const platform::HANDLE file = platform::CreateFileA(temporary, platform::GENERIC_WRITE, 0,
                                                            platform::CREATE_NEW, platform::FILE_ATTRIBUTE_NORMAL);
        if (file != platform::INVALID_HANDLE_VALUE) return file;
    }
    return platform::INVALID_HANDLE_VALUE;
}

bool WriteAll(platform::HANDLE file, const void* bytes, std::uint32_t count) {
    std::uint32_t written = 0;
    return platform::WriteFile(file, bytes, count, &written) && written == count;
}

// Writes the whole file under the temporary name; returns the message for the first step
// that failed, or null.
const char* WriteTemporaryFile(platform::HANDLE file, const PackedScreen& source) {
    if (!WriteAll(file, &SaveHeader, sizeof SaveHeader)) return HeaderWriteFailed;
    if (!WriteAll(file, source.data(), PackedScreenBytes)) return BodyWriteFailed;
    if (!platform::FlushFileBuffers(file)) return BodyWriteFailed;
    return nullptr;
}

void LoadScreen(const char* name, PackedScreen& body, CellImage& image) {
    body = {};
    ReadScreenFile(name, body);
    ExpandScreen(image, body);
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

void WriteScreenFile(const char* name, const PackedScreen& source) {
    char temporary[TemporaryNameSize];
    const platform::HANDLE file = CreateTemporaryFile(name, temporary);
    if (file == platform::INVALID_HANDLE_VALUE) {
        TellOutcome(HeaderWriteFailed);
        return;
    }
    const char* failure = WriteTemporaryFile(file, source);
    if (!platform::CloseHandle(file) && failure == nullptr) failure = BodyWriteFailed;
    if (failure == nullptr &&
        !platform::MoveFileExA(temporary, name, platform::MOVEFILE_REPLACE_EXISTING | platform::MOVEFILE_WRITE_THROUGH))
        failure = BodyWriteFailed;
    if (failure != nullptr) platform::DeleteFileA(temporary);
    TellOutcome(failure != nullptr ? failure : ScreenSaved);
}

void LoadHelpAndInfoScreens() {
    LoadScreen(HelpFileName, HelpBody, HelpScreen);
    LoadScreen(InfoFileName, InfoBody, InfoScreen);
}

}  // namespace quendle
