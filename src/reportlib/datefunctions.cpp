/*
 * Reads dates and times typed as text, shifts date values by days, months and years, swaps date
 * and time parts, and looks up day and month names in the format settings. ParseDateTimeText
 * chooses a field order from the format and the text, splits the text into up to seven digit
 * groups, and fills missing date parts from today. Invalid input yields 0 or, for a bad time, the
 * date alone.
 */
#include "reportlib/datefunctions.h"

#include "basis/helpers.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/stringlist.h"

#include <cmath>
#include <limits>
#include <optional>

namespace quandor {

// While null, SystemValue returns an empty string.
const TStringList* SystemValues = nullptr;

namespace {

constexpr int TwoDigitYearWindow = 50;

// Control characters count as blank as well as spaces.
bool isBlankText(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 32) return false;
    return true;
}

// A group holds digits only; nullopt when it does not fit into 32 bits.
std::optional<int> groupValue(const QString& group) {
    qint64 v = 0;
    for (QChar c : group) {
        v = v * 10 + (c.unicode() - u'0');
        if (v > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return static_cast<int>(v);
}

// For a negative date value the time is subtracted, so the time's fraction also moves away from
// zero.
TDateTime withTime(TDateTime date, TDateTime time) {
    return date >= 0 ? date + time : date - time;
}

} // namespace

// The first of D, M, Y or E in the format decides; a format with none of them gives
// month-day-year.
TDateOrder DateOrder(const QString& dateFormat) {
    for (QChar c : dateFormat) {
        switch (c.toUpper().unicode()) {
        case u'D':
            return TDateOrder::DMY;
        case u'M':
            return TDateOrder::MDY;
        case u'Y':
        case u'E':
            return TDateOrder::YMD;
        default:
            break;
        }
    }
    return TDateOrder::MDY;
}

TDateTime ParseDateTimeText(const QString& s) {
    if (isBlankText(s)) return 0;
    const TFormatSettings& fs = FormatSettings();
    TDateOrder order = DateOrder(fs.ShortDateFormat);
    // Four leading digits worth at least 1000, followed by the date separator, mean year first;
    // otherwise a point, in the settings or the text, means day-month-year, whatever the short
    // format says.
    if (s.size() > 4 && s[4] == fs.DateSeparator && LeadingInt(s.left(4)) >= 1000)
        order = TDateOrder::YMD;
    else if (fs.DateSeparator == u'.' || s.contains(u'.'))
        order = TDateOrder::DMY;

    // Digits collect into groups; separators, the end of the text and the blank after the
    // year close a group. Everything else is skipped.
    QString groups[7];
    int j = 1;
    QString collector;
    // The last character closes a group after its own digit is taken; a blank closes only the
    // group after the second, so the time that follows starts a new group. Groups beyond the
    // seventh are dropped.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') collector += c;
        if (c == u'.' || c == fs.DateSeparator || c == fs.TimeSeparator || i == s.size() - 1 ||
            (c == u' ' && j == 3)) {
            if (j <= 7) groups[j - 1] = collector;
            collector.clear();
            ++j;
        }
    }
    const QString* day = &groups[0];
    const QString* month = &groups[1];
    const QString* year = &groups[2];
    // Month-day-year swaps the first two groups; year-month-day swaps the first and third.
    if (order == TDateOrder::MDY) std::swap(day, month);
    if (order == TDateOrder::YMD) {
        year = &groups[0];
        day = &groups[2];
    }
    if (day->isEmpty() && month->isEmpty() && year->isEmpty()) return 0;

    int y = 0, m = 0, d = 0;
    // Day, month or year missing from the text take today's values.
    DecodeDate(Date(), y, m, d);
    const int currentYear = y;
    if (!day->isEmpty()) {
        const auto v = groupValue(*day);
        if (!v) return 0;
        d = *v;
    }
    if (!month->isEmpty()) {
        const auto v = groupValue(*month);
        if (!v) return 0;
        m = *v;
    }
    if (!year->isEmpty()) {
        const auto v = groupValue(*year);
        if (!v) return 0;
        y = *v;
        // Two or fewer digits are placed in the century of windowStart (the current year minus 50)
        // and moved up 100 when they fall below it, so they land in the hundred years from
        // windowStart on.
        if (year->size() <= 2) {
            const int windowStart = currentYear - TwoDigitYearWindow;
            y += windowStart / 100 * 100;
            if (y < windowStart) y += 100;
        }
    }
    TDateTime date = 0;
    // An impossible date such as day 31 in a 30-day month returns 0.
    if (!TryEncodeDate(y, m, d, date)) return 0;

    int t[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const auto v = groupValue(groups[3 + k]);
        // A group too large for int becomes int's maximum, so TryEncodeTime rejects it and the
        // date is returned without a time.
        t[k] = v ? *v : std::numeric_limits<int>::max();
    }
    TDateTime time = 0;
    if (!TryEncodeTime(t[0], t[1], t[2], t[3], time)) return date;
    return withTime(date, time);
}

TDateTime ParseTimeText(const QString& text) {
    QString s = text;
    // Without this colon the loop would read "7" and "14" only at their last character as well,
    // but the colon makes them the hour part.
    if (s.size() < 3 && !s.contains(u':')) s += u':'; // '7' and '14' are hours
    int parts[4] = {0, 0, 0, 0};
    int k = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size() && k < 4; ++i) {
        if (i == s.size() - 1) {
            parts[k++] = LeadingInt(s.mid(start));
        } else if (s[i] == u':') {
            parts[k++] = LeadingInt(s.mid(start, i - start));
            start = i + 1;
        } else if (s[i] == u' ') {
            ++k; // the blank leaves this part at 0
        }
    }
    const int hour = parts[0], minute = parts[1], second = parts[2];
    // Hour 0 is rejected as well, so midnight and any out-of-range part give 0.
    if (hour < 1 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return 0;
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

TDateTime IncDayValue(TDateTime value, int days) {
    return value + days;
}

TDateTime IncMonthValue(TDateTime value, int months) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    // Counts months from year 0 so the year and month come out by division. Example: day 31 moved
    // into a 30-day month is cut to 30 by DaysInMonth.
    const qint64 total = qint64(y) * 12 + (m - 1) + months;
    if (y == 0 || total < 12 || total >= qint64(10000) * 12) return EncodeDate(0, 1, 1); // raises
    const int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
    return withTime(EncodeDate(ny, nm, std::min(d, DaysInMonth(ny, nm))), TimeOf(value));
}

TDateTime IncYearValue(TDateTime value, int years) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    // Year 0 in the input, or a result outside 1 to 9999, passes year 0 on to EncodeDate.
    const qint64 ny = y == 0 ? 0 : qint64(y) + years;
    const int year = ny < 1 || ny > 9999 ? 0 : static_cast<int>(ny);
    return withTime(EncodeDate(year, m, d), TimeOf(value));
}

TDateTime ReplaceTimeValue(TDateTime value, TDateTime newTime) {
    // The new time's fraction is taken by absolute value, so a negative time value contributes its
    // time of day, not a negative one.
    return withTime(std::trunc(value), std::fabs(newTime - std::trunc(newTime)));
}

TDateTime ReplaceDateValue(TDateTime value, TDateTime newDate) {
    // The arguments are swapped: the date comes from newDate and the time from value.
    return ReplaceTimeValue(newDate, value);
}

// Numbers are 1-based; anything outside the range gives an empty string.
QString ShortDayName(int number) {
    return number >= 1 && number <= 7 ? FormatSettings().ShortDayNames[number - 1] : QString();
}

QString LongDayName(int number) {
    return number >= 1 && number <= 7 ? FormatSettings().LongDayNames[number - 1] : QString();
}

QString ShortMonthName(int number) {
    return number >= 1 && number <= 12 ? FormatSettings().ShortMonthNames[number - 1] : QString();
}

QString LongMonthName(int number) {
    return number >= 1 && number <= 12 ? FormatSettings().LongMonthNames[number - 1] : QString();
}

QString SystemValue(const QString& name) {
    return SystemValues ? SystemValues->Values(name) : QString();
}

} // namespace quandor
