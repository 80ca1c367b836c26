// Batch mode: one pass with no user and no terminal, its results on standard output.
#pragma once

#include <cstddef>
#include <string>

#include "app/RunRecord.h"

namespace quendle {

enum class BatchFormat { Report, Json };

// The whole run: start-up, the warm-up and one pass over an in-memory console, then the
// output; the JSON's steady figures take steadyMs, or are searched for where it is 0.
// 0, or 1 when standard output did not take it (with a line on standard error).
int RunBatch(BatchFormat format, std::uint32_t steadyMs = 0);

// The clipboard report of the last pass in UTF-8, one "\n" per line.
std::string ReportText();
// A run as one JSON document (its keys are documented in the README): formatted only.
std::string JsonText(const RunRecord& run);

// The exit status where standard output's reader went away: the one of a process that
// SIGPIPE ended, on every platform.
constexpr std::uint32_t ClosedPipeStatus = 141;

// All of text onto standard output; false, with a line on standard error, when it failed.
// A closed pipe ends the process quietly with ClosedPipeStatus.
bool WriteStandardOutput(const std::string& text);

}  // namespace quendle
