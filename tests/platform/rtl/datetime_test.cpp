/*
 * Checks the day-number calendar used by the library: day 0 is the epoch, whole days count up from
 * it, the fraction is the time of day, and an invalid date raises EConvertError with a German
 * message.
 */
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

using namespace quandor;

TEST(DateTime, EncodeAndDecodeAroundTheEpoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    // The result is 2 because day 1 is the last day of 1899, one day after the epoch.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    int y = 0, m = 0, d = 0;
    // The .75 fraction is a time of day and must not change the decoded date.
    DecodeDate(36526.75, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20000101);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 16)), 4); // a Wednesday
}

TEST(DateTime, InvalidDateRaisesTheGermanMessage) {
    try {
        EncodeDate(2005, 2, 29);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"Ungültiges Argument zum Codieren des Datums"_qs);
    }
}

TEST(DateTime, IncMonthClipsTheDayAndKeepsTheTime) {
    const TDateTime t = EncodeTime(8, 0, 0, 0);
    // A month too short for the day clips to its last day: 31 January plus one month in a leap
    // year lands on 29 February, with the 08:00 fraction carried over.
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2004, 1, 31) + t, 1), EncodeDate(2004, 2, 29) + t);
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2004, 3, 15), -3), EncodeDate(2003, 12, 15));
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2004, 2, 29), 12), EncodeDate(2005, 2, 28));
}
