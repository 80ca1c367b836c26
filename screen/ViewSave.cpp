#include "screen/ViewSave.h"

#include <array>

#include "screen/Screens.h"
#include "screen/ImageForms.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/ScreenFiles.h"
#include "screen/ScreenImage.h"

namespace quendle {

namespace {

PackedScreen ScreenFileBuffer{};
CellImage ViewedScreen{};
CellImage SaveCapture{};
std::array<char, FileNameBytes> OpenFileName{};
std::array<char, FileNameBytes> SaveFileName{};

// One description and one pattern; the literal's own zero ends the list.
constexpr char PopFilter[] = "POP files *.pop\0*.pop\0";
static_assert(sizeof PopFilter == 23);

constexpr char OpenTitle[] = "Open a Screen File to Display";
constexpr char SaveTitle[] = "Save a Screen File to Disk";

// The size of the record on 32-bit Windows, which the Win32 layer hands on.
constexpr std::uint32_t DialogRecordSize = 76;
constexpr std::uint32_t OpenFlags =
    platform::OFN_HIDEREADONLY | platform::OFN_FILEMUSTEXIST | platform::OFN_EXPLORER | platform::OFN_LONGNAMES;
constexpr std::uint32_t SaveFlags =
    platform::OFN_OVERWRITEPROMPT | platform::OFN_HIDEREADONLY | platform::OFN_EXPLORER | platform::OFN_LONGNAMES;
static_assert(OpenFlags == 0x281004 && SaveFlags == 0x280006);

constexpr char Banner[] = " Saved Screen File - Press any key to Return to Main ";
constexpr std::uint32_t BannerLength = sizeof Banner - 1;
static_assert(BannerLength == 53);
constexpr int BannerColumn = 20;
constexpr int BannerRow = 39;

constexpr char ReadFailed[] = "Error while reading File from Disk";
constexpr char MessageCaption[] = "Program Message";
constexpr std::uint32_t MessageStyle = platform::MB_SYSTEMMODAL | platform::MB_ICONINFORMATION;

platform::OPENFILENAMEA DialogRecord(void* owner, void* instance, const char* title, const char* filter,
                                     char* name, std::uint32_t flags) {
    platform::OPENFILENAMEA dialog{};
    dialog.lStructSize = DialogRecordSize;
    dialog.hwndOwner = owner;
    dialog.hInstance = instance;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = name;
    dialog.nMaxFile = FileNameBytes;
    dialog.lpstrTitle = title;
    dialog.Flags = flags;
    return dialog;
}

}  // namespace

char* AskOpenFileName(platform::HWND owner, void* instance, const char* title, const char* filter) {
    OpenFileName[0] = '\0';
    platform::OPENFILENAMEA dialog = DialogRecord(owner, instance, title, filter, OpenFileName.data(), OpenFlags);
    platform::GetOpenFileNameA(&dialog);
    return OpenFileName.data();
}

char* AskSaveFileName(platform::HWND owner, void* instance, const char* title, const char* filter) {
    SaveFileName[0] = '\0';
    platform::OPENFILENAMEA dialog = DialogRecord(owner, instance, title, filter, SaveFileName.data(), SaveFlags);
    platform::GetSaveFileNameA(&dialog);
    return SaveFileName.data();
}

void ViewCommand() {
    const char* name = AskOpenFileName(nullptr, nullptr, OpenTitle, PopFilter);
    if (name[0] == '\0') return;

    // What a short file does not supply shows as empty cells, not as the last screen viewed;
    // the widening writes low bytes only, so the image is cleared as well.
    ScreenFileBuffer = {};
    ViewedScreen = {};
    if (!ReadScreenFile(name, ScreenFileBuffer)) {
        platform::MessageBoxA(nullptr, ReadFailed, MessageCaption, MessageStyle);
        return;
    }
    WidenBytesScalar(ViewedScreen.Cells.data(), ScreenFileBuffer.data(), ScreenGroups);
    WriteScreen(ViewedScreen);
    SetTextColor(15, 4);
    PutText(BannerColumn, BannerRow, Banner, BannerLength);
    WaitKeyDown();  // consumed: the key that ends the display is no command
    WriteScreen(ResultsCapture);
}

void SaveCommand() {
    // Captured before the dialog, so the file holds the screen as it was when S was pressed.
    ReadScreen(SaveCapture);
    NarrowCells(ScreenFileBuffer.data(), SaveCapture.Cells.data());
    const char* name = AskSaveFileName(nullptr, nullptr, SaveTitle, PopFilter);
    if (name[0] == '\0') return;
    WriteScreenFile(name, ScreenFileBuffer);
}

}  // namespace quendle
