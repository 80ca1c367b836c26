// The date stamp in the main screen's top border.
#pragma once

#include <array>

namespace quendle {

// "00" to "59": entry n is characters 2n and 2n + 1.
constexpr std::array<char, 120> MakeDigitPairs() {
    std::array<char, 120> pairs{};
    for (int n = 0; n < 60; ++n) {
        pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
        pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}
inline constexpr std::array<char, 120> DigitPairs = MakeDigitPairs();

// Month m (1 = January) is characters 4(m - 1) to 4(m - 1) + 3.
inline constexpr char MonthNames[] = "Jan-Feb-Mar-Apr-May-Jun-Jul-Aug-Sep-Oct-Nov-Dec-";

inline constexpr char DateTemplate[] = "gg-mmm-20yy at hh:mm GMT";
constexpr int DateTextLength = 24;
static_assert(sizeof DateTemplate == DateTextLength + 1);
constexpr int DateStampColumn = 63, DateStampRow = 0;

// Writes the current UTC date and time into the top border, in the current attribute.
void FormatDateStamp();

}  // namespace quendle
