// Prints the code pages Windows gives this process, "OEM ANSI", as the tests that set
// the locale of Wine check what it chose:  code_page.exe
#include <cstdio>

#include "platform/win32/Win32Probe.h"

int main() {
    std::printf("%u %u\n", win32probe::OemCodePage(), win32probe::AnsiCodePage());
    return 0;
}
