#include "app/Driver.h"
#include "platform/Platform.h"

int main() { platform::RunConsoleProgram(quendle::RunProgram); }
