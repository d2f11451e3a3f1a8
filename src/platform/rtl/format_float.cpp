/*
 * Lays out a number under a picture format of up to three sections. FormatFloat picks the section
 * by sign and by the rounded value, parsePicture turns it into a list of items with counts of
 * whole and fraction placeholders, renderDigits rounds the magnitude to those counts from its
 * 15-digit decimal form, and render walks the items again to place digits, separators, literal
 * text and the exponent. The sign is not part of the picture: a minus goes in front only when a
 * negative value uses the first section and does not round to zero.
 */
#include "platform/rtl/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quandor {

namespace {

// A decimal form of a magnitude: value = 0.digits * 10^point. Empty digits mean zero.
struct Decimal {
    QByteArray digits; // no leading zeros, no trailing zeros
    // Decimal exponent: digits "2675" with point 1 are 2.675; zero has point 0.
    int point = 0;
};

// 15 significant digits, as FloatToStr shows them; pictures round from this form so that
// 2.675 becomes 2.68 as the user typed it, not 2.67 from its binary neighbour.
Decimal toDecimal(double magnitude) {
    Decimal d;
    if (magnitude == 0) return d;
    char buf[64];
    // "%.14e" gives one digit, a point and 14 more, so 15 significant digits: 2.675 prints as
    // 2.67500000000000e+00.
    std::snprintf(buf, sizeof buf, "%.14e", magnitude); // d.dddddddddddddde+xx
    const QByteArray s(buf);
    const qsizetype e = s.indexOf('e');
    // Drops the point and the exponent: digits "267500000000000" and point 0 + 1 = 1, and trimming
    // trailing zeros leaves "2675".
    d.digits = s.left(1) + s.mid(2, e - 2);
    d.point = s.mid(e + 1).toInt() + 1;
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero; keep <= 0 keeps the carry only.
void roundDigits(Decimal& d, int keep) {
    if (keep >= d.digits.size()) return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit decides: "2675" kept to 3 sees 5 and becomes "268". A run of
    // nines carries: "9995" kept to 3 turns into "1" with the point one higher, so 99.95 becomes
    // 100; "6" kept to 0, 0.6 in whole numbers, becomes "1" with point 1.
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.prepend('1');
            ++d.point;
        } else {
            ++d.digits[i];
        }
    }
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    // An empty result is zero, and zero carries point 0 as in toDecimal.
    if (d.digits.isEmpty()) d.point = 0;
}

enum class Tok { Digit, Point, Literal, Exponent };

struct Item {
    Tok kind;
    QString text;      // Literal: the text; Exponent: "E" or "e"
    bool zero = false; // Digit: '0' (always shown) rather than '#'
    bool plus = false; // Exponent: sign also for positive exponents
    int expDigits = 0; // Exponent: minimum digits
};

// intCount and fracCount count digit placeholders before and after the point; minInt and minFrac
// are how many of them must always show a digit; scientific is set by the first exponent item.
struct Picture {
    std::vector<Item> items;
    int intCount = 0, fracCount = 0;
    int minInt = 0, minFrac = 0;
    bool thousands = false;
    bool scientific = false;
};

Picture parsePicture(const QString& f) {
    Picture p;
    bool afterPoint = false;
    // Positions of the first '0' in the whole part and of the last '0' after the point; they fix
    // minInt and minFrac.
    int firstIntZero = -1, lastFracZero = -1;
    qsizetype i = 0;
    const qsizetype n = f.size();
    // Adjacent literal characters and quoted texts merge into one Literal item.
    auto literal = [&](QStringView text) {
        if (p.items.empty() || p.items.back().kind != Tok::Literal)
            p.items.push_back({Tok::Literal, QString()});
        p.items.back().text += text;
    };
    while (i < n) {
        const QChar c = f[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(c, i + 1);
            literal(f.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? n : end + 1;
        } else if ((c == u'0' || c == u'#') && !p.scientific) {
            Item item{Tok::Digit, QString()};
            item.zero = c == u'0';
            if (afterPoint) {
                if (item.zero) lastFracZero = p.fracCount;
                ++p.fracCount;
            } else {
                if (item.zero && firstIntZero < 0) firstIntZero = p.intCount;
                ++p.intCount;
            }
            p.items.push_back(item);
            ++i;
        } else if (c == u'.' && !afterPoint && !p.scientific) {
            afterPoint = true;
            p.items.push_back({Tok::Point, QString()});
            ++i;
        } else if (c == u'.' || (c == u',' && p.scientific)) {
            ++i; // a second point means nothing
        } else if (c == u',') {
            // A comma anywhere in the whole part turns grouping on; its position does not matter,
            // since render groups by three.
            if (!afterPoint) p.thousands = true;
            ++i;
        } else if ((c == u'E' || c == u'e') && !p.scientific && i + 1 < n &&
                   (f[i + 1] == u'+' || f[i + 1] == u'-')) {
            Item item{Tok::Exponent, QString(c)};
            item.plus = f[i + 1] == u'+';
            i += 2;
            while (i < n && f[i] == u'0' && item.expDigits < 4) {
                ++item.expDigits;
                ++i;
            }
            p.scientific = true;
            p.items.push_back(item);
        } else {
            literal(QStringView(&c, 1));
            ++i;
        }
    }
    // "#,##0" has 4 whole placeholders with the first '0' at 3, so minInt is 1; "0.0#" has its
    // last fraction '0' at 0, so minFrac is 1.
    p.minInt = firstIntZero < 0 ? 0 : p.intCount - firstIntZero;
    if (p.scientific && p.intCount > 0)
        p.minInt = std::max(p.minInt, 1); // a mantissa has a digit, zero included
    p.minFrac = lastFracZero + 1;
    return p;
}

// Splits at ";" outside quotes.
QStringList sections(const QString& format) {
    // Quotes stay in each part so that parsePicture still sees the quoted text, and a ';' between
    // quotes does not split.
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.append(cur);
    return out;
}

struct Rendered {
    QByteArray intDigits, fracDigits;
    int exponent = 0;
    bool zero = true;
};

Rendered renderDigits(const Picture& p, double magnitude) {
    Rendered r;
    Decimal d = toDecimal(magnitude);
    if (p.scientific) {
        // Scientific pictures keep as many significant digits as they have placeholders: 1234.5
        // under "0.00E+00" keeps "123" with point 4, so the exponent is 4 - 1 = 3, the whole part
        // "1" and the fraction "23", shown as 1.23E+03.
        const int total = std::max(1, p.intCount + p.fracCount);
        roundDigits(d, total);
        QByteArray all = d.digits.leftJustified(total, '0');
        r.zero = d.digits.isEmpty();
        r.exponent = r.zero ? 0 : d.point - p.intCount;
        r.intDigits = all.left(p.intCount);
        r.fracDigits = all.mid(p.intCount);
    } else {
        // Keeps the whole digits plus fracCount decimals: 1234.567 under "0.00" keeps 6 digits,
        // "123457", giving whole "1234" and fraction "57".
        roundDigits(d, d.point + p.fracCount);
        r.zero = d.digits.isEmpty();
        if (d.point > 0) {
            // Trailing zeros were dropped, so 1200 has digits "12" and point 4 and is padded back
            // to "1200".
            r.intDigits = d.digits.left(d.point).leftJustified(d.point, '0');
            r.fracDigits = d.digits.mid(d.point);
        } else {
            // A value below 1 gets the zeros between the point and its first digit: 0.05 is digits
            // "5" with point -1, giving the fraction "05".
            r.fracDigits = QByteArray(-d.point, '0') + d.digits;
        }
        r.fracDigits = r.fracDigits.leftJustified(p.fracCount, '0');
    }
    // Leading zeros go, then minInt puts back as many as the picture demands; fraction zeros are
    // cut down to minFrac.
    while (r.intDigits.startsWith('0'))
        r.intDigits.remove(0, 1);
    if (r.intDigits.size() < p.minInt)
        r.intDigits = QByteArray(p.minInt - r.intDigits.size(), '0') + r.intDigits;
    while (r.fracDigits.size() > p.minFrac && r.fracDigits.endsWith('0'))
        r.fracDigits.chop(1);
    return r;
}

QString render(const Picture& p, const Rendered& r, const TFormatSettings& fs) {
    QString out;
    const qsizetype len = r.intDigits.size();
    int intIndex = 0, fracIndex = 0;
    auto emitInt = [&](qsizetype at) {
        out += QChar(char16_t(r.intDigits[at]));
        const qsizetype rest = len - 1 - at;
        // A separator follows a digit when the digits after it are a positive multiple of three:
        // 1234567 gives 1.234.567 with '.' as separator.
        if (p.thousands && !fs.ThousandSeparator.isNull() && rest > 0 && rest % 3 == 0)
            out += fs.ThousandSeparator;
    };
    for (const Item& item : p.items) {
        switch (item.kind) {
        case Tok::Literal:
            out += item.text;
            break;
        case Tok::Point:
            if (p.intCount == 0) // ".00" still shows the whole part
                for (qsizetype k = 0; k < len; ++k)
                    emitInt(k);
            // The separator is left out when no fraction digit remains: 3 under "0.##" shows "3".
            if (!r.fracDigits.isEmpty()) out += fs.DecimalSeparator;
            break;
        case Tok::Digit:
            // Once the whole placeholders are used up, each further digit placeholder shows the
            // next fraction digit, or nothing when none is left.
            if (fracIndex > 0 || intIndex >= p.intCount) {
                if (fracIndex < r.fracDigits.size())
                    out += QChar(char16_t(r.fracDigits[fracIndex]));
                ++fracIndex;
            } else {
                // Digits beyond the placeholders all go where the first placeholder stands.
                const qsizetype at = len - p.intCount + intIndex;
                // "00" with whole digits "12345": the first placeholder has at = 3 and writes
                // "1234", the second writes "5". With "###0" and "5", at runs from -3 to 0 and
                // only the last placeholder writes.
                for (qsizetype k = intIndex == 0 ? 0 : at; k <= at; ++k)
                    if (k >= 0) emitInt(k);
                ++intIndex;
            }
            break;
        case Tok::Exponent: {
            out += item.text;
            // The exponent shows a minus whenever it is negative, a plus only for the E+ forms,
            // and is zero-padded to expDigits.
            if (r.exponent < 0)
                out += u'-';
            else if (item.plus)
                out += u'+';
            out += QString::number(std::abs(r.exponent)).rightJustified(item.expDigits, u'0');
            break;
        }
        }
    }
    return out;
}

} // namespace

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs) {
    // Non-finite values and an empty format give the general form.
    if (!std::isfinite(value) || format.isEmpty()) return FloatToStr(value, fs);
    const QStringList parts = sections(format);
    auto section = [&](int i) { return i < parts.size() ? parts[i] : QString(); };

    const bool negative = value < 0;
    // A negative value uses the second section when it is not empty; sections that are absent read
    // as empty.
    int index = negative && !section(1).isEmpty() ? 1 : 0;
    // An empty chosen section, such as the first part of ";0" for a positive value, also falls
    // back to FloatToStr.
    if (section(index).isEmpty()) return FloatToStr(value, fs);
    Picture pic = parsePicture(section(index));
    Rendered r = renderDigits(pic, std::fabs(value));
    // Whether the value rounds to zero is judged under the chosen section's picture; the zero
    // section then shows 0 in its own picture.
    if (r.zero && !section(2).isEmpty()) {
        pic = parsePicture(section(2));
        return render(pic, renderDigits(pic, 0), fs);
    }
    if (r.zero && index == 1) {
        // Rounds to nothing: no sign, so the positive picture shows it.
        index = 0;
        if (section(0).isEmpty()) return FloatToStr(0, fs);
        pic = parsePicture(section(0));
        r = renderDigits(pic, 0);
    }
    QString out = render(pic, r, fs);
    // -0.04 under "0.0" rounds to zero and shows "0.0" with no minus; -1.25 under "0.0;(0.0)"
    // shows "(1.3)" as the half rounds up, both with a point as decimal separator.
    if (negative && index == 0 && !r.zero) out.prepend(u'-');
    return out;
}

} // namespace quandor
