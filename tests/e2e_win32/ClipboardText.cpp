// Writes the clipboard's text, as another Windows program would get it, into a file:
//   clipboard_text.exe <output file> [unicode]
// CF_OEMTEXT as its bytes, or with "unicode" CF_UNICODETEXT in UTF-8 (terminating zero
// left out). Exit code 0 when the clipboard held that format, 1 when it did not, 2 on a
// usage error.
#include <cstdio>
#include <cstring>

#include "platform/Types.h"
#include "platform/win32/Win32Probe.h"

// Taken before <windows.h> makes a macro of its name.
constexpr std::uint32_t OemTextFormat = platform::CF_OEMTEXT;

#include "platform/win32/Win32Support.h"

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "unicode") == 0)) return 2;
    static char text[65536 * 3];
    int bytes = 0;
    if (argc == 3) {
        static wchar_t wide[65536];
        if (win32probe::ClipboardWideText(wide, 65536) < 0) return 1;
        wide[65535] = L'\0';
        if (!platform::win32::WideToUtf8(wide, text, sizeof text)) return 1;
        bytes = static_cast<int>(std::strlen(text));
    } else {
        bytes = win32probe::ClipboardBytes(OemTextFormat, text, sizeof text);
        if (bytes < 0) return 1;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) return 2;
    std::fwrite(text, 1, static_cast<std::size_t>(bytes), file);
    return std::fclose(file) == 0 ? 0 : 2;
}
