#include <cstdio>

#include "app/Batch.h"
#include "app/CommandLine.h"
#include "app/Compare.h"
#include "app/Driver.h"
#include "app/Routines.h"
#include "app/Table.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    using namespace quendle;
    int count = 0;
    char** arguments = platform::ProgramArguments(argc, argv, &count);
    const CommandLine line = ParseCommandLine(count, arguments);
    if (const int refused = LoadRoutines(line); refused != 0) return refused;
    switch (line.Mode) {
    case RunMode::Interactive: platform::RunConsoleProgram(RunProgram);
    case RunMode::Help: return WriteStandardOutput(UsageText) ? 0 : 1;
    case RunMode::Version: return WriteStandardOutput(VersionText()) ? 0 : 1;
    case RunMode::Report: return RunBatch(BatchFormat::Report);
    case RunMode::Json: return RunBatch(BatchFormat::Json, line.SteadyMs);
    case RunMode::Compare: return RunCompare(line.Files[0], line.Files[1], CompareFormat::Text);
    case RunMode::CompareJson: return RunCompare(line.Files[0], line.Files[1], CompareFormat::Json);
    case RunMode::ProbeRoutine: return RunRoutineProbe(line.Files[0]);
    case RunMode::ProbeLibrary: return RunLibraryProbe(line.Files[0]);
    case RunMode::Table: return RunTableCommand(line.TableFiles.data(), line.TableCount, TableFormat::Text, nullptr);
    case RunMode::TableCsv: return RunTableCommand(line.TableFiles.data(), line.TableCount, TableFormat::Csv, nullptr);
    case RunMode::TableJson: return RunTableCommand(line.TableFiles.data(), line.TableCount, TableFormat::Json, nullptr);
    case RunMode::TableSvg:
        return RunTableCommand(line.TableFiles.data(), line.TableCount, TableFormat::Svg, line.Files[0]);
    case RunMode::Csv:
    case RunMode::Svg:
    case RunMode::Budget:
    case RunMode::Refused: break;
    }
    std::fprintf(stderr, "%s\n", line.Refusal);
    return 2;
}
