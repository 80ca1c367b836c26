/*
 * Builds the date and time line in a local copy of DateTemplate and prints it at its fixed place
 * on the screen. FormatDateStamp overwrites only the fields at the positions below, so the
 * template's other characters show through. The time comes from GetSystemTime and is therefore
 * UTC, not local time.
 */
#include "screen/DateStamp.h"

#include <cstdint>
#include <cstring>

#include "platform/Platform.h"
#include "screen/Console.h"

namespace quendle {

namespace {

constexpr int DayPosition = 0, MonthPosition = 3, CenturyPosition = 7, YearPosition = 9, HourPosition = 15,
              MinutePosition = 18;
constexpr unsigned FirstStampYear = 2000;
constexpr unsigned PairCount = DigitPairs.size() / 2;

void PutPair(char* text, int position, unsigned value) {
    // A value no SYSTEMTIME holds shows as dashes rather than as someone else's digits.
    if (value >= PairCount) {
        std::memcpy(text + position, "--", 2);
        return;
    }
    // Two characters per value: 7 copies characters 14 and 15. No zero is added.
    std::memcpy(text + position, DigitPairs.data() + 2 * value, 2);
}

void PutYear(char* text, unsigned year) {
    // For 2024 only "24" is written, and the century stays as the template has it.
    if (year >= FirstStampYear && year < FirstStampYear + PairCount) {
        PutPair(text, YearPosition, year - FirstStampYear);
        return;
    }
    // Outside the century the pairs cover, the real year takes the century's place too.
    if (year > 9999) {
        std::memcpy(text + CenturyPosition, "----", 4);
        return;
    }
    // Filled from the last digit back, so short years get leading zeros: 987 becomes "0987".
    for (int digit = 3; digit >= 0; --digit, year /= 10)
        text[CenturyPosition + digit] = static_cast<char>('0' + year % 10);
}

}  // namespace

void FormatDateStamp() {
    platform::SYSTEMTIME now{};
    platform::GetSystemTime(&now);

    char dateText[sizeof DateTemplate];
    std::memcpy(dateText, DateTemplate, sizeof DateTemplate);
    PutPair(dateText, DayPosition, now.wDay);
    if (now.wMonth >= 1 && now.wMonth <= 12)
        std::memcpy(dateText + MonthPosition, MonthNames + 4 * (now.wMonth - 1), 4);
    else
        std::memcpy(dateText + MonthPosition, "----", 4);
    PutYear(dateText, now.wYear);
    PutPair(dateText, HourPosition, now.wHour);
    PutPair(dateText, MinutePosition, now.wMinute);
    PutText(DateStampColumn, DateStampRow, dateText, DateTextLength);
}

}  // namespace quendle
