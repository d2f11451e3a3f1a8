/*
 * Provides lenient text readers, splitters and small path and variant helpers. scanInt and
 * scanFloat report a 1-based stop position; LeadingInt and LeadingFloatLocal scan again over the
 * prefix before that position. LooseDateTime builds its day, month, year and time fields from
 * LeadingInt pieces. SplitText and SplitQuoted share readQuoted and skipBlanks to fill a
 * TStringList, which TextItem and NamedItem read back by index. The remaining functions resolve
 * file paths, read variant arrays, find name=value lines, show coded message boxes and step text
 * in counting order.
 */
#include "basis/helpers.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <cmath>
#include <limits>

namespace quandor {

namespace {

// Characters that the splitters skip as white space. NUL is an ordinary character: it is
// neither skipped nor a terminator, so binary text cannot stall a loop.
bool isSkippable(QChar c) {
    // The range 1 to 32 covers the control characters and the space.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Result of a conversion that reports where it stopped (0: read completely).
template <typename T> struct Scan {
    T value = 0;
    // 0 means the whole text was read; otherwise it is the 1-based position of the first character
    // not used.
    qsizetype errorPos = 0; // 1-based
};

Scan<qint64> scanInt(const QString& s) {
    Scan<qint64> r;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Only spaces are skipped before the number, not tabs or other blanks.
    while (i < n && s[i] == u' ')
        ++i;
    bool neg = false;
    // The sign is consumed in either case; only "-" sets neg.
    if (i < n && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
    const int base = ReadRadixPrefix(s, i);
    // Decimal values must fit the signed range; hexadecimal ones may use all 32 bits.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : neg ? 0x80000000ull : 0x7FFFFFFFull;
    const qsizetype start = i;
    quint64 acc = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(s[i], base);
        if (d < 0) break;
        const quint64 next = acc * static_cast<quint64>(base) + static_cast<quint64>(d);
        // "99999999999" accumulates 999999999, stops at the tenth digit and reports errorPos 10.
        if (next > limit) break; // stops at the digit that overflows
        acc = next;
    }
    // No digit at all gives value 0 and points errorPos at the first unread character.
    if (i == start) {
        r.errorPos = i + 1;
        return r;
    }
    // Hexadecimal values are reinterpreted as 32-bit signed, so 0xFFFFFFFF becomes -1.
    qint64 v = base == 16 ? static_cast<qint64>(static_cast<qint32>(static_cast<quint32>(acc)))
                          : static_cast<qint64>(acc);
    r.value = neg ? -v : v;
    // Trailing characters leave the value read so far and mark where reading stopped.
    if (i < n) r.errorPos = i + 1;
    return r;
}

// Reads "." as the decimal point; the value of the longest readable prefix, stopping there.
Scan<double> scanFloat(const QString& s) {
    Scan<double> r;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == u' ')
        ++i;
    QByteArray ascii;
    auto isDigit = [&](qsizetype k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ascii += static_cast<char>(s[i++].unicode());
    int digits = 0;
    while (isDigit(i))
        ascii += static_cast<char>(s[i++].unicode()), ++digits;
    // A point is taken only when there is at least one digit on either side: "5." and ".5" read
    // fully, while "." alone fails.
    if (i < n && s[i] == u'.') {
        qsizetype k = i + 1;
        QByteArray frac;
        while (isDigit(k))
            frac += static_cast<char>(s[k++].unicode()), ++digits;
        if (digits > 0) {
            ascii += '.' + frac;
            i = k;
        }
    }
    if (digits == 0) {
        r.errorPos = i + 1;
        return r;
    }
    // An exponent is taken only when a digit follows it: "2e" reads 2 and stops at the "e" with
    // errorPos 2.
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype k = i + 1;
        QByteArray exp("e");
        if (k < n && (s[k] == u'+' || s[k] == u'-')) exp += static_cast<char>(s[k++].unicode());
        if (isDigit(k)) {
            while (isDigit(k))
                exp += static_cast<char>(s[k++].unicode());
            ascii += exp;
            i = k;
        }
    }
    const double d = std::strtod(ascii.constData(), nullptr);
    r.value = std::isfinite(d) ? d : 0.0; // out of range reads as unreadable
    // An overflowing value such as "1e999" counts as unreadable from the first character, with
    // value 0.
    if (!std::isfinite(d))
        r.errorPos = 1;
    else if (i < n)
        r.errorPos = i + 1;
    return r;
}

// Unlike isSkippable this also strips NUL, since every character up to 32 counts.
QString trimControl(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Reads a double-quoted piece starting at the quote; "" inside stands for one quote; the end
// of the text ends it. Leaves i behind the closing quote.
QString readQuoted(const QString& text, qsizetype& i) {
    QString piece;
    const qsizetype n = text.size();
    // Steps over the opening quote; the caller has placed i on it.
    ++i;
    while (i < n) {
        if (text[i] == u'"') {
            if (i + 1 < n && text[i + 1] == u'"') {
                piece += u'"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        piece += text[i++];
    }
    return piece;
}

void skipBlanks(const QString& text, qsizetype& i) {
    while (i < text.size() && isSkippable(text[i]))
        ++i;
}

// Null, unassigned, array values and values whose conversion raises EVariantError all read as the
// empty text.
QString looseText(const Variant& v) {
    if (v.isNullOrUnassigned() || v.isArray()) return {};
    try {
        return v.toString();
    } catch (const EVariantError&) {
        return {};
    }
}

} // namespace

int CodedMessageDialog(const QString& code, const Variant& caption, const Variant& text,
                       const std::vector<Variant>& args) {
    auto box = BuildCodedMessageBox(code, caption, text, args);
    return ShowMessageBox(*box);
}

bool InheritsFromClassName(const QObject* control, const QString& className) {
    if (!control) return false;
    // The walk stops before QObject, so "QObject" never matches; "tsedit" matches TsEdit.
    for (const QMetaObject* mo = control->metaObject(); mo && mo != &QObject::staticMetaObject;
         mo = mo->superClass()) {
        QString name = QString::fromLatin1(mo->className());
        if (const qsizetype p = name.lastIndexOf(QLatin1String("::")); p >= 0)
            name.remove(0, p + 2);
        if (name.compare(className, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

int LeadingInt(const QString& text) {
    if (text.isEmpty()) return 0;
    const Scan<qint64> first = scanInt(text);
    if (first.errorPos == 0) return static_cast<int>(first.value);
    // When reading stopped early, only the prefix before the stop is scanned again: "12abc" stops
    // at 3 and gives 12, "abc" gives scanInt("") and so 0.
    return static_cast<int>(scanInt(text.left(first.errorPos - 1)).value);
}

double LeadingFloatLocal(const QString& text) {
    if (text.isEmpty()) return 0;
    QString t = text;
    Scan<double> r = scanFloat(t);
    if (r.errorPos == 0) return r.value;
    const QChar decimal = FormatSettings().DecimalSeparator;
    // When the stop falls on the locale's decimal separator, it is replaced by "." and the text is
    // scanned again: with "," as the separator, "3,75" stops at 2 and then reads as 3.75.
    if (r.errorPos <= t.size() && t[r.errorPos - 1] == decimal) {
        t[r.errorPos - 1] = u'.';
        r = scanFloat(t);
        if (r.errorPos == 0) return r.value;
    }
    // When reading still stopped early, the prefix before the latest stop is read; the overflow
    // case (errorPos 1) gives 0.
    return scanFloat(t.left(r.errorPos - 1)).value;
}

TDateTime LooseDateTime(const QString& text) {
    // parts holds day, month, year, hour, minute and second in that order; s is the 1-based start
    // of the current piece and k the number of pieces filled.
    int parts[7] = {};
    int k = 0;
    qsizetype s = 1;
    bool yearFromToday = false;
    const qsizetype n = text.size();
    auto part = [&] { return LeadingInt(text.mid(s - 1)); };
    for (qsizetype i = 1; i <= n && k <= 6; ++i) {
        const QChar c = text[i - 1];
        // The last character closes the current piece whatever it is. "1.2.24" gives day 1 and
        // month 2 at the dots, then year 24 here, which later becomes 2024.
        if (i == n) {
            parts[k++] = part();
        } else if (c == u'.') {
            // A third dot ends the scan, and a colon before the date is complete does too, so
            // "10:30" alone yields k 0 and the result 0.
            if (k >= 2) break;
            parts[k++] = part();
            s = i + 1;
        } else if (c == u':') {
            if (k <= 2) break;
            parts[k++] = part();
            s = i + 1;
        } else if (c == u' ' && k == 1) {
            if (s == i) {
                const QString today = FormatDateTime(FormatSettings().ShortDateFormat, Date());
                parts[1] = LeadingInt(today.mid(3, 2));
                yearFromToday = true;
            } else {
                parts[1] = part();
            }
            s = i + 1;
            ++k;
        } else if (c == u' ' && k == 2) {
            if (s == i)
                yearFromToday = true;
            else
                parts[2] = part();
            if (trimControl(text.mid(s - 1, i - s)).isEmpty()) yearFromToday = true;
            s = i + 1;
            ++k;
        }
    }
    // Fewer than three date pieces give 0.
    if (k < 3) return 0;
    const int day = parts[0];
    const int month = parts[1];
    int year = parts[2];
    if (day < 1 || day > 31 || month < 1 || month > 12) return 0;
    // Years below 70 become 20xx unless the year was left out, in which case the current year is
    // used; years 70 to 99 become 19xx, so "31.12.85" gives 1985.
    if (year < 70) {
        if (yearFromToday) {
            int y = 0, m = 0, d = 0;
            DecodeDate(Date(), y, m, d);
            year = y;
        } else {
            year += 2000;
        }
    } else if (year < 100) {
        year += 1900;
    }
    // A day past the end of February means its last day.
    const int lastOfFebruary = IsLeapYear(year) ? 29 : 28;
    // "30.2.2023" gives 28 February 2023, while "31.4.2023" fails in TryEncodeDate and gives 0.
    const int effectiveDay = month == 2 && day > 28 ? lastOfFebruary : day;
    // The pieces are day, month, year whatever the current date order, so they are encoded
    // directly rather than written out and read back under the current formats.
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, effectiveDay, date)) return 0;
    // Missing time pieces are 0, and out-of-range ones make the whole result 0.
    if (!TryEncodeTime(parts[3], parts[4], parts[5], 0, time)) return 0;
    // For a negative date the time is subtracted, so the magnitude of the fraction still carries
    // the time of day.
    return date >= 0 ? date + time : date - time;
}

void SplitText(const QString& text, TStringList& list, QChar separator, bool trimmed) {
    list.BeginUpdate();
    list.Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (trimmed) skipBlanks(text, i);
    // Empty or all-blank text leaves the list empty instead of holding one empty piece.
    if (n > 0 && i < n) {
        for (;;) {
            QString piece;
            if (i < n && text[i] == u'"') {
                piece = readQuoted(text, i);
            } else {
                const qsizetype start = i;
                // In trimmed mode a blank also ends an unquoted piece.
                while (i < n && text[i] != separator && !(trimmed && isSkippable(text[i])))
                    ++i;
                piece = text.mid(start, i - start);
            }
            list.Add(piece);
            if (trimmed) skipBlanks(text, i);
            if (i >= n) break;
            // A piece followed by something other than the separator starts a new piece without
            // consuming anything, so trimmed "a b,c" with "," gives "a", "b", "c"; a trailing
            // separator adds an empty last piece.
            if (text[i] != separator) continue;
            ++i;
            if (trimmed) skipBlanks(text, i);
        }
    }
    list.EndUpdate();
}

QString TextItem(const QString& text, int index, QChar separator, bool trimmed) {
    // The whole text is split again on every call.
    if (index < 0) return {};
    TStringList list;
    SplitText(text, list, separator, trimmed);
    return index < list.Count() ? list[index] : QString();
}

QString TextAfter(const QString& text, QChar ch) {
    const qsizetype p = text.indexOf(ch);
    return p < 0 ? QString() : text.mid(p + 1);
}

QString TextBefore(const QString& text, QChar ch) {
    const qsizetype p = text.indexOf(ch);
    // Unlike TextAfter, a missing character yields the whole text rather than the empty text.
    return p < 0 ? text : text.left(p);
}

QString FileInFolder(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    // The exact name is checked first, so the folder is listed only when that file is missing.
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return exact;
}

QString JoinPath(const QString& path, const QString& name) {
    if (path.isEmpty()) return name;
    QString folder = path;
    const qsizetype slash = folder.lastIndexOf(u'/');
    // Only a last segment containing a dot is checked on disk, so an existing file named without a
    // dot is still treated as a folder.
    if (folder.mid(slash + 1).contains(u'.')) {
        // A path that does not exist counts as a folder.
        const QFileInfo info(folder);
        if (info.exists() && !info.isDir()) {
            folder = folder.left(slash + 1);
            // A bare file name has no folder; do not turn it into the root.
            if (folder.isEmpty()) return name;
        }
    }
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder + name;
}

Variant ArrayItem(const Variant& values, int index) {
    Variant result = values;
    if (values.isArray()) {
        if (index < 0) return values[index]; // raises the range error
        // An index at or past the end gives the empty text rather than an error.
        result = index < values.count() ? values[index] : Variant(QString());
    }
    return result.isNull() ? Variant(QString()) : result;
}

Variant NamedItem(const Variant& row, const QString& name, const QString& names) {
    // Without Names the first element holds the names, so column indices shift by one: for row
    // ["A;B", 1, 2] and name "b", k is 1 and element 2 is returned.
    const bool own = names.isEmpty();
    const QString nameList = own ? looseText(ArrayItem(row, 0)) : names;
    TStringList list;
    // Both sides are upper-cased and the split is trimmed, so matching ignores case and blanks
    // around names.
    SplitText(nameList.toUpper(), list, u';', true);
    const QString wanted = name.toUpper();
    for (int k = 0; k < list.Count(); ++k)
        if (list[k] == wanted) return ArrayItem(row, own ? k + 1 : k);
    return Variant(QString());
}

QString ValueOfName(const QString& text, const QString& name) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype end = i;
        // A line ends at CR, LF or CRLF.
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(i, end - i);
        const qsizetype eq = line.indexOf(u'=');
        // The name is compared with the text before the first "=" without trimming, so " a=1" does
        // not match "a".
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).toString();
        i = end;
        if (i < n && text[i] == u'\r') ++i;
        if (i < n && text[i] == u'\n') ++i;
    }
    return {};
}

void SplitQuoted(const QString& text, QChar separator, TStringList& list, bool keepQuotes) {
    list.BeginUpdate();
    list.Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    skipBlanks(text, i);
    while (i < n) {
        QString piece;
        if (text[i] == u'"') {
            piece = readQuoted(text, i);
            if (keepQuotes) piece = u'"' + piece + u'"';
        } else {
            const qsizetype start = i;
            // Spaces do not end an unquoted piece, so they stay even at its end: "a ,b" gives "a "
            // and "b".
            while (i < n && text[i] != separator && !(text[i].unicode() >= 1 && text[i] < u' '))
                ++i;
            piece = text.mid(start, i - start);
        }
        list.Add(piece);
        skipBlanks(text, i);
        // When the separator was the last character, the loop ends here, so "a," gives one piece.
        if (i < n && text[i] == separator) {
            ++i;
            skipBlanks(text, i);
        }
    }
    list.EndUpdate();
}

QString IncrementText(const QString& text) {
    // The empty text counts up to "1".
    if (text.isEmpty()) return QStringLiteral("1");
    QString result = text;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text[i].unicode();
        if ((c >= u'0' && c <= u'8') || (c >= u'A' && c <= u'Y') || (c >= u'a' && c <= u'y')) {
            result[i] = QChar(static_cast<char16_t>(c + 1));
            break;
        }
        if (c == u'9' || c == u'Z' || c == u'z') {
            result[i] = c == u'9' ? u'0' : c == u'Z' ? u'A' : u'a';
            // A carry past the first character prepends a new one: "99" gives "100" and "Z" gives
            // "AA".
            if (i == 0) {
                result.prepend(c == u'9' ? u'1' : c == u'Z' ? u'A' : u'a');
                break;
            }
            continue;
        }
        result += u'1';
    }
    return result;
}

} // namespace quandor
