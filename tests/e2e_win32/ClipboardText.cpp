// Writes the clipboard's CF_OEMTEXT, as another Windows program would get it, into a file:
//   clipboard_text.exe <output file>
// Exit code 0 when the clipboard held that format, 1 when it did not, 2 on a usage error.
#include <cstdio>

#include "platform/Types.h"
#include "platform/win32/Win32Probe.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static char text[65536];
    const int bytes = win32probe::ClipboardBytes(platform::CF_OEMTEXT, text, sizeof text);
    if (bytes < 0) return 1;
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) return 2;
    std::fwrite(text, 1, static_cast<std::size_t>(bytes), file);
    return std::fclose(file) == 0 ? 0 : 2;
}
