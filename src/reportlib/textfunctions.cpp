/*
 * Text and number helpers for report output; none of them keep state. Positions are 1-based. An
 * out-of-range position is clamped when inserting and leaves the text as it is when deleting. An
 * empty search text leaves the text unchanged or gives 0. Rounding scales by a power of ten, adds
 * a bias and truncates, and the amount formatters build on FormatFloat.
 */
#include "reportlib/textfunctions.h"

#include "platform/rtl/format.h"
#include "reportlib/conversions.h"

#include <cmath>

namespace quandor {

double RoundDecimals(double value, int nk) {
    // The scale is a 32-bit integer up to 9 decimals; beyond that it is a power of ten as a
    // double, which keeps more decimals instead of wrapping around.
    double f = 1;
    if (nk > 9)
        f = std::pow(10.0, nk);
    else
        for (int i = 0; i < nk; ++i)
            f *= 10;
    double t = value * f;
    // Example: RoundDecimals(2.345, 2) makes f 100 and t about 234.4999; the bias lifts it to
    // 235.0009 and trunc gives 2.35. Likewise -2.345 becomes -235.001 and -2.35, so halves round
    // away from zero. A negative nk leaves f at 1 and rounds to whole units.
    t = t >= 0 ? t + 0.501 : t - 0.501;
    const double r = std::trunc(t) / f;
    // An overflowing product or a NaN input fails isfinite and yields 0 instead of inf or NaN.
    return std::isfinite(t) && std::isfinite(r) ? r : 0;
}

QString FillCharText(int count, const QString& code) {
    // Only the first character of code is repeated; a non-positive count or an empty code gives an
    // empty string before the length check runs.
    if (count <= 0 || code.isEmpty()) return {};
    CheckResultLength(count);
    return QString(count, code[0]);
}

QString InsertText(const QString& part, const QString& text, int position) {
    // Position 0 or less inserts at the front and any position past the end appends, so
    // InsertText("X", "abc", 9) gives "abcX".
    const qsizetype at = std::clamp<qsizetype>(position, 1, text.size() + 1) - 1;
    QString r = text;
    r.insert(at, part);
    return r;
}

QString DeleteText(const QString& text, int position, int count) {
    if (position < 1 || position > text.size() || count <= 0) return text;
    QString r = text;
    // The count is cut to the characters left from position: DeleteText("abcdef", 5, 10) removes
    // two and gives "abcd".
    r.remove(position - 1, std::min<qsizetype>(count, text.size() - position + 1));
    return r;
}

QString StrReplace(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty()) return text;
    const qsizetype at = text.indexOf(oldText);
    if (at < 0) return text;
    QString r = text;
    // Only the first occurrence is replaced.
    r.replace(at, oldText.size(), newText);
    return r;
}

QString StrReplaceAll(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty()) return text;
    QString r;
    qsizetype from = 0;
    // Searching resumes after each match in the original text, so inserted text is never searched
    // again: StrReplaceAll("aaa", "a", "aa") gives "aaaaaa".
    for (qsizetype at; (at = text.indexOf(oldText, from)) >= 0; from = at + oldText.size())
        r += text.mid(from, at - from) + newText;
    // The remainder after the last match is appended; with no match the result equals text.
    return r + text.mid(from);
}

int RPos(const QString& part, const QString& text) {
    // Occurrences are found left to right without overlap: RPos('aa', 'aaa') is 1.
    if (part.isEmpty()) return 0;
    qsizetype r = 0, from = 0;
    // r is the 1-based start of the latest match, and stays 0 when there is none.
    for (qsizetype at; (at = text.indexOf(part, from)) >= 0; from = at + part.size())
        r = at + 1;
    return static_cast<int>(r);
}

QString TrimLeftText(const QString& text) {
    qsizetype i = 0;
    // Every code point up to 32 counts as blank, control characters included; other Unicode spaces
    // stay.
    while (i < text.size() && text[i].unicode() <= 32)
        ++i;
    return text.mid(i);
}

QString TrimRightText(const QString& text) {
    qsizetype n = text.size();
    // Same rule as TrimLeftText, from the other end.
    while (n > 0 && text[n - 1].unicode() <= 32)
        --n;
    return text.left(n);
}

QString SpaceText(const QString& text, int gap) {
    // A gap of 0 becomes 1 and a negative gap becomes 0. Every character, the last one too, is
    // followed by the blanks, so SpaceText("ab", 2) gives "a  b  ".
    if (gap == 0) gap = 1;
    gap = std::max(gap, 0);
    // The length is computed in 64 bits so a large gap cannot overflow before the check.
    CheckResultLength(text.size() * (qint64(gap) + 1));
    const QString blanks(gap, u' ');
    QString r;
    r.reserve(text.size() * (blanks.size() + 1));
    for (QChar c : text)
        r += c + blanks;
    return r;
}

namespace {
QString withBlankComma(double value) {
    // Only the first comma found in the formatted text is replaced; a result without a comma is
    // returned as formatted.
    QString s = FormatFloat(QStringLiteral("#,##0.00"), value);
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) s.replace(comma, 1, QStringLiteral("   "));
    return s;
}
} // namespace

QString BgVal(double value) {
    // BgVal blanks amounts up to 0.0000001, StVal up to 0.000001; StSum prints every amount, zero
    // and negative ones included.
    if (value <= 0.0000001) return {};
    return FormatFloat(QStringLiteral("#,##0"), value);
}

QString StVal(double value) {
    if (value <= 0.000001) return {};
    return withBlankComma(value);
}

QString StSum(double value) {
    return withBlankComma(value);
}

} // namespace quandor
