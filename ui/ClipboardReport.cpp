#include "ui/ClipboardReport.h"

#include <cstdint>
#include <cstring>

#include "screen/Screens.h"
#include "bench/SlotTable.h"
#include "platform/Platform.h"
#include "screen/Console.h"

namespace quendle {

std::array<char, ReportBufferBytes> ReportBuffer{};

namespace {

constexpr char ReportOpening[] = "[code]\r\n";
constexpr char ReportClosing[] = "[/code]\r\n";
constexpr char LineBreak[] = "\r\n";

constexpr char OpenFailed[] = "OpenClipboard failed";
constexpr char AllocFailed[] = "GlobalAlloc failed";
constexpr char HandOverFailed[] = "SetClipboardData failed";
constexpr char CloseFailed[] = "CloseClipboard failed";

constexpr char CopiedText[] = "Results copied as text into Win Clipboard";
// Where the clipboard is the terminal's, which cannot say whether it took the text.
constexpr char SentText[] = "Results sent as text to the terminal's clipboard";
constexpr char CopiedCaption[] = "Program Message";
constexpr std::uint32_t CopiedStyle = platform::MB_SYSTEMMODAL | platform::MB_ICONINFORMATION;
static_assert(CopiedStyle == 0x1040);

constexpr std::uint32_t BlockFlags = platform::GMEM_MOVEABLE | platform::GMEM_DDESHARE;
static_assert(BlockFlags == 0x2002);

// Where slot 9's label starts: every failure text starts there.
constexpr int FailureColumn = LabelColumn;
constexpr int FailureRow = SlotRow(9);
static_assert(FailureColumn == 4 && FailureRow == 22);

enum class LineEnd { None, CrLf };

void TellFailure(const char* text, LineEnd end) {
    MoveCursor(FailureColumn, FailureRow);
    WriteStdText(text);
    if (end == LineEnd::CrLf) WriteStdText(LineBreak);
}

// The report text, terminating zero included, into a fresh block; null when there is none.
platform::HGLOBAL FilledBlock(std::size_t bytes) {
    const platform::HGLOBAL block = platform::GlobalAlloc(BlockFlags, bytes);
    if (block == nullptr) return nullptr;
    void* target = platform::GlobalLock(block);
    if (target == nullptr) {
        platform::GlobalFree(block);
        return nullptr;
    }
    std::memcpy(target, ReportBuffer.data(), bytes);
    platform::GlobalUnlock(block);
    return block;
}

}  // namespace

void BuildReport() {
    char* out = ReportBuffer.data();
    std::memcpy(out, ReportOpening, sizeof ReportOpening - 1);
    out += sizeof ReportOpening - 1;

    // The buffer has room for the whole screen and no more.
    const std::uint32_t rows = ReportRowCount < ScreenRows ? ReportRowCount : ScreenRows;
    const std::uint32_t cells = rows * ScreenColumns;
    int column = 0;
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        const char character = static_cast<char>(ResultsCapture.Cells[cell].Char & 0xFF);
        if (character == '\0') break;  // a zero byte ends the text where it stands
        *out++ = character;
        if (++column == ScreenColumns) {
            *out++ = '\r';
            *out++ = '\n';
            column = 0;
        }
    }
    std::memcpy(out, ReportClosing, sizeof ReportClosing);
}

bool CopyReport() {
    const std::size_t bytes = std::strlen(ReportBuffer.data()) + 1;
    if (!platform::OpenClipboard(nullptr)) {
        TellFailure(OpenFailed, LineEnd::CrLf);
        return false;
    }
    platform::EmptyClipboard();

    bool handedOver = false;
    const platform::HGLOBAL block = FilledBlock(bytes);
    if (block == nullptr) {
        TellFailure(AllocFailed, LineEnd::CrLf);
    } else if (platform::SetClipboardData(platform::CF_OEMTEXT, block) == nullptr) {
        TellFailure(HandOverFailed, LineEnd::CrLf);
        // The clipboard did not take the block, so it is still ours to release.
        platform::GlobalFree(block);
    } else {
        handedOver = true;
    }

    if (!platform::CloseClipboard()) TellFailure(CloseFailed, LineEnd::None);
    return handedOver;
}

void CopyCommand() {
    BuildReport();
    if (CopyReport())
        platform::MessageBoxA(nullptr, platform::ClipboardTookText() ? CopiedText : SentText, CopiedCaption,
                              CopiedStyle);
}

}  // namespace quendle
