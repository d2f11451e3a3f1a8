/*
 * Converts between TDateTime, a double counting days since 1899-12-30 with the time of day as its
 * fraction, and calendar fields or QDateTime. Every decoder goes through split(), which rounds to
 * the millisecond and separates whole days from the time of day. The date part is the truncated
 * day count and the time part is never negative, so -1.25 means day -1 at 06:00. Now() reads a
 * clock that SetClockForTesting can fix, and Date() and Time() derive from it.
 */
#include "platform/rtl/datetime.h"

#include "platform/rtl/exception.h"

#include <QDate>
#include <cmath>

namespace quandor {

namespace {
constexpr qint64 JulianDayOfDelta = 2415019; // 1899-12-30
constexpr qint64 MSecsPerDayInt = 86400000;

// An invalid QDateTime, the default, makes Now() use the real clock.
QDateTime& fixedClock() {
    static QDateTime clock;
    return clock;
}

// Far beyond 9999-12-31 both ways; keeps the millisecond count well inside 64 bits.
constexpr double MaxDays = 1.0e7;

// Rounds to the millisecond first, so that 23:59:59.9996 becomes the next day, not 24:00.
// Values that are no date at all (NaN, infinite, out of range) split into day 0, midnight;
// false tells the caller.
bool split(TDateTime value, qint64& days, qint64& msecOfDay) {
    if (!std::isfinite(value) || std::fabs(value) > MaxDays) {
        days = 0;
        msecOfDay = 0;
        return false;
    }
    // Division truncates toward zero and the remainder is taken of the magnitude: -1.25 gives ms =
    // -108000000, days = -1 and msecOfDay = 21600000, the 06:00 of day -1.
    const auto ms = static_cast<qint64>(std::llround(value * MSecsPerDay));
    days = ms / MSecsPerDayInt;
    msecOfDay = (ms < 0 ? -ms : ms) % MSecsPerDayInt;
    return true;
}
} // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           msec >= 0 && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (!IsValidDate(year, month, day)) return false;
    // Subtracting 2415019 gives 0 for 1899-12-30, so 1900-01-01 encodes as 2.
    result = static_cast<double>(QDate(year, month, day).toJulianDay() - JulianDayOfDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (!IsValidTime(hour, minute, second, msec)) return false;
    // Example: 06:00:00.000 gives 21600000 / 86400000 = 0.25.
    result = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Ungültiges Argument zum Codieren des Datums"));
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError(QStringLiteral("Ungültiges Argument zum Codieren der Zeit"));
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    qint64 days = 0, msec = 0;
    const bool valid = split(value, days, msec);
    const QDate d = QDate::fromJulianDay(days + JulianDayOfDelta);
    // A value that split rejects, or a day outside years 1..9999, decodes as 0/0/0 instead of
    // throwing.
    if (!valid || !d.isValid() || d.year() < 1 || d.year() > 9999) {
        year = month = day = 0;
        return;
    }
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    qint64 days = 0, ms = 0;
    // The result of split is ignored: a value that is no date decodes as 00:00:00.000.
    split(value, days, ms);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime value) {
    qint64 days = 0, ms = 0;
    split(value, days, ms);
    // 1899-12-30 was a Saturday (7).
    const qint64 r = ((days - 1) % 7 + 7) % 7; // 0 = Sunday
    return static_cast<int>(r) + 1;
}

TDateTime DateOf(TDateTime value) {
    qint64 days = 0, ms = 0;
    split(value, days, ms);
    return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime value) {
    qint64 days = 0, ms = 0;
    split(value, days, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

TDateTime IncMonth(TDateTime value, int months) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    // Months are counted from year 0 so one division carries into the year: 2024-01-31 plus 1
    // gives total 24289, year 2024, month 2, and the day is cut to 29.
    const qint64 total = qint64(y) * 12 + (m - 1) + months;
    if (y == 0 || total < 12 || total >= 10000 * 12) // no date, or the result leaves 1..9999
        throw EConvertError(QStringLiteral("Ungültiges Argument zum Codieren des Datums"));
    y = static_cast<int>(total / 12);
    m = static_cast<int>(total % 12) + 1;
    d = std::min(d, DaysInMonth(y, m));
    const TDateTime date = EncodeDate(y, m, d);
    const TDateTime time = TimeOf(value);
    // A negative date subtracts the time, matching split: day -1 at 06:00 is -1.25.
    return date >= 0 ? date + time : date - time;
}

void SetClockForTesting(const QDateTime& fixed) {
    fixedClock() = fixed;
}

TDateTime FromQDateTime(const QDateTime& dt) {
    // An invalid QDateTime gives 0, 1899-12-30 at midnight.
    if (!dt.isValid()) return 0;
    const QDate d = dt.date();
    const QTime t = dt.time();
    const TDateTime date = static_cast<double>(d.toJulianDay() - JulianDayOfDelta);
    const TDateTime time = t.msecsSinceStartOfDay() / MSecsPerDay;
    return date >= 0 ? date + time : date - time;
}

QDateTime ToQDateTime(TDateTime value) {
    qint64 days = 0, ms = 0;
    // A value that is no date yields an invalid QDateTime.
    if (!split(value, days, ms)) return {};
    return QDateTime(QDate::fromJulianDay(days + JulianDayOfDelta),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime Now() {
    const QDateTime& fixed = fixedClock();
    return FromQDateTime(fixed.isValid() ? fixed : QDateTime::currentDateTime());
}

TDateTime Date() {
    return DateOf(Now());
}

TDateTime Time() {
    return TimeOf(Now());
}

} // namespace quandor
