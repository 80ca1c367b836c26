// Builds a POP screen file from its marked-up source: screen_generator <source> <file.pop>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "screentext/ScreenSource.h"

// The exit code is 2 for a wrong number of arguments, 1 for a failed read, build or write, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screen_generator <source.txt> <file.pop>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();

    quendle::PopScreen screen{};
    std::string error;
    if (!screentext::BuildScreen(source.str(), screen, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Opened after the build has succeeded, because opening truncates: a faulty source leaves an
    // earlier screen file as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&screen), sizeof screen);
    // Closing flushes the buffer, so the test below also catches a late write error.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
