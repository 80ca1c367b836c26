// The pieces of the routine probe that the Windows layer's tests reach.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

namespace platform::win32 {

// How a probe's process ended, from its exit code: 0 returned, an exception's code (as the
// child's filter ends it with) a fault, anything else another exit.
ProbeOutcome ProbeOutcomeOfExitCode(std::uint32_t code);

// One argument appended to a command line so that the C run-time's parsing of it gives the
// text back unchanged (quotes, and backslashes before them, escaped); false where the
// line's size characters do not hold it with its zero.
bool AppendArgument(wchar_t* line, std::size_t size, const wchar_t* argument);

}  // namespace platform::win32
