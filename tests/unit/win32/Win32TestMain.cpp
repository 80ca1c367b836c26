// The tests of the Windows layer run inside a real console, which is the thing under test,
// so their report goes to a file (--log=<path>) and not to standard output.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

namespace {

class FileReport : public testing::EmptyTestEventListener {
public:
    explicit FileReport(std::FILE* file) : file_(file) {}

    // Written before the case runs, so that a case that ends the program (an abort, a
    // fault) is named in the report even though it never gets a verdict.
    void OnTestStart(const testing::TestInfo& test) override {
        std::fprintf(file_, "[ RUN     ] %s.%s\n", test.test_suite_name(), test.name());
        std::fflush(file_);
    }
    // In GoogleTest's own words, so the summary of scripts/test finds a skip's reason too.
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed() && !result.skipped()) return;
        std::fprintf(file_, "%s:%d: %s\n%s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                     result.skipped() ? "Skipped" : "Failure", result.summary());
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        const char* verdict = test.result()->Skipped() ? "SKIPPED" : test.result()->Passed() ? "OK" : "FAILED";
        std::fprintf(file_, "[ %7s ] %s.%s\n", verdict, test.test_suite_name(), test.name());
        std::fflush(file_);
    }
    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        std::fprintf(file_, "%d tests, %d passed, %d failed, %d skipped\n", unit.test_to_run_count(),
                     unit.successful_test_count(), unit.failed_test_count(), unit.skipped_test_count());
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

}  // namespace

// The process a probe of the routine tests starts: this program again (Win32RoutinesTest).
int RunProbedCall(const char* name);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--probe-routine") == 0) return RunProbedCall(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    const char* log = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--log=", 6) == 0) log = argv[i] + 6;
    std::FILE* file = log ? std::fopen(log, "w") : nullptr;
    if (file) {
        testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
        delete listeners.Release(listeners.default_result_printer());
        listeners.Append(new FileReport(file));
    }
    const int result = RUN_ALL_TESTS();
    if (file) std::fclose(file);
    return result;
}
