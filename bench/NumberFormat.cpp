/*
 * Groups a count's digits by threes through the platform's formatter, into one shared buffer that
 * the next count overwrites. PrepareNumberFormat must run first, as it fills the format
 * FormatCount passes on; GroupedLength then turns that result into a length.
 */
#include "bench/NumberFormat.h"

#include <cstring>

#include "platform/Platform.h"

namespace quendle {

std::array<char, 4> ThousandsSeparator{'.', 0, 0, 0};
std::array<char, 255> GroupedText{};

namespace {
char DecimalSeparator[] = ",";
platform::NUMBERFMTA CountFormat{};
}  // namespace

void PrepareNumberFormat() {
    ThousandsSeparator = {'.', 0, 0, 0};
    platform::GetLocaleInfoA(platform::LOCALE_USER_DEFAULT, platform::LOCALE_STHOUSAND, ThousandsSeparator.data(),
                             static_cast<int>(ThousandsSeparator.size()));
    ThousandsSeparator.back() = '\0';
    platform::CharToOemA(ThousandsSeparator.data(), ThousandsSeparator.data());
    // The second 0 asks for no leading zero, so a count of zero can come out as empty text.
    CountFormat = {0, 0, 3, DecimalSeparator, ThousandsSeparator.data(), 0};
}

int FormatCount(const char* decimalText) {
    return platform::GetNumberFormatA(0, 0, decimalText, &CountFormat, GroupedText.data(),
                                      static_cast<int>(GroupedText.size()));
}

int GroupedLength(const char* decimalText, int formatResult) {
    // The result counts the terminating zero: 6 for "1.234" gives 5.
    if (formatResult > 1) return formatResult - 1;
    // Better the plain digits than a length of -1, or than the empty text that some
    // platforms give for a zero.
    const std::size_t n = std::strlen(decimalText);
    std::memcpy(GroupedText.data(), decimalText, n + 1);
    return static_cast<int>(n);
}

}  // namespace quendle
