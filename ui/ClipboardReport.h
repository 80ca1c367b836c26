// The Copy command: the upper rows of the results screen as text on the clipboard.
#pragma once

#include <array>
#include <cstddef>

#include "screen/ScreenImage.h"

namespace quendle {

// "[code]\r\n", up to all 40 rows of 90 characters and CR LF, "[/code]\r\n" and the zero.
constexpr std::size_t ReportBufferBytes = 17 + 92 * ScreenRows + 1;

// One zero-terminated OEM text, rebuilt by every Copy.
extern std::array<char, ReportBufferBytes> ReportBuffer;

// ReportRowCount rows of ResultsCapture's characters into ReportBuffer.
void BuildReport();
// ReportBuffer onto the clipboard as CF_OEMTEXT; true when the clipboard took it.
bool CopyReport();
// BuildReport, CopyReport and, when the copy worked, a confirmation box.
void CopyCommand();

}  // namespace quendle
