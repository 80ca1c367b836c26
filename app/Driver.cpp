#include "app/Driver.h"

#include <cstring>

#include "app/Routines.h"
#include "app/ScreenFilePlaces.h"
#include "screen/Screens.h"
#include "bench/NumberFormat.h"
#include "bench/SlotTable.h"
#include "bench/WarmUp.h"
#include "screen/Console.h"
#include "screen/DateStamp.h"
#include "screen/MainScreen.h"
#include "app/ScreenImages.h"
#include "sysinfo/CpuIdentification.h"
#include "sysinfo/OsDescription.h"
#include "ui/CommandLoop.h"

namespace quendle {

namespace {
// Everything the driver owns as it is when the process starts.
void ResetDriverState() {
    ExitRequested = 0;
    RerunRequested = 0;
    MainScreenImage = {};
    HelpScreen = {};
    InfoScreen = {};
    ResultsCapture = {};
    ResultsBlock = {};
    OsLine = {};
    CpuLine = {};
    CpuLevel = 0;
}

void ShowOsLine() {
    DescribeOs(OsLine.data());
    // The text keeps room for the line break: it ends the line and puts the cursor at
    // column 0 of the CPU row.
    OsLine[OsLine.size() - 3] = '\0';
    std::strcat(OsLine.data(), "\r\n");
    SetTextColor(14, 1);
    PutText(7, 1, OsLine.data(), static_cast<std::uint32_t>(std::strlen(OsLine.data())));
}

void ShowCpuLine() {
    const std::uint32_t described = DescribeCpu(CpuLine.data());
    CpuLevel = static_cast<std::uint16_t>(described & 0xFFFF);
    CollapseSpaces(CpuLine.data());
    SetTextColor(15, 1);
    PutText(7, 2, CpuLine.data(), static_cast<std::uint32_t>(std::strlen(CpuLine.data())));
}
}  // namespace

void StartUp() {
    ResetDriverState();

    PrepareNumberFormat();
    SaveHeader = WholeScreenHeader;
    SetupConsole();
    LoadScreenGeometry(MainScreen.Header);
    LoadStartScreens();
    ExpandScreen(MainScreenImage, MainScreen.Body);
    WriteScreen(MainScreenImage);
    SaveBlock(ResultsBlock.data(), ResultsBlockTop, ResultsBlockLeft, ResultsBlockBottom, ResultsBlockRight);
    SetTextColor(11, 1);
    FormatDateStamp();
    ShowOsLine();
    ShowCpuLine();
    SetTextColor(14, 1);
}

void RunPassAndCapture() {
    RunBenchmarkPass();
    ExitRequested = 0;
    ReadScreen(ResultsCapture);
    RerunRequested = 0;
}

int RunProgram() {
    StartUp();
    AdmitRoutines(TellInMessageBox);
    // The screen is up; the first pass waits until the core's clock is steady.
    WarmUpProcessor();
    for (;;) {
        RunPassAndCapture();
        CommandLoop();
        if (ExitRequested == 1 || RerunRequested != 1) break;
    }

    ShowCursor();
    SetTextColor(15, 0);
    ClearScreen();
    return 0;
}

}  // namespace quendle
