/*
 * Turns TDateTime values into text through picture formats and reads date and time text back under
 * the same settings. FormatDateTime and the three ToStr helpers hand a format to formatInto, which
 * decodes the value once and walks the picture, recursing into the settings' named formats. The
 * readers build on scanDate and scanTime, which read from a shared position and move it past what
 * they consumed once the result is valid, with atEnd checking that only blanks remain. Two-digit
 * years and dates without a year depend on today as Date() gives it.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <cmath>

namespace quandor {

namespace {

QString pad(int v, int width) {
    if (v < 0) return QStringLiteral("%1").arg(v, width, 10, QChar(u'0'));
    // every date of every report row comes through here: no argument parsing
    QString s = QString::number(v);
    // Zero-fills to at least width digits and never cuts a wider number: pad(7, 2) gives "07",
    // pad(2024, 2) gives "2024".
    if (s.size() < width) s.prepend(QString(width - s.size(), u'0'));
    return s;
}

// Case-insensitive match of an ASCII keyword at pos, used for the am/pm forms of the picture.
bool startsWithCI(const QString& s, qsizetype pos, const char* what) {
    return QStringView(s).mid(pos).startsWith(QLatin1String(what), Qt::CaseInsensitive);
}

// Length of the am/pm marker at pos (the settings' own strings or "am"/"pm"), 0 when none.
qsizetype markerAt(const QString& s, qsizetype pos, const QString& own, const char* plain) {
    const QStringView rest = QStringView(s).mid(pos);
    // The settings' own marker is tried first and gives its own length; only when it is empty or
    // does not match is the plain two-letter form tried.
    if (!own.isEmpty() && rest.startsWith(own, Qt::CaseInsensitive)) return own.size();
    return rest.startsWith(QLatin1String(plain), Qt::CaseInsensitive) ? 2 : 0;
}

// True when the format uses a 12-hour clock (an am/pm marker follows).
bool hasAmPm(const QString& f) {
    // The whole picture is searched, so one marker anywhere switches every h of this picture to 12
    // hours, including hours written before the marker; a named format reached by recursion is
    // searched on its own.
    return f.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive) ||
           f.contains(QStringLiteral("a/p"), Qt::CaseInsensitive) ||
           f.contains(QStringLiteral("ampm"), Qt::CaseInsensitive);
}

void formatInto(QString& out, const QString& f, TDateTime value, const TFormatSettings& fs,
                int depth) {
    // Only the top call and two nested levels write text; a third level returns nothing, so a
    // format that names itself ends instead of recursing.
    if (depth > 2) return; // formats that name themselves
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // Decoded once per call; a value that is no date gives year 0 and month 0, which the day-name
    // and month-name cases check.
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    const bool twelve = hasAmPm(f);
    bool lastWasHour = false;
    qsizetype i = 0;
    const qsizetype n = f.size();
    // Length of the case-insensitive run of c starting at i; it is at least 1, since f[i] itself
    // matches, so i always moves on.
    auto run = [&](QChar c) {
        qsizetype k = i;
        while (k < n && f[k].toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; a quote that is never closed takes the rest of
        // the format as text.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(c, i + 1);
            out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Letters starting with a are read one keyword at a time rather than as a run; an a that
        // starts no keyword is copied as it stands.
        if (lc == u'a') {
            const int h = hour;
            if (startsWithCI(f, i, "am/pm")) {
                out += h < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                // Only the case of the first letter decides: "AM/PM" and "Am/pm" both give AM or
                // PM, while "am/PM" gives am or pm.
                if (f[i].isUpper()) out = out.left(out.size() - 2) + (h < 12 ? u"AM"_qs : u"PM"_qs);
                i += 5;
            } else if (startsWithCI(f, i, "a/p")) {
                const QChar m = h < 12 ? u'a' : u'p';
                out += f[i].isUpper() ? m.toUpper() : m;
                i += 3;
            } else if (startsWithCI(f, i, "ampm")) {
                // "ampm" takes the settings' strings as they are, without any change of case.
                out += h < 12 ? fs.TimeAMString : fs.TimePMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            lastWasHour = false;
            continue;
        }
        const qsizetype len = run(lc);
        bool isHour = false;
        if (lc == u'y') {
            // One or two letters give the year modulo 100, more give four digits: 2003 as "yy" is
            // "03", as "yyy" it is "2003".
            out += len <= 2 ? pad(year % 100, 2) : pad(year, 4);
        } else if (lc == u'm') {
            // Right after an hour run, m or mm means minutes; separators, other non-letters and
            // quoted text in between keep the link to the hour, while any other letter breaks it.
            if (lastWasHour && len <= 2) {
                out += len == 1 ? QString::number(minute) : pad(minute, 2);
            } else if (len == 1) {
                out += QString::number(month);
            } else if (len == 2) {
                out += pad(month, 2);
            } else if (month >= 1) {
                out += len == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
            }
        } else if (lc == u'd') {
            // DayOfWeek counts Sunday as 1, so dow indexes the day-name lists with Sunday at 0.
            const int dow = DayOfWeek(value) - 1;
            switch (len) {
            case 1:
                out += QString::number(day);
                break;
            case 2:
                out += pad(day, 2);
                break;
            case 3:
                if (year > 0) // no day name for a value that is no date
                    out += fs.ShortDayNames[dow];
                break;
            case 4:
                if (year > 0) // no day name for a value that is no date
                    out += fs.LongDayNames[dow];
                break;
            // Five d give the settings' short date format and six or more the long one, each
            // formatted as a nested picture.
            case 5:
                formatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
                break;
            default:
                formatInto(out, fs.LongDateFormat, value, fs, depth + 1);
                break;
            }
        } else if (lc == u'h') {
            int h = hour;
            // On a 12-hour clock 0 becomes 12 and 13 to 23 become 1 to 11: 0:30 shows hour 12,
            // 15:00 shows hour 3.
            if (twelve) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += len == 1 ? QString::number(h) : pad(h, 2);
            isHour = true;
        } else if (lc == u'n') {
            out += len == 1 ? QString::number(minute) : pad(minute, 2);
        } else if (lc == u's') {
            out += len == 1 ? QString::number(second) : pad(second, 2);
        } else if (lc == u'z') {
            // One or two z show the milliseconds unpadded, three or more pad to three digits: 5 ms
            // gives "5" or "005".
            out += len < 3 ? QString::number(msec) : pad(msec, 3);
        } else if (lc == u't') {
            // One t is the short time format, two or more the long one.
            formatInto(out, len == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                       depth + 1);
        } else if (lc == u'c') {
            formatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
            // Midnight adds no time part, so "c" for a whole day shows only the date.
            if (TimeOf(value) != 0) {
                out += u' ';
                formatInto(out, fs.LongTimeFormat, value, fs, depth + 1);
            }
        } else if (c == u'/') {
            // Each slash or colon in a run becomes one settings separator, so "//" gives two.
            out += QString(len, fs.DateSeparator);
        } else if (c == u':') {
            out += QString(len, fs.TimeSeparator);
        } else {
            // Any other run, digits and unknown letters included, is copied as written with its
            // case kept.
            out += QStringView(f).mid(i, len);
        }
        // Minutes may follow hours with a separator in between ("hh:mm").
        if (isHour)
            lastWasHour = true;
        else if (lc.isLetter())
            lastWasHour = false;
        i += len;
    }
}

enum class Order { DMY, MDY, YMD };

// The first of d, y (or e) and m in the short date format fixes the field order: "dd.MM.yyyy" is
// DMY, "yyyy-MM-dd" is YMD, and a format with none of them is MDY.
Order dateOrder(const QString& shortDateFormat) {
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case u'D':
            return Order::DMY;
        case u'Y':
        case u'E':
            return Order::YMD;
        case u'M':
            return Order::MDY;
        default:
            break;
        }
    }
    return Order::MDY;
}

// Reads up to 4 digits; false when there are none.
bool readNumber(const QString& s, qsizetype& pos, int& value, int& width) {
    width = 0;
    value = 0;
    // Stops after four digits, so in "12345" the fifth digit is left to the caller, where it fails
    // the separator or end check; only ASCII digits count.
    while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128 && width < 4) {
        value = value * 10 + (s[pos].unicode() - u'0');
        ++pos;
        ++width;
    }
    return width > 0;
}

void skipBlanks(const QString& s, qsizetype& pos) {
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
}

bool scanDate(const QString& s, qsizetype& pos, TDateTime& date, const TFormatSettings& fs) {
    int n[3] = {0, 0, 0}, w[3] = {0, 0, 0};
    int count = 0;
    // Leading blanks are skipped on pos itself, even when the scan later fails.
    skipBlanks(s, pos);
    qsizetype p = pos;
    for (; count < 3; ++count) {
        if (!readNumber(s, p, n[count], w[count])) {
            // A trailing separator with no number after it, as in "1.2.", stays unread, so the
            // caller finds it and fails at atEnd or at the blank check.
            if (count > 0) --p; // give the separator back
            break;
        }
        if (count < 2) {
            if (p < s.size() && s[p] == fs.DateSeparator)
                ++p;
            else {
                // A missing separator ends the list after this number: "1.2" gives count 2, while
                // "12" gives count 1 and fails.
                ++count;
                break;
            }
        }
    }
    if (count < 2) return false;
    // Today gives the year for two-number dates and the base of the two-digit window.
    const TDateTime today = Date();
    int cy = 0, cm = 0, cd = 0;
    DecodeDate(today, cy, cm, cd);
    int y = cy, m = 0, d = 0, yw = 4;
    const Order order = dateOrder(fs.ShortDateFormat);
    if (count == 3) {
        switch (order) {
        case Order::DMY:
            d = n[0];
            m = n[1];
            y = n[2];
            yw = w[2];
            break;
        case Order::MDY:
            m = n[0];
            d = n[1];
            y = n[2];
            yw = w[2];
            break;
        case Order::YMD:
            y = n[0];
            m = n[1];
            d = n[2];
            yw = w[0];
            break;
        }
        // The number of digits typed decides, not the value: "05" and "5" are windowed, "0005" is
        // year 5. With this year 2024 the window starts at 1974: 30 becomes 1930, which is below
        // 1974, so 2030; 80 becomes 1980.
        if (yw <= 2) {
            // Two-digit years fall within the 100 years that end 50 years after this one.
            const int windowStart = cy - 50;
            y += windowStart / 100 * 100;
            if (y < windowStart) y += 100;
        }
    } else {
        // Two numbers are day and month in the format's order; a year-first format reads them as
        // month, then day.
        if (order == Order::MDY) {
            m = n[0];
            d = n[1];
        } else if (order == Order::DMY) {
            d = n[0];
            m = n[1];
        } else {
            m = n[0];
            d = n[1];
        }
    }
    // TryEncodeDate rejects impossible dates such as 31.2.; p reaches pos only once the date
    // holds.
    if (!TryEncodeDate(y, m, d, date)) return false;
    pos = p;
    return true;
}

bool scanTime(const QString& s, qsizetype& pos, TDateTime& time, const TFormatSettings& fs) {
    // Works on a copy of pos, so a failed scan leaves pos untouched.
    qsizetype p = pos;
    skipBlanks(s, p);
    int h = 0, m = 0, sec = 0, ms = 0, w = 0;
    if (!readNumber(s, p, h, w)) return false;
    if (p < s.size() && s[p] == fs.TimeSeparator) {
        ++p;
        if (!readNumber(s, p, m, w)) return false;
        if (p < s.size() && s[p] == fs.TimeSeparator) {
            ++p;
            if (!readNumber(s, p, sec, w)) return false;
            // The fraction after the seconds may use the settings' decimal separator or a point.
            if (p < s.size() && (s[p] == fs.DecimalSeparator || s[p] == u'.')) {
                ++p;
                if (!readNumber(s, p, ms, w)) return false;
            }
        }
    } else {
        // A lone number is a time only with an am/pm marker.
        qsizetype q = p;
        skipBlanks(s, q);
        // "14" alone fails, while "2 pm" or "2pm" reads as a time; blanks before the marker are
        // optional.
        if (!markerAt(s, q, fs.TimeAMString, "am") && !markerAt(s, q, fs.TimePMString, "pm"))
            return false;
    }
    qsizetype q = p;
    skipBlanks(s, q);
    // With a marker the hour must be 1 to 12: 12 am becomes 0, 12 pm stays 12, 2 pm becomes 14;
    // without a marker the hour goes to TryEncodeTime as read.
    if (const qsizetype am = markerAt(s, q, fs.TimeAMString, "am")) {
        if (h == 0 || h > 12) return false;
        if (h == 12) h = 0;
        p = q + am;
    } else if (const qsizetype pm = markerAt(s, q, fs.TimePMString, "pm")) {
        if (h == 0 || h > 12) return false;
        if (h != 12) h += 12;
        p = q + pm;
    }
    if (!TryEncodeTime(h, m, sec, ms, time)) return false;
    pos = p;
    return true;
}

// pos is taken by value, so skipping trailing blanks here does not move the caller's position.
bool atEnd(const QString& s, qsizetype pos) {
    skipBlanks(s, pos);
    return pos >= s.size();
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
    QString out;
    // An empty format falls back to "c", the short date plus the long time.
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, value, fs, 0);
    return out;
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

QString DateToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& fs) {
    qsizetype pos = 0;
    TDateTime d = 0;
    // The whole text must be a date; anything but blanks after it fails.
    if (!scanDate(text, pos, d, fs) || !atEnd(text, pos)) return false;
    value = d;
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& fs) {
    qsizetype pos = 0;
    TDateTime t = 0;
    if (!scanTime(text, pos, t, fs) || !atEnd(text, pos)) return false;
    value = t;
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& fs) {
    qsizetype pos = 0;
    TDateTime d = 0, t = 0;
    // Once a date is read, the text must end there or go on with a blank and a time; otherwise the
    // whole text fails, with no retry as a time alone.
    if (scanDate(text, pos, d, fs)) {
        if (atEnd(text, pos)) {
            value = d;
            return true;
        }
        // A blank must part date and time: "1.2.200314:30" is no date.
        if (text[pos] != u' ') return false;
        if (!scanTime(text, pos, t, fs) || !atEnd(text, pos)) return false;
        // Negative days count back with a positive fraction, so the time is subtracted: day -1 at
        // 6:00 is -1.25, not -0.75.
        value = d >= 0 ? d + t : d - t;
        return true;
    }
    // scanDate may have moved pos past leading blanks, so the time scan starts again from the
    // beginning.
    pos = 0;
    if (!scanTime(text, pos, t, fs) || !atEnd(text, pos)) return false;
    value = t;
    return true;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs) {
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum und Uhrzeit").arg(text));
    return v;
}

} // namespace quandor
