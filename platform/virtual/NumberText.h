// GetNumberFormatA's work for the layers that have no Windows to do it.
#pragma once

#include "platform/Types.h"

namespace platform {

// Formats a decimal text ("-"? digits ("." digits)?) by the record. Returns the number of
// characters written with the terminating zero, or 0 when the value is not a number or
// the text does not fit in size characters.
int FormatNumberText(const char* value, const NUMBERFMTA& format, char* out, int size);

}  // namespace platform
