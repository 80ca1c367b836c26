#include "ui/CommandLoop.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "screen/Screens.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/ViewSave.h"
#include "ui/ClipboardReport.h"

namespace quendle {

std::uint32_t ExitRequested = 0;
std::uint32_t RerunRequested = 0;

namespace {

enum class LoopStep { ReadNextKey, ReturnToDriver };

using CommandProc = LoopStep (*)();

struct KeyCommand {
    std::uint16_t VirtualKey;
    CommandProc Run;
};

// Help and Info: the image until the next key-down, which is consumed whatever it is.
void ShowUntilKey(const CellImage& image) {
    WriteScreen(image);
    WaitKeyDown();
    WriteScreen(ResultsCapture);
}

LoopStep RunPressed() {
    RerunRequested = 1;
    // The next pass starts on blank result columns.
    RestoreBlock(ResultsBlock.data(), ResultsBlockTop, ResultsBlockLeft, ResultsBlockBottom, ResultsBlockRight);
    return LoopStep::ReturnToDriver;
}

LoopStep CopyPressed() {
    CopyCommand();
    return LoopStep::ReadNextKey;
}

LoopStep EscPressed() {
    ExitRequested = 1;
    return LoopStep::ReturnToDriver;
}

LoopStep HelpPressed() {
    ShowUntilKey(HelpScreen);
    return LoopStep::ReadNextKey;
}

LoopStep ExitPressed() {
    ConfirmExit();
    return ExitRequested == 1 ? LoopStep::ReturnToDriver : LoopStep::ReadNextKey;
}

LoopStep InfoPressed() {
    ShowUntilKey(InfoScreen);
    return LoopStep::ReadNextKey;
}

LoopStep SavePressed() {
    SaveCommand();
    return LoopStep::ReadNextKey;
}

LoopStep ViewPressed() {
    ViewCommand();
    return LoopStep::ReadNextKey;
}

// No two commands share a key, so the order has no visible effect.
constexpr std::array<KeyCommand, 9> CommandTable{{
    {0x52, RunPressed},   // R
    {0x43, CopyPressed},  // C
    {platform::VK_ESCAPE, EscPressed},
    {0x48, HelpPressed},  // H
    {platform::VK_F1, HelpPressed},
    {0x45, ExitPressed},  // E
    {0x49, InfoPressed},  // I
    {0x53, SavePressed},  // S
    {0x56, ViewPressed},  // V
}};

// Null for a key that is not a command.
CommandProc CommandFor(std::uint16_t virtualKey) {
    const auto found = std::find_if(CommandTable.begin(), CommandTable.end(),
                                    [virtualKey](const KeyCommand& entry) { return entry.VirtualKey == virtualKey; });
    return found == CommandTable.end() ? nullptr : found->Run;
}

constexpr char ExitQuestion[] = "Confirm exit the program ?";
constexpr char ExitCaption[] = "Exit Program";
constexpr std::uint32_t ExitBoxStyle = platform::MB_SYSTEMMODAL | platform::MB_ICONQUESTION | platform::MB_YESNO;
static_assert(ExitBoxStyle == 0x1024);

}  // namespace

void CommandLoop() {
    // WaitKeyDown answers Esc once input cannot be read, so the loop always ends.
    for (;;) {
        const CommandProc command = CommandFor(WaitKeyDown());
        if (command != nullptr && command() == LoopStep::ReturnToDriver) return;
    }
}

void ConfirmExit() {
    if (platform::MessageBoxA(nullptr, ExitQuestion, ExitCaption, ExitBoxStyle) == platform::IDYES) ExitRequested = 1;
}

}  // namespace quendle
