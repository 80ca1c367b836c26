// The digit grouping of the cycle counts, with the user's thousands separator.
#pragma once

#include <array>

namespace quendle {

extern std::array<char, 4> ThousandsSeparator;
// The grouped text of the last FormatCount.
extern std::array<char, 255> GroupedText;

void PrepareNumberFormat();
// Characters written into GroupedText with the terminating zero; 0 on failure.
int FormatCount(const char* decimalText);
// The length to write of the count just formatted: the grouped text, or where the
// platform could not group it (or gave no digit at all) the plain digits it was given,
// copied into GroupedText.
int GroupedLength(const char* decimalText, int formatResult);

}  // namespace quendle
