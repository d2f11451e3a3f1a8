/*
 * Converts between numbers and text: floats are written in a general form with the settings'
 * decimal separator and read back under a strict grammar, and integers are read with an optional
 * sign and hexadecimal prefix. Each Try function reports failure by returning false, and the StrTo
 * functions turn that false into an EConvertError quoting the text. Float output starts from
 * std::to_chars in scientific form and rearranges its digits; float input rewrites the text as
 * plain ASCII with a point before converting it.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace quandor {

QString FloatToStr(double value, const TFormatSettings& fs) {
    return FloatToStrGeneral(value, 15, fs);
}

QString FloatToStrGeneral(double value, int precision, const TFormatSettings& fs) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    // A precision outside 1 to 18 is clamped, so 0 behaves as 1.
    precision = std::clamp(precision, 1, 18);
    // d.ddde-xx, rounded to `precision` digits (reports format every number of every row:
    // to_chars is several times faster than printf)
    char sci[40];
    // precision - 1 decimals in scientific form are exactly precision significant digits, already
    // rounded.
    const char* const sciEnd =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, precision - 1)
            .ptr;
    const char* p = sci;
    const bool neg = *p == '-';
    if (neg) ++p;
    char digits[20];
    int n = 0;
    for (; p < sciEnd && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp = 0;
    // A '+' after the 'e' is stepped over before from_chars reads the exponent; a minus is read by
    // from_chars itself.
    std::from_chars(p + 1 + (p[1] == '+'), sciEnd, exp);
    // Trailing zeros go, keeping at least one digit.
    while (n > 1 && digits[n - 1] == '0')
        --n;
    // the text with '.' where the decimal separator goes
    char out[64];
    int len = 0;
    const auto put = [&](const char* from, int count) {
        std::memcpy(out + len, from, size_t(count));
        len += count;
    };
    const auto zeros = [&](int count) {
        std::memset(out + len, '0', size_t(count));
        len += count;
    };
    if (neg) out[len++] = '-';
    // Exponent form for exponents of precision or more and below -5: 1e20 gives "1E20", 0.0000015
    // gives "1.5E-6" while 0.000015 stays fixed; the exponent has no plus and no padding.
    if (exp >= precision || exp < -5) {
        put(digits, 1);
        if (n > 1) out[len++] = '.', put(digits + 1, n - 1);
        out[len++] = 'E';
        len += int(std::to_chars(out + len, out + sizeof out, exp).ptr - (out + len));
    } else if (exp >= 0) {
        // 1200 has digits "12" and exp 3, so two zeros fill up to "1200"; 3.25 splits after exp +
        // 1 = 1 digit.
        if (n <= exp + 1) {
            put(digits, n);
            zeros(exp + 1 - n);
        } else {
            put(digits, exp + 1);
            out[len++] = '.';
            put(digits + exp + 1, n - exp - 1);
        }
    } else {
        // 0.001 has exp -3: "0.", then two zeros, then "1".
        put("0.", 2);
        zeros(-exp - 1);
        put(digits, n);
    }
    QString text = QString::fromLatin1(out, len);
    // The point is swapped for the settings' separator only after the text is built, so the layout
    // above works in ASCII.
    if (const qsizetype dot = text.indexOf(u'.'); dot >= 0) text[dot] = fs.DecimalSeparator;
    return text;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs) {
    // trimmed() removes all surrounding whitespace, not only blanks.
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    QByteArray ascii;
    ascii.reserve(t.size());
    qsizetype i = 0;
    auto digits = [&] {
        qsizetype start = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ascii += static_cast<char>(t[i++].unicode());
        return i - start;
    };
    if (t[i] == u'+' || t[i] == u'-') ascii += static_cast<char>(t[i++].unicode());
    qsizetype n = digits();
    if (i < t.size() && t[i] == fs.DecimalSeparator) {
        // The separator goes into the ASCII copy as '.', so the conversion does not depend on the
        // settings; a '.' in the text when the separator is ',' fails the end check.
        ascii += '.';
        ++i;
        n += digits();
    }
    // Digits may stand on either side of the separator, but at least one is needed: with ',' as
    // separator "5," and ",5" read, "," alone fails.
    if (n == 0) return false;
    // An exponent letter needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ascii += static_cast<char>(t[i++].unicode());
        if (digits() == 0) return false;
    }
    if (i != t.size()) return false;
    bool ok = false;
    const double d = ascii.toDouble(&ok);
    // Only a finite result makes the function return true; text that converts to infinity still
    // ends in false below.
    if (!ok && !std::isinf(d)) return false;
    value = d;
    return std::isfinite(d);
}

double StrToFloat(const QString& text, const TFormatSettings& fs) {
    double d = 0;
    if (!TryStrToFloat(text, d, fs))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return d;
}

int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    // Decimal digits count in every base; letters only in base 16, in either case.
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

int ReadRadixPrefix(QStringView s, qsizetype& i) {
    const qsizetype n = s.size();
    // The prefixes are tried in order: "$", then "0x", then a lone "x"; "0" alone stays base 10
    // and is read as a digit.
    if (i < n && s[i] == u'$') {
        ++i;
        return 16;
    }
    if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        i += 2;
        return 16;
    }
    if (i < n && (s[i] == u'x' || s[i] == u'X')) {
        ++i;
        return 16;
    }
    return 10;
}

bool TryStrToInt64(const QString& text, qint64& value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool neg = false;
    // The sign comes before any prefix: "-$FF" gives -255.
    if (i < n && (t[i] == u'+' || t[i] == u'-')) neg = t[i++] == u'-';
    const int base = ReadRadixPrefix(t, i);
    // Nothing left after sign and prefix, as in "", "-" or "$", fails.
    if (i == n) return false;
    // Accumulate the magnitude in 64 unsigned bits; the limit allows -2^63.
    const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max()) + (neg ? 1 : 0);
    quint64 u = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(t[i], base);
        if (digit < 0) return false;
        // u * base + digit stays within limit exactly when u <= (limit - digit) / base, so the
        // check runs before the multiply; "$FFFFFFFFFFFFFFFF" therefore fails rather than wrapping
        // to -1.
        if (u > (limit - static_cast<quint64>(digit)) / static_cast<quint64>(base)) return false;
        u = u * static_cast<quint64>(base) + static_cast<quint64>(digit);
    }
    // Negation happens in unsigned arithmetic, so a magnitude of 2^63 becomes the lowest qint64
    // without signed overflow.
    value = neg ? static_cast<qint64>(0 - u) : static_cast<qint64>(u);
    return true;
}

bool TryStrToInt(const QString& text, int& value) {
    qint64 v = 0;
    // The 64-bit reader does the parsing; values outside the range of int fail instead of being
    // cut.
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& text) {
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return v;
}

} // namespace quandor
