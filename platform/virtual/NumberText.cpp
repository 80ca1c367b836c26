/*
 * Checks the whole value first, then builds the result in a local buffer and copies it out only
 * once it is known to fit. A failed call therefore leaves out as it was.
 */
#include "platform/virtual/NumberText.h"

#include <cstring>

namespace platform {

int FormatNumberText(const char* value, const NUMBERFMTA& format, char* out, int size) {
    if (!value || !out || size <= 0 || !format.lpDecimalSep || !format.lpThousandSep) return 0;
    const char* p = value;
    const bool negative = *p == '-';
    if (negative) ++p;
    const char* integer = p;
    while (*p >= '0' && *p <= '9') ++p;
    std::size_t integerDigits = static_cast<std::size_t>(p - integer);
    // Stays null without a point; it is read only below fractionDigits, which is then 0.
    const char* fraction = nullptr;
    std::size_t fractionDigits = 0;
    if (*p == '.') {
        fraction = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        fractionDigits = static_cast<std::size_t>(p - fraction);
    }
    // "5." and ".5" pass; ".", "-" and "1e5" do not.
    if (*p != '\0' || (integerDigits == 0 && fractionDigits == 0)) return 0;
    // Leading zeros carry nothing.
    while (integerDigits > 1 && *integer == '0') {
        // The last digit is kept, so "007" becomes "7" and "000" becomes "0".
        ++integer;
        --integerDigits;
    }

    char text[512];
    std::size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < sizeof text) text[n++] = c;
    };
    auto putText = [&](const char* s) {
        while (*s) put(*s++);
    };
    if (negative && format.NegativeOrder == 0) put('(');
    if (negative && format.NegativeOrder == 1) put('-');
    // A Grouping of 0 gives a group of 0, which means no separators.
    const std::size_t group = format.Grouping % 10 == 0 ? format.Grouping / 10 : format.Grouping;
    if (integerDigits == 0 || (integerDigits == 1 && *integer == '0')) {
        // Without LeadingZero, "0.5" at two decimals becomes ".50".
        if (format.LeadingZero || format.NumDigits == 0) put('0');
    } else {
        for (std::size_t i = 0; i < integerDigits; ++i) {
            put(integer[i]);
            // For 1234567 in threes, six digits are left after the 1 and three after the 4:
            // "1,234,567".
            const std::size_t left = integerDigits - i - 1;
            if (group != 0 && left != 0 && left % group == 0) putText(format.lpThousandSep);
        }
    }
    if (format.NumDigits > 0) {
        putText(format.lpDecimalSep);
        // Missing decimals are filled up: "1.5" at three becomes "1.500".
        for (std::uint32_t i = 0; i < format.NumDigits; ++i) put(i < fractionDigits ? fraction[i] : '0');
    }
    if (negative && format.NegativeOrder == 0) put(')');
    // "1,234" needs a size of 6, and 6 is returned.
    if (n + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return static_cast<int>(n + 1);
}

}  // namespace platform
