/*
 * Parses the command line, loads the routines it names and hands over to the chosen run; a refused
 * command line or library ends the process early.
 */
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Routines.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    using namespace quendle;
    int count = 0;
    char** arguments = platform::ProgramArguments(argc, argv, &count);
    const CommandLine line = ParseCommandLine(count, arguments);
    if (const int refused = LoadRoutines(line); refused != 0) return refused;
    if (line.Run != nullptr) return line.Run(line);
    std::fprintf(stderr, "%s\n", line.Refusal);
    return 2;
}
