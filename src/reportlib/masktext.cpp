/*
 * Applies the mask language of printed forms to a value text. ApplyMask takes the first mask
 * letter as the operation and reads the width n from the digits after it, then hands the value to
 * one formatter. Numbers are read leniently with LeadingInt and LeadingFloat, and fixedPoint
 * rounds fixed-point output digit by digit. DelimitedItem splits the rest of a mask into items,
 * which the hundredths and amount-in-words masks use for a suffix and for line settings. Dates and
 * times use the lenient readers and the current format settings for order and separators.
 */
#include "reportlib/masktext.h"

#include "basis/helpers.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "reportlib/conversions.h"
#include "reportlib/datefunctions.h"
#include "reportlib/textfunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quandor {

const std::array<QString, 10> DigitWords = {QStringLiteral("NULL"),  QStringLiteral("EINS"),
                                            QStringLiteral("ZWEI"),  QStringLiteral("DREI"),
                                            QStringLiteral("VIER"),  QStringLiteral("FÜNF"),
                                            QStringLiteral("SECHS"), QStringLiteral("SIEBEN"),
                                            QStringLiteral("ACHT"),  QStringLiteral("NEUN")};

// Walks the text once and counts items until index is reached, so later items are never parsed.
// Blanks are any code up to 32. An unquoted item ends at a blank or a comma; a quoted item ends at
// the closing quote, with "" standing for one quote. Example: in a, "b ""c""" d the items are a, b
// "c" and d, and ",," gives an empty item between the commas.
QString DelimitedItem(const QString& text, int index) {
    auto isBlank = [](QChar c) { return c.unicode() <= 32; };
    const qsizetype len = text.size();
    qsizetype p = 0;
    int current = 0;
    while (p < len && isBlank(text[p]))
        ++p;
    while (p < len) {
        QString item;
        // A quote that is never closed takes the rest of the text as the item.
        if (text[p] == u'"') {
            ++p;
            while (p < len) {
                if (text[p] == u'"') {
                    if (p + 1 < len && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < len && !isBlank(text[p]) && text[p] != u',')
                ++p;
            item = text.mid(start, p - start);
        }
        if (current++ == index) return item;
        // Blanks alone also separate items, so the text 8 EUR has the items 8 and EUR.
        while (p < len && isBlank(text[p]))
            ++p;
        if (p < len && text[p] == u',') {
            if (p + 1 == len) return {}; // a trailing "," adds one last, empty item
            ++p;
            while (p < len && isBlank(text[p]))
                ++p;
        }
    }
    return {};
}

namespace {

QString padLeft(const QString& t, qsizetype width, QChar fill) {
    if (t.size() >= width) return t;
    // The requested width goes through CheckResultLength before a text of that size is built.
    CheckResultLength(width);
    return QString(width - t.size(), fill) + t;
}

QString padRight(const QString& t, qsizetype width, QChar fill) {
    if (t.size() >= width) return t;
    CheckResultLength(width);
    return t + QString(width - t.size(), fill);
}

// Case mapping one character at a time keeps the width of the field ("ß" stays one letter).
QString mapCase(const QString& t, bool upper) {
    QString r = t;
    for (QChar& c : r)
        c = upper ? c.toUpper() : c.toLower();
    return r;
}

// v with d decimals and a point, halves away from zero on the 15 significant digits that a
// double holds.
QString fixedPoint(double v, int d) {
    if (!std::isfinite(v)) return FloatToStr(v);
    char buf[40];
    // %.14e gives 15 significant digits: the first digit and the 14 after the point form the digit
    // string, and the exponent gives the integer length. Example: 2.675 with d 2 prints as
    // 2.67500000000000e+00, giving digits 267500000000000, intLen 1, keep 3 and kept 267; the next
    // digit is 5, so it rounds up to 268 and the output is 2.68.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    QByteArray digits;
    digits += buf[0];
    digits += QByteArray(buf + 2, 14);
    int intLen = std::atoi(std::strchr(buf, 'e') + 1) + 1; // digits before the point
    const int keep = intLen + d;
    QByteArray kept;
    // A keep of 0 can still round up to a single 1: 0.006 with d 2 gives intLen -2, kept 1, and
    // the output 0.01. A keep below 0 keeps nothing, so the value becomes zero.
    if (keep >= 0) {
        kept = digits.left(keep);
        if (keep > digits.size()) kept += QByteArray(keep - digits.size(), '0');
        if (keep < digits.size() && digits[keep] >= '5') {
            // The carry runs through trailing nines. If every kept digit was 9, a leading 1 is
            // added and the integer part grows by one, so 9.996 with d 2 becomes 10.00.
            int i = keep - 1;
            for (; i >= 0 && kept[i] == '9'; --i)
                kept[i] = '0';
            if (i >= 0)
                kept[i] = static_cast<char>(kept[i] + 1);
            else {
                kept.prepend('1');
                ++intLen;
            }
        }
    }
    // kept holds the digits from the first integer digit down to the last decimal.
    QByteArray all = intLen <= 0 ? QByteArray(1 - intLen, '0') + kept : kept;
    const int ints = std::max(intLen, 1);
    if (all.size() < ints + d) all += QByteArray(ints + d - all.size(), '0');
    QString out = QString::fromLatin1(all.left(ints));
    if (d > 0) out += u'.' + QString::fromLatin1(all.mid(ints, d));
    // A result that rounds to all zeros drops its sign, so -0.004 with d 2 gives 0.00.
    const bool zero = std::all_of(all.begin(), all.end(), [](char ch) { return ch == '0'; });
    return v < 0 && !zero ? u'-' + out : out;
}

QString fixedNumber(QChar c, const QString& rest, int n, const QString& value) {
    int d = -1;
    const qsizetype dot = rest.indexOf(u'.');
    // Up to two digits after the first point give the number of decimals; without a point d stays
    // -1 and FloatToStr is used.
    if (dot >= 0) d = LeadingInt(rest.mid(dot + 1, 2));
    const double v = LeadingFloat(value);
    const bool zeroFill = rest.startsWith(u'0');
    // F and N print a zero value as nothing, or as n zeros when the width starts with 0; f and n
    // print zero like any other number.
    if (v == 0 && (c == u'F' || c == u'N')) return zeroFill ? padLeft({}, n, u'0') : QString();
    QString t;
    if (d >= 0) {
        t = fixedPoint(v, d);
        // Only F and f pad with spaces, so the zero filling below can only lengthen N and n
        // results.
        if (c == u'F' || c == u'f') t = padLeft(t, n, u' ');
        const qsizetype point = t.indexOf(u'.');
        // The point is swapped for the locale separator after padding, and it counts as one
        // character either way.
        if (point >= 0) t[point] = FormatSettings().DecimalSeparator;
    } else {
        t = FloatToStr(v);
    }
    // A text longer than n is cut to its first n characters, so a width of 0 gives the empty text.
    if (t.size() < n) return zeroFill ? padLeft(t, n, u'0') : t;
    return t.left(std::max(n, 0));
}

QString hundredths(QChar c, const QString& rest, int n, const QString& value) {
    QString digits;
    // O rounds the value times 100 to a whole number. o keeps only the digits of the value text,
    // so 12,50 becomes 1250 without being read as a number.
    if (c == u'O') {
        digits = FloatToStr(RoundDecimals(LeadingFloat(value) * 100, 0));
    } else {
        for (QChar ch : value)
            if (ch >= u'0' && ch <= u'9') digits += ch;
    }
    if (n > 0) digits = padLeft(digits, n, u'0');
    // Item 1 of the mask rest is appended as a suffix: with o, a rest of 8 EUR and n of 8, the
    // value 12.50 gives 00001250EUR.
    return digits + DelimitedItem(rest, 1);
}

const QString& digitWord(QChar c) {
    // Any non-digit, such as the minus sign of a negative amount, maps to the word for 0.
    return c >= u'0' && c <= u'9' ? DigitWords[c.unicode() - u'0'] : DigitWords[0];
}

// Amount lines of a cheque: the digits in words joined by "-", broken into lines of lineLen,
// line number `line` of `lines` filled with "-" up to fillLen; too long gives "*" only.
QString amountInWords(const QString& rest, const QString& value) {
    const QString digits = QString::number(LeadingInt(value));
    const QString item0 = DelimitedItem(rest, 0);
    const int lineLen = LeadingInt(item0);
    int fillLen = lineLen;
    const qsizetype dot = item0.indexOf(u'.');
    if (dot >= 0) fillLen = LeadingInt(item0.mid(dot + 1, 10));
    const int line = std::max(LeadingInt(DelimitedItem(rest, 1)), 1);
    const int lines = std::max(LeadingInt(DelimitedItem(rest, 2)), line);
    QString cur, out;
    int lineNo = 1;
    for (QChar ch : digits) {
        const QString& word = digitWord(ch);
        if (cur.size() + word.size() >= lineLen) {
            // Needing more lines than allowed discards everything and prints fillLen stars
            // instead.
            if (++lineNo > lines) return padRight({}, fillLen, u'*');
            cur.clear();
        }
        if (!cur.isEmpty()) cur += u'-';
        cur += word;
        if (lineNo == line) out = cur;
    }
    // A requested line that the digits never reach stays empty and comes out as dashes only.
    if (line > lineNo) out.clear();
    return padRight(out, fillLen, u'-');
}

QString oneDigitInWords(int n, const QString& value) {
    const QString digits = QString::number(LeadingInt(value));
    // n counts digits from the right: value 1234 with n 2 gives DREI, and n of 0 or beyond the
    // length gives the word for 0.
    if (n > 0 && n <= digits.size()) return digitWord(digits[digits.size() - n]);
    return DigitWords[0];
}

QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}

QString dateMask(int n, const QString& value) {
    const TDateTime dt = ParseDateTimeText(value);
    // An unreadable date parses to 0 and prints as the empty text.
    if (dt == 0) return {};
    const TFormatSettings& fs = FormatSettings();
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, hh, mm, ss, ms);
    const QString yyyy = QStringLiteral("%1").arg(y, 4, 10, QChar(u'0'));
    const QString ds = fs.DateSeparator, ts = fs.TimeSeparator;
    auto date = [&](const QString& year) {
        // The order of day, month and year follows the first deciding letter of the current short
        // date format.
        switch (DateOrder(fs.ShortDateFormat)) {
        case TDateOrder::DMY:
            return two(d) + ds + two(m) + ds + year;
        case TDateOrder::MDY:
            return two(m) + ds + two(d) + ds + year;
        case TDateOrder::YMD:
            break;
        }
        return year + ds + two(m) + ds + two(d);
    };
    // The width picks the layout: 4 gives the year, 5 month and two-digit year, 7 month and year,
    // and 8 and 10 a full date with two or four year digits. 16 adds hours and minutes, 19 adds
    // seconds as well, and any other width gives the empty text.
    switch (n) {
    case 4:
        return yyyy;
    case 5:
        return two(m) + ds + two(y % 100);
    case 7:
        return two(m) + ds + yyyy;
    case 8:
        return date(two(y % 100));
    case 10:
        return date(yyyy);
    case 16:
        return date(yyyy) + u' ' + two(hh) + ts + two(mm);
    case 19:
        return date(yyyy) + u' ' + two(hh) + ts + two(mm) + ts + two(ss);
    default:
        return {};
    }
}

QString timeMask(int n, const QString& value) {
    const TDateTime tm = ParseTimeText(value);
    if (tm == 0) return {};
    int hh = 0, mm = 0, ss = 0, ms = 0;
    DecodeTime(tm, hh, mm, ss, ms);
    const QString ts = FormatSettings().TimeSeparator;
    // Widths 2, 5 and 8 print the hours, then the minutes, then the seconds; other widths give the
    // empty text.
    switch (n) {
    case 2:
        return two(hh);
    case 5:
        return two(hh) + ts + two(mm);
    case 8:
        return two(hh) + ts + two(mm) + ts + two(ss);
    default:
        return {};
    }
}

} // namespace

QString ApplyMask(const QString& mask, const QString& value) {
    // An empty mask returns the value unchanged.
    if (mask.isEmpty()) return value;
    const QChar c = mask[0];
    const QString rest = mask.mid(1);
    const int n = LeadingInt(rest);
    switch (c.unicode()) {
    case u'C':
        return n > 0 ? value.left(n) : value;
    case u'S':
        // S and s cut the value to n and pad it with spaces, S on the right and s on the left; a
        // width of 0 leaves the value as it is.
        return n > 0 ? padRight(value.left(n), n, u' ') : value;
    case u's':
        return n > 0 ? padLeft(value.left(n), n, u' ') : value;
    case u'L':
    case u'l':
        return mapCase(n >= 1 ? value.left(n) : value, false);
    case u'U':
    case u'u':
        return mapCase(n >= 1 ? value.left(n) : value, true);
    case u'R':
        // For R the whole rest of the mask serves as the FormatFloat format.
        return FormatFloat(rest, LeadingFloat(value));
    case u'F':
    case u'N':
    case u'f':
    case u'n':
        return fixedNumber(c, rest, n, value);
    case u'O':
    case u'o':
        return hundredths(c, rest, n, value);
    case u'W':
        return amountInWords(rest, value);
    case u'w':
        return oneDigitInWords(n, value);
    case u'D':
    case u'd':
        return dateMask(n, value);
    case u'T':
    case u't':
        return timeMask(n, value);
    default:
        return value; // M, m and unknown codes
    }
}

QString MaskText(const Variant& mask, const Variant& value) {
    return ApplyMask(mask.isNull() ? QString() : mask.toString(),
                     value.isNull() ? QString() : value.toString());
}

} // namespace quandor
