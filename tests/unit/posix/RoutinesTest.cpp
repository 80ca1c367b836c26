// The Linux layer's libraries and probe, on real processes and a real shared object.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Platform.h"

namespace {

// Writes through the context, so the parent can tell from its own variable whether the call ran in
// another process.
void Returns(const void* context) { *static_cast<int*>(const_cast<void*>(context)) = 1; }
void Illegal(const void*) { __asm__ volatile("ud2"); }
// Assembly, because a store through a null pointer is undefined in C++ and the compiler could drop
// it.
void WritesToNull(const void*) { __asm__ volatile("movl $1, 0" ::: "memory"); }
// The empty assembly counts as a side effect; without one the compiler may assume that a loop
// ends.
void Hangs(const void*) {
    for (;;) __asm__ volatile("" ::: "memory");
}
void Exits(const void*) { std::_Exit(3); }
void Reports(const void*) {
    std::printf("not for the parent's output\n");
    platform::SendProbeReport("findings", 8);
    std::exit(0);  // flushes stdio's buffer, the copy of the parent's included
}

// Standard output into a file while body runs; what reached it.
template <typename Body>
std::string StandardOutputOf(Body body) {
    // Text buffered earlier must go to the real output, not into the file.
    std::fflush(stdout);
    char name[] = "/tmp/quendle-stdout-XXXXXX";
    const int file = ::mkstemp(name);
    const int kept = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    body();
    // Flushed while descriptor 1 is still the file; later, the body's buffered text would go to
    // the real output.
    std::fflush(stdout);
    ::dup2(kept, STDOUT_FILENO);
    ::close(kept);
    // Reads from offset 0 explicitly, since the descriptors share one file position and the writes
    // have moved it. At most 4096 bytes come back, and a failed read counts as no output.
    std::string text(4096, '\0');
    text.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(file, text.data(), text.size(), 0))));
    ::close(file);
    ::unlink(name);
    return text;
}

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
        const platform::ProbeOutcome outcome = platform::ProbeInChild("unused", "unused", c.Call, &touched, 300, nullptr);
        EXPECT_EQ(outcome.End, c.End) << c.Name;
        if (c.Detail != nullptr) {
            EXPECT_STREQ(platform::ProbeDetailName(outcome), c.Detail) << c.Name;
        }
        EXPECT_EQ(touched, 0) << c.Name << ": the call ran in the child, not here";
    }
}

TEST(Probe, TheChildsReportReachesTheParentAndItsOutputGoesNowhere) {
    platform::ProbeReport report{};
    platform::ProbeOutcome outcome{};
    const std::string output = StandardOutputOf([&] {
        // Still in stdio's buffer when the child starts, so the child holds a copy that its
        // std::exit flushes. If that reached the parent's file, the text would appear twice.
        std::printf("the parent's, unflushed: ");
        outcome = platform::ProbeInChild("unused", "unused", Reports, nullptr, 2000, &report);
    });
    EXPECT_EQ(outcome.End, platform::ProbeEnd::Returned);
    ASSERT_EQ(report.Length, 8u);
    EXPECT_EQ(std::memcmp(report.Bytes.data(), "findings", 8), 0);
    EXPECT_EQ(output, "the parent's, unflushed: ") << "once, and nothing of the child's";

    // A stale length, to show that a probe without a report sets it to 0 rather than leaving the
    // last one.
    report.Length = 99;
    outcome = platform::ProbeInChild("unused", "unused", Exits, nullptr, 2000, &report);
    EXPECT_EQ(outcome.End, platform::ProbeEnd::Exited);
    EXPECT_EQ(report.Length, 0u) << "it sent nothing";
}

TEST(Probe, TheParentsOwnSignalHandlersDoNotRunInTheChild) {
    // The child would change only its own copy, so 0 here shows just that the parent did not
    // crash. The outcome tells about the child: had the handler run there, it would have exited
    // with 0 instead of dying by the signal.
    static int handled = 0;
    struct sigaction handler {}, before {};
    handler.sa_handler = [](int) {
        handled = 1;
        std::_Exit(0);  // a handler that "recovers": the crash would read as a return
    };
    sigaction(SIGSEGV, &handler, &before);
    const platform::ProbeOutcome outcome = platform::ProbeInChild("unused", "unused", WritesToNull, nullptr, 2000, nullptr);
    // Put back before the checks, so that a later crash in this process is not turned into an exit
    // with status 0.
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
    // The size of the code depends on the compiler, so it need only be above 0; the label's is
    // exact, 12 characters and the terminator, 13.
    EXPECT_GT(platform::SymbolSize(routine), 0u);
    EXPECT_EQ(platform::SymbolSize(label), sizeof "Test / right");
    EXPECT_EQ(platform::SymbolSize(static_cast<const char*>(routine) + 1), 0u) << "no symbol starts there";
    EXPECT_EQ(platform::GetProcAddress(library, "no_such_symbol"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(library));
    EXPECT_EQ(platform::LoadLibraryA(QUENDLE_SOURCE_DIR "/README.md"), nullptr) << "a text file is no library";
    const platform::LoadFailure failure = platform::LastLoadFailure();
    EXPECT_TRUE(failure.NoLibrary);
    EXPECT_NE(std::strstr(failure.Text, "README.md"), nullptr) << failure.Text;
}

TEST(Libraries, WhatALibrarysStartUpCodeWritesDoesNotReachStandardOutput) {
    platform::HMODULE library = nullptr;
    const std::string output = StandardOutputOf([&] {
        // Text on both sides of the load shows that standard output works again afterwards: were
        // descriptor 1 left pointing elsewhere, the closing flush would not bring "after" to the
        // file.
        std::printf("before, ");
        library = platform::LoadLibraryA(QUENDLE_LOUD_ROUTINES);
        std::printf("after");
    });
    ASSERT_NE(library, nullptr);
    EXPECT_NE(platform::GetProcAddress(library, "widen_loud"), nullptr);
    EXPECT_EQ(output, "before, after");
    platform::FreeLibrary(library);
}

}  // namespace
