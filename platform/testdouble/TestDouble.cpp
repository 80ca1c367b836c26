// The test double of the whole platform interface, call by call in the interface's order.
// Longer than 400 lines because it is one double: the calls share its recorded state (the
// console, the files, the clipboard), and a test reads that state in one place.
#include "platform/testdouble/TestDouble.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/virtual/Cp437.h"
#include "platform/virtual/NumberText.h"

namespace testdouble {

namespace {
// Null until the first Get or Reset. Reset deletes the object, so a reference taken from Get must
// not be kept across it.
State* state = nullptr;

// The handles are compared by value and never dereferenced. All three lie below FirstFileHandle,
// so FileOf takes none of them for a file.
platform::HANDLE const InputHandle = reinterpret_cast<platform::HANDLE>(0x10);
platform::HANDLE const OutputHandle = reinterpret_cast<platform::HANDLE>(0x11);
platform::HANDLE const ProcessHandle = reinterpret_cast<platform::HANDLE>(0x20);
// A file handle is this number plus the file's index in openFiles: the third file opened since
// Reset has 0x1002.
constexpr std::uintptr_t FirstFileHandle = 0x1000;

// One opening of a file. The entry stays in the list after CloseHandle, with Open false, so the
// handles of later files keep their index. It holds the file's name instead of a pointer, because
// the file in State::Files may be moved or deleted while the handle is open.
struct OpenFile {
    bool Open = false;
    std::string Name;
    std::size_t Position = 0;
    bool CanRead = false, CanWrite = false;
};
std::vector<OpenFile> openFiles;
// The live blocks of GlobalAlloc with the size asked for. Being in this map is what makes a block
// valid for the lock, free and clipboard calls.
std::map<void*, std::size_t> blocks;

// Null for a handle below the file range, past the list or already closed. The pointer goes into a
// vector that CreateFileA may grow, so use it within one call only.
OpenFile* FileOf(platform::HANDLE h) {
    const auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v < FirstFileHandle || v - FirstFileHandle >= openFiles.size()) return nullptr;
    OpenFile& f = openFiles[v - FirstFileHandle];
    return f.Open ? &f : nullptr;
}

// Splits at the last '/': "out/log/a.txt" gives "out/log", and "a.txt" gives ".", which is how
// ReadOnlyFolders names the current folder.
std::string FolderOf(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
}
}  // namespace

State& Get() {
    if (!state) Reset();
    return *state;
}

// Also ends every file handle and memory block given out before. File handles start again at
// 0x1000, so one kept from before a Reset can come to mean a new file.
void Reset() {
    delete state;
    state = new State;
    openFiles.clear();
    for (auto& [block, size] : blocks) std::free(block);
    blocks.clear();
}

// The event waits in the console's queue until ReadConsoleInputA takes it. A full key press needs
// two calls, one with down true and one with false.
void QueueKey(std::uint16_t virtualKey, bool down) {
    Get().Console.PushInput(platform::KeyRecord(virtualKey, down));
}

// Takes the low byte of each cell's character, so the result has exactly count bytes, blanks
// included.
std::string Text(int column, int row, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>(Get().Console.Cell(column + i, row).Char & 0xFF);
    return s;
}

// As wide as the screen buffer, not the window, and not trimmed: a comparison must allow for the
// blanks at the end.
std::string RowText(int row) { return Text(0, row, Get().Console.BufferSize().X); }

}  // namespace testdouble

namespace platform {

using testdouble::Get;
using testdouble::State;
using testdouble::FakeFile;

// Does not return: the program's result becomes the exit status of the process, and a result of -1
// passes through the unsigned code and back to -1.
[[noreturn]] void RunConsoleProgram(int (*program)()) { ExitProcess(static_cast<std::uint32_t>(program())); }

bool AllocConsole() { return false; }

HANDLE GetStdHandle(std::int32_t which) {
    if (which == STD_INPUT_HANDLE) return testdouble::InputHandle;
    if (which == STD_OUTPUT_HANDLE) return testdouble::OutputHandle;
    return INVALID_HANDLE_VALUE;
}

bool SetConsoleTitleA(const char* title) {
    Get().Console.SetTitle(title);
    return true;
}

bool GetConsoleCursorInfo(HANDLE output, CONSOLE_CURSOR_INFO* info) {
    // The console calls check the handle before they touch the console, so a call with any other
    // handle fails and changes nothing.
    if (output != testdouble::OutputHandle) return false;
    Get().Console.GetCursorInfo(info);
    return true;
}

bool SetConsoleCursorInfo(HANDLE output, const CONSOLE_CURSOR_INFO* info) {
    // The && keeps info from being dereferenced when the handle is wrong.
    return output == testdouble::OutputHandle && Get().Console.SetCursorInfo(*info);
}

bool SetConsoleScreenBufferSize(HANDLE output, COORD size) {
    return output == testdouble::OutputHandle && Get().Console.SetScreenBufferSize(size);
}

bool GetConsoleScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    if (output != testdouble::OutputHandle) return false;
    Get().Console.GetScreenBufferInfo(info);
    return true;
}

bool SetConsoleWindowInfo(HANDLE output, bool absolute, const SMALL_RECT* window) {
    return output == testdouble::OutputHandle && Get().Console.SetWindowInfo(absolute, *window);
}

bool WriteConsoleOutputA(HANDLE output, const CHAR_INFO* image, COORD size, COORD origin,
                         SMALL_RECT* region) {
    return output == testdouble::OutputHandle && Get().Console.WriteOutput(image, size, origin, region);
}

bool ReadConsoleOutputA(HANDLE output, CHAR_INFO* image, COORD size, COORD origin, SMALL_RECT* region) {
    return output == testdouble::OutputHandle && Get().Console.ReadOutput(image, size, origin, region);
}

bool FillConsoleOutputCharacterA(HANDLE output, char c, std::uint32_t n, COORD start,
                                 std::uint32_t* written) {
    return output == testdouble::OutputHandle && Get().Console.FillCharacter(c, n, start, written);
}

bool FillConsoleOutputAttribute(HANDLE output, std::uint16_t a, std::uint32_t n, COORD start,
                                std::uint32_t* written) {
    return output == testdouble::OutputHandle && Get().Console.FillAttribute(a, n, start, written);
}

bool SetConsoleCursorPosition(HANDLE output, COORD position) {
    return output == testdouble::OutputHandle && Get().Console.SetCursorPosition(position);
}

bool SetConsoleTextAttribute(HANDLE output, std::uint16_t attribute) {
    if (output != testdouble::OutputHandle) return false;
    Get().Console.SetTextAttribute(attribute);
    return true;
}

// Takes the whole text at once; WriteBudget limits files only. With a wrong handle written is left
// as it was, whereas WriteFile sets it to zero first for a handle that is not the console's.
bool WriteConsoleA(HANDLE output, const void* text, std::uint32_t count, std::uint32_t* written) {
    if (output != testdouble::OutputHandle) return false;
    Get().Console.WriteText(text, count);
    if (written) *written = count;
    return true;
}

// Gives one record per call, however large length is, so a caller that wants more has to loop.
bool ReadConsoleInputA(HANDLE input, INPUT_RECORD* records, std::uint32_t length, std::uint32_t* read) {
    if (input != testdouble::InputHandle || length == 0) return false;
    // Runs before the queue is looked at, so the hook can queue the very key that this call then
    // returns.
    if (Get().OnInputRead) Get().OnInputRead();
    // The double never blocks: an empty queue is input that has ended.
    if (!Get().Console.PopInput(records)) return false;
    if (read) *read = 1;
    return true;
}

bool GetConsoleMode(HANDLE console, std::uint32_t* mode) {
    // Output counts as a console only when the test sets OutputIsConsole. Until then the caller
    // sees what it would see with output sent to a file or a pipe.
    if (console != testdouble::OutputHandle || mode == nullptr || !Get().OutputIsConsole) return false;
    *mode = Get().OutputMode;
    return true;
}

HANDLE CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                   std::uint32_t creation, std::uint32_t) {
    State& s = Get();
    // Recorded before any check, so refused calls are in the list too. The numbers are decimal:
    // access 0x40000000 reads 1073741824.
    s.CreateCalls.push_back(std::string(name) + " " + std::to_string(access) + " " +
                            std::to_string(share) + " " + std::to_string(creation));
    const std::string key = name;
    const bool write = (access & GENERIC_WRITE) != 0;
    auto it = s.Files.find(key);
    // With MaxPath at 259, a name of 259 characters passes and one of 260 is refused.
    if (key.empty() || key.size() > s.MaxPath) return INVALID_HANDLE_VALUE;
    switch (creation) {
    case OPEN_EXISTING:
        // ReadOnly stops only an opening for writing, while Refuses stops reading as well. Refuses
        // is an optional, so the test asks whether a fault is set, not which one.
        if (it == s.Files.end() || (write && it->second.ReadOnly) || it->second.Refuses) return INVALID_HANDLE_VALUE;
        break;
    case CREATE_NEW:
    case CREATE_ALWAYS: {
        if (creation == CREATE_NEW && it != s.Files.end()) return INVALID_HANDLE_VALUE;
        if (it != s.Files.end() && it->second.ReadOnly) return INVALID_HANDLE_VALUE;
        // Only the file's own folder counts: "out" in the list stops "out/a.txt" but not
        // "out/sub/a.txt". CREATE_ALWAYS over an existing file is stopped as well.
        for (const auto& folder : s.ReadOnlyFolders)
            if (testdouble::FolderOf(key) == folder) return INVALID_HANDLE_VALUE;
        // Adds the file if the name is new. An existing file loses its bytes but keeps its
        // attributes and link count.
        s.Files[key].Bytes.clear();
        break;
    }
    default: return INVALID_HANDLE_VALUE;
    }
    testdouble::openFiles.push_back({true, key, 0, (access & GENERIC_READ) != 0, write});
    ++s.OpenHandles;
    // The new entry is the last in the list, so its index is the size less one: the first file
    // gets 0x1000.
    return reinterpret_cast<HANDLE>(testdouble::FirstFileHandle + testdouble::openFiles.size() - 1);
}

// Judges by the file's present state, not by the last CreateFileA. Other covers an existing file
// with no fault set, such as a read-only one opened for writing.
OpenFault WhyNotOpened(const char* name) {
    const auto it = Get().Files.find(name);
    if (it == Get().Files.end()) return OpenFault::Missing;
    return it->second.Refuses.value_or(OpenFault::Other);
}

bool ReadFile(HANDLE file, void* buffer, std::uint32_t count, std::uint32_t* read) {
    auto* f = testdouble::FileOf(file);
    if (read) *read = 0;
    if (!f || !f->CanRead) return false;
    const auto& bytes = Get().Files[f->Name].Bytes;
    // At or past the end the read succeeds with zero bytes, which is how a caller sees the end of
    // the file. With 10 bytes and Position 8, a read of 5 gives 2 and the next gives 0. The
    // comparison comes first because the file may have been cut through another handle, and the
    // unsigned subtraction would then wrap.
    const std::size_t n = f->Position >= bytes.size() ? 0 : std::min<std::size_t>(count, bytes.size() - f->Position);
    if (n) std::memcpy(buffer, bytes.data() + f->Position, n);
    f->Position += n;
    if (read) *read = static_cast<std::uint32_t>(n);
    return true;
}

bool WriteFile(HANDLE file, const void* buffer, std::uint32_t count, std::uint32_t* written) {
    State& s = Get();
    // Text for the console goes past the file rules: it is not in FileSteps and uses none of
    // WriteBudget.
    if (file == testdouble::OutputHandle) {
        s.Console.WriteText(buffer, count);
        if (written) *written = count;
        return true;
    }
    auto* f = testdouble::FileOf(file);
    if (written) *written = 0;
    if (!f || !f->CanWrite) return false;
    // Logs the count asked for, before the budget cuts it, so a short write shows its full size
    // here.
    s.FileSteps.push_back("write " + f->Name + " " + std::to_string(count) + (s.EndingSignalsHeld ? " held" : ""));
    std::uint32_t n = count;
    // A disk that fills up. With a budget of 100, a first write of 60 leaves 40; a second write of
    // 60 stores 40, leaves 0 and returns false unless ShortWriteSucceeds is set. A negative budget
    // sets no limit.
    if (s.WriteBudget >= 0 && n > s.WriteBudget) n = static_cast<std::uint32_t>(s.WriteBudget);
    if (s.WriteBudget >= 0) s.WriteBudget -= n;
    auto& bytes = s.Files[f->Name].Bytes;
    // Only grows the file: writing over its start keeps the bytes behind. A gap between the old
    // end and Position is filled with zeros.
    if (bytes.size() < f->Position + n) bytes.resize(f->Position + n);
    // An empty file has no bytes to copy into: no copy at all where nothing is written.
    if (n != 0) std::memcpy(bytes.data() + f->Position, buffer, n);
    f->Position += n;
    if (written) *written = n;
    // A cut write has still stored its first n bytes and told them in written, even when it
    // returns false.
    return n == count || s.ShortWriteSucceeds;
}

bool FlushFileBuffers(HANDLE file) { return testdouble::FileOf(file) && !Get().FailFlush; }

bool CloseHandle(HANDLE handle) {
    auto* f = testdouble::FileOf(handle);
    // A file closed twice ends here with false, so OpenHandles is not lowered a second time.
    // Closing the process handle succeeds and does nothing.
    if (!f) return handle == testdouble::ProcessHandle;
    f->Open = false;
    --Get().OpenHandles;
    return true;
}

bool MoveFileExA(const char* existing, const char* replacement, std::uint32_t flags) {
    State& s = Get();
    auto from = s.Files.find(existing);
    if (s.FailMove || from == s.Files.end() || std::strlen(replacement) > s.MaxPath) return false;
    auto to = s.Files.find(replacement);
    // A target that does not exist needs no flag. An existing one needs MOVEFILE_REPLACE_EXISTING
    // and must not be read-only.
    if (to != s.Files.end() && (!(flags & MOVEFILE_REPLACE_EXISTING) || to->second.ReadOnly)) return false;
    // Copied out before the erase, which makes the entry invalid. This also lets a file be moved
    // onto its own name without being lost. The target takes over the source's attributes and
    // links, whereas ReplaceFileA keeps the target's attributes.
    testdouble::FakeFile moved = from->second;
    s.Files.erase(from);
    s.Files[replacement] = std::move(moved);
    return true;
}

bool DeleteFileA(const char* name) { return Get().Files.erase(name) == 1; }

std::uint32_t GetFileAttributesA(const char* name) {
    const State& s = Get();
    const auto it = s.Files.find(name);
    if (it == s.Files.end()) return INVALID_FILE_ATTRIBUTES;
    const std::uint32_t attributes = it->second.Attributes | (it->second.ReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    // FILE_ATTRIBUTE_NORMAL stands alone: it is the answer only when no other attribute is set.
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    auto* f = testdouble::FileOf(file);
    if (!f || !info) return false;
    // Uses find, since indexing the map would bring a deleted file back as an empty one.
    const auto it = Get().Files.find(f->Name);
    if (it == Get().Files.end()) return false;
    const FakeFile& fake = it->second;
    *info = {};
    info->dwFileAttributes = GetFileAttributesA(f->Name.c_str());
    info->nFileSizeLow = static_cast<std::uint32_t>(fake.Bytes.size());
    info->nNumberOfLinks = fake.Links;
    return true;
}

// Only answers whether there is room; the file's size and the WriteBudget stay as they are.
bool ReserveFileSpace(HANDLE file, std::uint64_t) { return testdouble::FileOf(file) != nullptr && !Get().FailReserve; }

// A flag, not a count: one ReleaseEndingSignals ends the hold however often this was called.
// WriteFile and SetEndOfFile read it to mark their steps.
void HoldEndingSignals() { Get().EndingSignalsHeld = true; }

void ReleaseEndingSignals() { Get().EndingSignalsHeld = false; }

bool SetEndOfFile(HANDLE file) {
    auto* f = testdouble::FileOf(file);
    if (!f || !f->CanWrite) return false;
    Get().FileSteps.push_back("end " + f->Name + (Get().EndingSignalsHeld ? " held" : ""));
    // Position is where the last read or write ended. After writing 4 bytes at the start of a
    // 10-byte file this cuts it to 4; if Position lies past the end, zeros fill the gap.
    Get().Files[f->Name].Bytes.resize(f->Position);
    return true;
}

bool ReplaceFileA(const char* replaced, const char* replacement) {
    State& s = Get();
    auto to = s.Files.find(replaced);
    auto from = s.Files.find(replacement);
    // Both files must exist, whereas MoveFileExA also accepts a target name that is new.
    if (s.FailMove || to == s.Files.end() || from == s.Files.end() || to->second.ReadOnly) return false;
    // The content moves; the name keeps its attributes and no longer shares the file.
    to->second.Bytes = std::move(from->second.Bytes);
    to->second.Links = 1;
    s.Files.erase(from);
    return true;
}

// The double has no links: every name stands for itself.
bool FollowLinksA(const char* name, char* path, std::uint32_t size) {
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // The path is copied whole or not at all, and its closing zero counts: 10 characters need a
    // size of 11.
    if (length == 0 || length > Get().MaxPath || length + 1 > size) return false;
    std::memcpy(path, name, length + 1);
    return true;
}

}  // namespace platform

namespace platform {

namespace {
// Both file dialogs come through here; save changes nothing but the recorded call.
bool RunDialog(bool save, OPENFILENAMEA* dialog) {
    State& s = Get();
    testdouble::DialogCall call{save, *dialog, dialog->lpstrTitle ? dialog->lpstrTitle : "", {}};
    // A filter is a row of zero-ended texts closed by an empty one. For "Text", "*.txt" the loop
    // copies 5 and 6 bytes, zeros included, and the closing zero makes 12.
    if (const char* f = dialog->lpstrFilter) {
        // The list ends at the first empty text.
        while (*f) {
            call.Filter.append(f, std::strlen(f) + 1);
            f += std::strlen(f) + 1;
        }
        call.Filter.push_back('\0');
    }
    // Recorded before the answer is chosen, so a cancelled dialog is in the list too.
    s.Dialogs.push_back(call);
    std::string answer;
    if (!s.DialogAnswers.empty()) {
        answer = s.DialogAnswers.front();
        s.DialogAnswers.pop_front();
    }
    // An answer that does not fit with its zero acts as a cancel, and it is already gone from the
    // queue: 10 characters need nMaxFile of at least 11.
    if (answer.empty() || answer.size() >= dialog->nMaxFile) return false;
    std::memcpy(dialog->lpstrFile, answer.c_str(), answer.size() + 1);
    return true;
}
}  // namespace

bool GetOpenFileNameA(OPENFILENAMEA* dialog) { return RunDialog(false, dialog); }
bool GetSaveFileNameA(OPENFILENAMEA* dialog) { return RunDialog(true, dialog); }

std::int32_t MessageBoxA(HWND, const char* text, const char* caption, std::uint32_t style) {
    State& s = Get();
    s.MessageBoxes.push_back({text ? text : "", caption ? caption : "", style});
    // Lets a test compare this count with a later one and see whether the console changed after
    // the box was shown.
    s.ConsoleChangesAtLastBox = s.Console.Changes();
    if (!s.MessageBoxAnswers.empty()) {
        const std::int32_t answer = s.MessageBoxAnswers.front();
        s.MessageBoxAnswers.pop_front();
        return answer;
    }
    // The low four bits of the style choose the buttons and the higher ones the icon, so the mask
    // is needed: style 0x24 is yes and no with a question icon, and 0x24 & 0xF leaves 4, MB_YESNO.
    return (style & 0xF) == MB_YESNO ? IDYES : IDOK;
}

bool OpenClipboard(HWND) {
    State& s = Get();
    // The clipboard is open to one user at a time: a second opening fails until CloseClipboard.
    if (s.FailOpenClipboard || s.ClipboardOpen) return false;
    s.ClipboardOpen = true;
    return true;
}

bool EmptyClipboard() {
    State& s = Get();
    if (!s.ClipboardOpen) return false;
    s.ClipboardText.clear();
    s.ClipboardFormat = 0;
    return true;
}

HANDLE SetClipboardData(std::uint32_t format, HGLOBAL block) {
    State& s = Get();
    auto it = testdouble::blocks.find(block);
    // On failure the block stays in the map and still belongs to the caller, who has to free it.
    if (s.FailSetClipboardData || !s.ClipboardOpen || it == testdouble::blocks.end()) return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    // Copies the full size given to GlobalAlloc, without looking for a closing zero.
    s.ClipboardText.assign(bytes, bytes + it->second);
    s.ClipboardFormat = format;
    // The clipboard owns the block from here on.
    std::free(block);
    testdouble::blocks.erase(it);
    --s.LiveBlocks;
    // Only a sign of success: the memory is already freed and must not be read through this
    // address.
    return block;
}

bool ClipboardTookText() { return !Get().ClipboardUnconfirmed; }

bool CloseClipboard() {
    State& s = Get();
    const bool wasOpen = s.ClipboardOpen;
    // Closes even when FailCloseClipboard makes the call report failure, so the next OpenClipboard
    // is not blocked.
    s.ClipboardOpen = false;
    return wasOpen && !s.FailCloseClipboard;
}

HGLOBAL GlobalAlloc(std::uint32_t, std::size_t bytes) {
    State& s = Get();
    if (s.FailGlobalAlloc) return nullptr;
    // A request for zero bytes still allocates one, so that it gets an address of its own, but the
    // map keeps the size as 0. The memory is zeroed whatever the flags say.
    void* block = std::calloc(bytes ? bytes : 1, 1);
    testdouble::blocks[block] = bytes;
    ++s.LiveBlocks;
    return block;
}

// Handle and address are the same here, and locks are not counted: GlobalUnlock only tells whether
// the block is live.
void* GlobalLock(HGLOBAL block) { return testdouble::blocks.count(block) ? block : nullptr; }
bool GlobalUnlock(HGLOBAL block) { return testdouble::blocks.count(block) != 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
    auto it = testdouble::blocks.find(block);
    // As on Windows, null means freed and the block itself means failure. A block the clipboard
    // took is no longer in the map, so it is not freed twice.
    if (it == testdouble::blocks.end()) return block;
    std::free(block);
    testdouble::blocks.erase(it);
    --Get().LiveBlocks;
    return nullptr;
}

int GetLocaleInfoA(std::uint32_t, std::uint32_t type, char* data, int size) {
    if (type != LOCALE_STHOUSAND || size <= 0) return 0;
    const std::string& sep = Get().ThousandsSeparator;
    // A locale without a separator answers nothing, as the POSIX layer does.
    if (sep.empty()) return 0;
    if (sep.size() + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(data, sep.c_str(), sep.size() + 1);
    // The length includes the closing zero: "," answers 2 and needs a size of at least 2.
    return static_cast<int>(sep.size() + 1);
}

bool CharToOemA(const char* source, char* destination) {
    // The text is converted in a buffer of its own, so source and destination may be the same. The
    // destination's size is not known here: the caller must provide room for the result and its
    // zero.
    char converted[1024];
    Utf8ToCp437(source, converted, sizeof converted);
    std::strcpy(destination, converted);
    return true;
}

int GetNumberFormatA(std::uint32_t, std::uint32_t, const char* value, const NUMBERFMTA* format,
                     char* out, int size) {
    if (Get().FailNumberFormat) return 0;
    return FormatNumberText(value, *format, out, size);
}

bool GetVersionExA(OSVERSIONINFOEXA* info) {
    // The caller must fill in the structure's size before the call, and only the extended
    // structure is accepted.
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA)) return false;
    *info = Get().Version;
    // Set again because the copy has just overwritten it with the size in State::Version, which is
    // zero unless a test sets it.
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    return true;
}

bool GetNativeSystemInfo(SYSTEM_INFO* info) {
    if (!Get().HasNativeSystemInfo) return false;
    // Writes this one field and leaves the others as the caller had them. The value is separate
    // from the one GetSystemInfo gives, so a test can play a 32-bit program on 64-bit Windows.
    info->wProcessorArchitecture = Get().NativeArchitecture;
    return true;
}

void GetSystemInfo(SYSTEM_INFO* info) { info->wProcessorArchitecture = Get().Architecture; }

bool GetProductInfo(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t* type) {
    if (!Get().HasProductInfo) return false;
    *type = Get().ProductType;
    return true;
}

int GetSystemMetrics(int index) { return index == SM_SERVERR2 ? Get().ServerR2 : 0; }

bool GetHostOsInfo(HostOsInfo* info) {
    if (!Get().HasHostOsInfo) return false;
    *info = Get().HostOs;
    return true;
}

void GetSystemTime(SYSTEMTIME* time) { *time = Get().Time; }

std::uint32_t GetModuleFileNameA(HMODULE module, char* fileName, std::uint32_t size) {
    const std::string& path = Get().ModuleFileName;
    // The path is given whole or not at all: 10 characters need a size of 11 and return 10. Only
    // the program itself, a null module, has a path here.
    if (module != nullptr || size == 0 || path.empty() || path.size() >= size) {
        if (size != 0) fileName[0] = '\0';
        return 0;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<std::uint32_t>(path.size());
}

HANDLE GetCurrentProcess() { return testdouble::ProcessHandle; }

char** ProgramArguments(int argc, char** argv, int* count) {
    *count = argc;
    return argv;
}

// The module handle is the address of the entry in State::Libraries. A map does not move its
// entries, so the handle holds until the test erases that entry or calls Reset. Loading twice
// gives the same handle and counts twice.
HMODULE LoadLibraryA(const char* fileName) {
    const auto found = Get().Libraries.find(fileName);
    if (found == Get().Libraries.end()) return nullptr;
    ++Get().LoadedLibraries;
    return &found->second;
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    const auto& symbols = static_cast<testdouble::FakeLibrary*>(module)->Symbols;
    const auto found = symbols.find(name);
    return found == symbols.end() ? nullptr : const_cast<void*>(found->second);
}

bool FreeLibrary(HMODULE module) {
    if (module == nullptr) return false;
    // Lowers the count only; the entry stays, so its symbols can still be looked up.
    --Get().LoadedLibraries;
    return true;
}

// Knows only the exact addresses a test has entered; zero means the size is unknown.
std::uint32_t SymbolSize(const void* address) {
    const auto found = Get().SymbolSizes.find(address);
    return found == Get().SymbolSizes.end() ? 0 : found->second;
}

std::uint32_t ImageBytesFrom(HMODULE, const void* address) {
    const auto found = Get().ImageBytes.find(address);
    return found == Get().ImageBytes.end() ? 0 : found->second;
}

LoadFailure LastLoadFailure() { return {true, ""}; }

// Starts no child process. A queued answer comes first, then LoadsThatEnd, and if neither ends the
// probe the call runs right here in the test's own process.
ProbeOutcome ProbeInChild(const char* option, const char* argument, void (*call)(const void*), const void* context,
                          std::uint32_t, ProbeReport* report) {
    Get().Probes.push_back(std::string(option) + " " + argument);
    // Emptied before each probe, so a call that sends nothing does not hand on the report of the
    // one before.
    Get().SentReport.Length = 0;
    if (report != nullptr) report->Length = 0;
    if (!Get().ProbeAnswers.empty()) {
        const ProbeOutcome outcome = Get().ProbeAnswers.front();
        Get().ProbeAnswers.pop_front();
        // A queued Returned is used up but does not end the probe: the call still runs below, so
        // its report is real.
        if (outcome.End != ProbeEnd::Returned) return outcome;
    }
    // The argument has the form file:rest, and rfind from position 0 tests how it starts. The
    // colon keeps an entry "a.so" from matching "a.so.1:name".
    for (const auto& [file, outcome] : Get().LoadsThatEnd)
        if (std::string(argument).rfind(file + ":", 0) == 0 && std::string(option) == "--probe-library") return outcome;
    call(context);
    if (report != nullptr) *report = Get().SentReport;
    return {ProbeEnd::Returned, 0};
}

void PrepareProbeChild() {}

// A report that is too long is refused whole and the earlier one stays; a second report replaces
// the first.
bool SendProbeReport(const void* bytes, std::uint32_t length) {
    if (length > ProbeReportBytes) return false;
    std::memcpy(Get().SentReport.Bytes.data(), bytes, length);
    Get().SentReport.Length = length;
    return true;
}

const char* ProbeDetailName(const ProbeOutcome& outcome) {
    // Kept between calls so that the returned pointer stays valid, but only until the next call. A
    // detail of 3 reads "exit status 3" for an exit and "signal 3" otherwise.
    static std::string text;
    text = (outcome.End == ProbeEnd::Exited ? "exit status " : "signal ") + std::to_string(outcome.Detail);
    return text.c_str();
}

bool RenewWholePages(void* begin, std::size_t bytes) {
    Get().RenewedPages.push_back({begin, bytes});
    return true;
}

std::uint32_t AllowedProcessors(std::uint32_t* numbers, std::uint32_t most) {
    const std::vector<std::uint32_t>& allowed = Get().AllowedProcessors;
    for (std::size_t i = 0; i < allowed.size() && i < most; ++i) numbers[i] = allowed[i];
    // Returns how many there are, not how many were written: with 4 allowed and most at 2, it
    // writes 2 and returns 4, so the caller can tell that its array was too small.
    return static_cast<std::uint32_t>(allowed.size());
}

bool RunOnProcessors(const std::uint32_t* numbers, std::uint32_t count) {
    if (count == 0) return false;
    // The new set is what AllowedProcessors answers from now on, so a program that restores the
    // old set adds a second entry to ProcessorChanges.
    Get().AllowedProcessors.assign(numbers, numbers + count);
    Get().ProcessorChanges.push_back(Get().AllowedProcessors);
    return true;
}

bool SetPriorityClass(HANDLE process, std::uint32_t priorityClass) {
    if (process != testdouble::ProcessHandle) return false;
    // Recorded before the refusal below, so PriorityChanges holds every class asked for and
    // PriorityClass only the last one granted.
    Get().PriorityChanges.push_back(priorityClass);
    if (priorityClass == platform::HIGH_PRIORITY_CLASS && Get().RefuseHighPriority) return false;
    Get().PriorityClass = priorityClass;
    return true;
}

// The steady figure's own tests feed counters of their own.
bool OpenCoreCycleCounter() { return false; }
std::uint64_t ReadCoreCycleCounter() { return 0; }

// The double's console is in memory already.
void StartMemoryConsole() { Get().MemoryConsoleStarted = true; }

OutputResult WriteStandardOutput(const char* text, std::size_t length, char* reason, std::size_t size) {
    State& s = Get();
    if (s.StandardOutputAnswer == OutputResult::Written) s.StandardOutput.append(text, length);
    // The reason is written only for Failed and is cut to fit size. An answer that is neither
    // Written nor Failed stores no text and gives no reason.
    if (s.StandardOutputAnswer == OutputResult::Failed && reason != nullptr && size > 0)
        std::snprintf(reason, size, "%s", "No space left on device");
    return s.StandardOutputAnswer;
}

bool QueryPerformanceCounter(std::int64_t* count) {
    if (count == nullptr) return false;
    *count = Get().PerformanceCount;
    // Moved after the value is given: by default the first query gives 0 and the second 1000, one
    // microsecond apart at the default frequency.
    Get().PerformanceCount += Get().PerformanceStep;
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    if (frequency == nullptr) return false;
    *frequency = Get().PerformanceFrequency;
    return true;
}

std::uint32_t OemTextToUtf8(const char* text, std::uint32_t length, char* out, std::uint32_t size) {
    return Cp437TextToUtf8(text, length, out, size);
}

// Ends the whole test process, so a test that gets here runs no further.
[[noreturn]] void ExitProcess(std::uint32_t code) { std::exit(static_cast<int>(code)); }

}  // namespace platform
