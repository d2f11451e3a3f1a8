/*
 * Turns report-function arguments into text, numbers, truth values and dates, with a number reader
 * that accepts a decimal comma and never fails. scanFloat finds the longest readable number, and
 * LeadingFloat retries once with the comma replaced before falling back to the readable prefix.
 */
#include "reportlib/conversions.h"

#include "basis/helpers.h"
#include "reportlib/datefunctions.h"

#include "platform/rtl/exception.h"

#include <cmath>

namespace quandor {

namespace {

struct FloatScan {
    bool complete = false; // the whole text is one number
    qsizetype stop = 0;    // index of the first character not taken
    double value = 0;
};

// Optional blanks, sign, digits, point, digits and an exponent; an "E" without digits is
// left unread so that '1e' stops before it.
FloatScan scanFloat(const QString& t) {
    FloatScan r;
    qsizetype i = 0;
    const qsizetype len = t.size();
    // Only leading blanks are skipped; a trailing blank leaves the scan incomplete, and
    // LeadingFloat then reads the prefix.
    while (i < len && t[i] == u' ')
        ++i;
    const qsizetype start = i;
    auto isDigit = [&](qsizetype k) { return k < len && t[k] >= u'0' && t[k] <= u'9'; };
    if (i < len && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype mantissa = 0;
    while (isDigit(i))
        ++i, ++mantissa;
    if (i < len && t[i] == u'.') {
        ++i;
        while (isDigit(i))
            ++i, ++mantissa;
    }
    // An exponent counts only after at least one mantissa digit and only with its own digits: in
    // "1e+" the scan stops at "e".
    if (mantissa > 0 && i < len && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < len && (t[k] == u'+' || t[k] == u'-')) ++k;
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    r.stop = i;
    // No digits: stop marks where reading ended, complete stays false and value 0.
    if (mantissa == 0) return r;
    const double d = t.mid(start, i - start).toLatin1().toDouble();
    // A number beyond double's range, such as "1e999", reads as 0.
    r.value = std::isfinite(d) ? d : 0;
    r.complete = i == len;
    return r;
}

// The prefix up to a scan's stop is complete by construction whenever it held a digit; an empty
// prefix gives 0.
double readPrefix(const QString& t, qsizetype length) {
    const FloatScan r = scanFloat(t.left(length));
    return r.complete ? r.value : 0;
}

} // namespace

// Traces: "1.234,56" stops at the comma; with it replaced, "1.234.56" stops at the second point,
// and the prefix "1.234" gives 1.234. "3,5 kg" becomes "3.5 kg", stops at the blank, and reads
// 3.5. "kg" stops at 0, and its empty prefix gives 0.
double LeadingFloat(const QString& text) {
    if (text.isEmpty()) return 0;
    FloatScan r = scanFloat(text);
    if (r.complete) return r.value;
    QString t = text;
    if (r.stop < t.size() && t[r.stop] == u',') {
        t[r.stop] = u'.';
        r = scanFloat(t);
        if (r.complete) return r.value;
    }
    return readPrefix(t, r.stop);
}

void CheckResultLength(qint64 length) {
    if (length > MaxResultLength) throw Exception(QStringLiteral("Zu wenig Arbeitsspeicher"));
}

namespace arg {

const Variant& At(const Variant& args, int index) {
    return args[index];
}
QString Text(const Variant& value) {
    return value.toString();
}
int Integer(const Variant& value) {
    return LeadingInt(value.toString());
}
double Float(const Variant& value) {
    return LeadingFloat(value.toString());
}
double Number(const Variant& value) {
    return value.toDouble();
}
int Whole(const Variant& value) {
    return value.toInt();
}
bool Truth(const Variant& value) {
    return value.toBool();
}
TDateTime DateText(const Variant& value) {
    return ParseDateTimeText(value.toString());
}

} // namespace arg

} // namespace quandor
