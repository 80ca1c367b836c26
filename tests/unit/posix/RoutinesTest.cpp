// The Linux layer's libraries and probe, on real processes and a real shared object.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace {

void Returns(const void* context) { *static_cast<int*>(const_cast<void*>(context)) = 1; }
void Illegal(const void*) { __asm__ volatile("ud2"); }
void WritesToNull(const void*) { __asm__ volatile("movl $1, 0" ::: "memory"); }
void Hangs(const void*) {
    for (;;) __asm__ volatile("" ::: "memory");
}
void Exits(const void*) { std::_Exit(3); }

TEST(Probe, EachWayACallEndsAsTheParentSeesIt) {
    struct Case {
        const char* Name;
        void (*Call)(const void*);
        platform::ProbeEnd End;
        const char* Detail;
    };
    const Case cases[] = {
        {"returns", Returns, platform::ProbeEnd::Returned, nullptr},
        {"ud2", Illegal, platform::ProbeEnd::IllegalInstruction, "SIGILL"},
        {"a write to address 0", WritesToNull, platform::ProbeEnd::Crashed, "SIGSEGV"},
        {"a loop", Hangs, platform::ProbeEnd::Hung, nullptr},
        {"_Exit(3)", Exits, platform::ProbeEnd::Exited, "exit status 3"},
    };
    for (const Case& c : cases) {
        int touched = 0;
        const platform::ProbeOutcome outcome = platform::ProbeInChild("unused", c.Call, &touched, 300);
        EXPECT_EQ(outcome.End, c.End) << c.Name;
        if (c.Detail != nullptr) {
            EXPECT_STREQ(platform::ProbeDetailName(outcome), c.Detail) << c.Name;
        }
        EXPECT_EQ(touched, 0) << c.Name << ": the call ran in the child, not here";
    }
}

TEST(Probe, TheParentsOwnSignalHandlersDoNotRunInTheChild) {
    static int handled = 0;
    struct sigaction handler {}, before {};
    handler.sa_handler = [](int) {
        handled = 1;
        std::_Exit(0);  // a handler that "recovers": the crash would read as a return
    };
    sigaction(SIGSEGV, &handler, &before);
    const platform::ProbeOutcome outcome = platform::ProbeInChild("unused", WritesToNull, nullptr, 2000);
    sigaction(SIGSEGV, &before, nullptr);
    EXPECT_EQ(outcome.End, platform::ProbeEnd::Crashed);
    EXPECT_EQ(handled, 0);
}

TEST(Libraries, SymbolsAndTheirSizesFromARealSharedObject) {
    const platform::HMODULE library = platform::LoadLibraryA(QUENDLE_TEST_ROUTINES);
    ASSERT_NE(library, nullptr);
    const void* routine = platform::GetProcAddress(library, "widen_right");
    const void* label = platform::GetProcAddress(library, "widen_right_label");
    ASSERT_NE(routine, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(platform::SymbolSize(routine), 0u);
    EXPECT_EQ(platform::SymbolSize(label), sizeof "Test / right");
    EXPECT_EQ(platform::SymbolSize(static_cast<const char*>(routine) + 1), 0u) << "no symbol starts there";
    EXPECT_EQ(platform::GetProcAddress(library, "no_such_symbol"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(library));
    EXPECT_EQ(platform::LoadLibraryA(QUENDLE_SOURCE_DIR "/README.md"), nullptr) << "a text file is no library";
}

}  // namespace
