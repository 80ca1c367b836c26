/*
 * Checks the date and time stamp in the top row of the screen against a clock the tests set. Each
 * round resets the test double, gives it a time, sets up the console and lets FormatDateStamp
 * write, then reads the cells back. That order matters, since the stamp takes its time from the
 * double and writes to the console set up just before.
 */
#include <gtest/gtest.h>

#include "platform/testdouble/TestDouble.h"
#include "screen/Console.h"
#include "screen/DateStamp.h"

namespace {

struct StampCase {
    // Day of week stands before day, so {2026, 3, 0, 7, ...} is Sunday the 7th of March.
    platform::SYSTEMTIME Time;  // year, month, day of week, day, hour, minute, second, ms
    const char* Expected;
};

// The rows take in both ends of the day, a leap day and the years on either side of 2000 and 2060.
// 23:59:59.999 stays 23:59, as seconds are cut and not rounded. A year of five digits, 30827, does
// not fit the four places and comes out as dashes.
constexpr StampCase StampCases[] = {
    {{2000, 1, 6, 1, 0, 0, 0, 0}, "01-Jan-2000 at 00:00 GMT"},
    {{2059, 12, 3, 31, 23, 59, 59, 999}, "31-Dec-2059 at 23:59 GMT"},
    {{2026, 3, 0, 7, 4, 5, 30, 0}, "07-Mar-2026 at 04:05 GMT"},
    {{2024, 2, 4, 29, 12, 30, 0, 0}, "29-Feb-2024 at 12:30 GMT"},
    {{2060, 1, 4, 1, 0, 0, 0, 0}, "01-Jan-2060 at 00:00 GMT"},
    {{1999, 12, 5, 31, 23, 59, 0, 0}, "31-Dec-1999 at 23:59 GMT"},
    {{1601, 6, 0, 15, 8, 9, 0, 0}, "15-Jun-1601 at 08:09 GMT"},
    {{30827, 12, 0, 31, 23, 59, 0, 0}, "31-Dec----- at 23:59 GMT"},
};

TEST(DateStamp, WritesDayMonthYearHourAndMinuteInTheCurrentAttribute) {
    for (const StampCase& c : StampCases) {
        testdouble::Reset();
        testdouble::Get().Time = c.Time;
        quendle::SetupConsole();
        // The brackets stand in columns 62 and 87, with the 24 characters of the stamp between
        // them. Their survival shows that it writes neither too far left nor too far right.
        quendle::PutText(62, 0, "[........................]", 26);
        // Set after the brackets are drawn, so the stamp's cells must take the new colour: 11 + 1
        // * 16 is 0x1B.
        quendle::SetTextColor(11, 1);
        quendle::FormatDateStamp();
        EXPECT_EQ(testdouble::Text(62, 0, 26), std::string("[") + c.Expected + "]") << "year " << c.Time.wYear;
        for (int column = 63; column < 87; ++column)
            ASSERT_EQ(testdouble::Get().Console.Cell(column, 0).Attributes, 0x1B) << "column " << column;
    }
}

TEST(DateStamp, NamesEveryMonth) {
    constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::uint16_t month = 1; month <= 12; ++month) {
        testdouble::Reset();
        testdouble::Get().Time = {2031, month, 0, 9, 10, 20, 0, 0};
        quendle::SetupConsole();
        quendle::FormatDateStamp();
        // Months count from 1 and the table from 0, hence month - 1.
        EXPECT_EQ(testdouble::Text(63, 0, 24), std::string("09-") + Months[month - 1] + "-2031 at 10:20 GMT")
            << "month " << month;
    }
}

}  // namespace
