// The run-time functions every script sees, filed in the global unit like any added method.

#include "platform/report/script/globalunit.h"
#include "platform/report/script/script.h"
#include "platform/rtl/format.h"

#include <cmath>
#include <limits>

namespace quandor::script {

namespace {

// Only the address of this constant matters: setOwner receives it before the first add and
// clearOwner runs after the last, so every method registered in between carries the same owner
// mark.
const char kBuiltinOwner = 0; // owner mark of the built-ins; nobody else holds its address

using Fn = Variant (*)(const std::vector<Variant>& a);

// Adapts a plain function pointer to the callback form addMethod expects. The instance and both
// name strings are ignored, and the single array argument is handed to the function as its item
// vector. When the call comes through Runtime::callMethod, missing trailing arguments have already
// been filled with their declared defaults and wrong counts rejected, so each function below can
// index every parameter of its declaration directly.
void add(ScriptGlobalUnit& unit, const char* declaration, const char* category,
         const char* description, Fn fn) {
    unit.addMethod(
        QString::fromUtf8(declaration),
        [fn](ScriptObject*, const QString&, const QString&, const Variant& args) {
            return fn(args.items());
        },
        QString::fromUtf8(category), QString::fromUtf8(description));
}

// Null and unassigned both become an empty text, so the string functions treat a missing value as
// '' instead of relying on what toString gives for them.
QString text(const Variant& v) {
    return v.isNullOrUnassigned() ? QString() : v.toString();
}

// Blanks and control characters, as the run time's Trim removes them.
bool isTrimmed(QChar c) {
    // Code points 0 to 32 count as trimmed, which covers the space and every C0 control character;
    // a non-breaking space (160) or any other Unicode blank stays.
    return c.unicode() <= 32;
}

QString trimLeft(const QString& s) {
    // Counts the leading trimmed characters; for an all-blank text i reaches size() and mid
    // returns an empty text.
    int i = 0;
    while (i < s.size() && isTrimmed(s[i]))
        ++i;
    return s.mid(i);
}

QString trimRight(const QString& s) {
    // Walks back from the end while the previous character is trimmed; left(i) then keeps
    // everything before that point.
    int i = s.size();
    while (i > 0 && isTrimmed(s[i - 1]))
        --i;
    return s.left(i);
}

Variant intResult(qint64 v) {
    // Results that fit in 32 bits stay Integer, larger ones become Int64; for example 5 gives an
    // Integer and 3000000000 an Int64.
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(v));
    return Variant(v);
}

// Whole part of a double for Round and Trunc; too large a value is an error, not UB.
qint64 toWhole(double v) {
    // 9.2e18 lies just below the largest qint64 (about 9.22e18), so the cast below stays defined;
    // NaN and the infinities are refused by the same test.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        throw EConvertError(QStringLiteral("Ungültige Gleitkommaoperation"));
    return static_cast<qint64>(v);
}

int clampInt(qint64 v) {
    // Saturates to the int range where a callee takes int: 5000000000 becomes 2147483647 and
    // -5000000000 becomes -2147483648.
    return static_cast<int>(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Mask of an edit field: 0 9 # L l A a C c take one character of the value, \ quotes the
// next mask character, everything else is written as it stands; ";..." tails are ignored.
QString formatMaskText(const QString& mask, const QString& value) {
    // Worked example: mask '(000) 000;1;_' with value '12345' is cut at ';' to '(000) 000' and
    // gives '(123) 45 ', because the last 0 finds no value character left and writes a blank.
    QString m = mask;
    const int semi = m.indexOf(u';');
    if (semi >= 0) m.truncate(semi);
    QString out;
    int v = 0;
    for (int i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        switch (c.unicode()) {
        case u'\\':
            // A backslash at the very end of the mask has nothing to quote and is dropped.
            if (i + 1 < m.size()) out += m[++i];
            break;
        case u'0':
        case u'9':
        case u'#':
        case u'L':
        case u'l':
        case u'A':
        case u'a':
        case u'C':
        case u'c':
            // Each placeholder takes the next value character in order; once the value is used up
            // a blank is written, and value characters beyond the last placeholder are never
            // written.
            out += v < value.size() ? value[v++] : QChar(u' ');
            break;
        // The case markers write nothing and change no case here; the value characters are copied
        // as they are.
        case u'>':
        case u'<':
        case u'!':
            break;
        case u'_':
            // An underscore becomes a blank without taking a value character.
            out += u' ';
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// The four category strings group the entries in the global unit; each add registers one
// declaration, its category, its description and the function that computes it.
void registerBuiltins(ScriptGlobalUnit& unit) {
    unit.setOwner(&kBuiltinOwner);
    const char* str = "Zeichenketten";
    const char* math = "Mathematik";
    const char* date = "Datum und Zeit";
    const char* conv = "Umwandlung";

    add(unit, "function Length(S: Variant): Integer", str,
        "Länge einer Zeichenkette oder eines Arrays", [](const std::vector<Variant>& a) -> Variant {
            // Arrays report their element count; every other value reports the length of its text,
            // so Null and unassigned give 0.
            if (a[0].isArray()) return a[0].count();
            return static_cast<int>(text(a[0]).size());
        });
    add(unit, "function Copy(S: String; Index: Integer; Count: Integer = 2147483647): String", str,
        "Teil einer Zeichenkette ab <Index> mit <Count> Zeichen",
        [](const std::vector<Variant>& a) -> Variant {
            const QString s = text(a[0]);
            qint64 index = a[1].toInt64();
            const qint64 count = a[2].toInt64();
            // An index below 1 is treated as 1, so Copy('abcdef', 0, 2) gives 'ab'. A count of
            // zero or less, or an index past the end, gives an empty text; a count beyond the end
            // is cut by mid, so Copy('abc', 3, 10) gives 'c'. The default count makes Copy(S, I)
            // run to the end.
            if (index < 1) index = 1;
            if (count <= 0 || index > s.size()) return QString();
            return s.mid(static_cast<int>(index - 1), clampInt(count));
        });
    add(unit, "function Pos(SubStr, S: String): Integer", str,
        "Position von <SubStr> in <S>, 0 wenn nicht enthalten",
        [](const std::vector<Variant>& a) -> Variant {
            const QString sub = text(a[0]);
            // An empty substring is reported as not found.
            if (sub.isEmpty()) return 0;
            // indexOf is 0-based and gives -1 when absent, so adding 1 yields the 1-based position
            // or 0; a match at the start gives 1.
            return static_cast<int>(text(a[1]).indexOf(sub) + 1);
        });
    add(unit, "function Trim(S: String): String", str,
        "Entfernt Leer- und Steuerzeichen an beiden Enden",
        [](const std::vector<Variant>& a) -> Variant { return trimRight(trimLeft(text(a[0]))); });
    add(unit, "function TrimLeft(S: String): String", str,
        "Entfernt Leer- und Steuerzeichen am Anfang",
        [](const std::vector<Variant>& a) -> Variant { return trimLeft(text(a[0])); });
    add(unit, "function TrimRight(S: String): String", str,
        "Entfernt Leer- und Steuerzeichen am Ende",
        [](const std::vector<Variant>& a) -> Variant { return trimRight(text(a[0])); });
    add(unit, "function UpperCase(S: String): String", str, "Zeichenkette in Großbuchstaben",
        [](const std::vector<Variant>& a) -> Variant { return text(a[0]).toUpper(); });
    add(unit, "function LowerCase(S: String): String", str, "Zeichenkette in Kleinbuchstaben",
        [](const std::vector<Variant>& a) -> Variant { return text(a[0]).toLower(); });
    // The Ansi variants do the same as UpperCase and LowerCase here.
    add(unit, "function AnsiUpperCase(S: String): String", str, "Zeichenkette in Großbuchstaben",
        [](const std::vector<Variant>& a) -> Variant { return text(a[0]).toUpper(); });
    add(unit, "function AnsiLowerCase(S: String): String", str, "Zeichenkette in Kleinbuchstaben",
        [](const std::vector<Variant>& a) -> Variant { return text(a[0]).toLower(); });
    add(unit, "function QuotedStr(S: String): String", str, "Setzt <S> in Hochkommas",
        [](const std::vector<Variant>& a) -> Variant {
            QString s = text(a[0]);
            // Inner quotes are doubled before the outer ones are added: O'Brien becomes
            // 'O''Brien'.
            return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
        });
    add(unit, "function StringOfChar(Ch: String; Count: Integer): String", str,
        "<Count>-mal das Zeichen <Ch>", [](const std::vector<Variant>& a) -> Variant {
            const QString c = text(a[0]);
            const qint64 n = a[1].toInt64();
            // Only the first character of Ch is used, and counts above one million raise an error
            // before any text is built.
            if (c.isEmpty() || n <= 0) return QString();
            if (n > 1000000) throw EConvertError(QStringLiteral("Zu viele Zeichen"));
            return QString(static_cast<int>(n), c[0]);
        });
    add(unit, "function CompareText(S1, S2: String): Integer", str,
        "Vergleicht ohne Rücksicht auf Groß- und Kleinschreibung",
        [](const std::vector<Variant>& a) -> Variant {
            // The result carries only the sign of the comparison (negative, zero or positive), not
            // necessarily -1 or 1.
            return text(a[0]).compare(text(a[1]), Qt::CaseInsensitive);
        });
    add(unit, "function SameText(S1, S2: String): Boolean", str,
        "Gleichheit ohne Rücksicht auf Groß- und Kleinschreibung",
        [](const std::vector<Variant>& a) -> Variant {
            return text(a[0]).compare(text(a[1]), Qt::CaseInsensitive) == 0;
        });
    add(unit, "function Chr(Code: Integer): String", str, "Zeichen mit dem Code <Code>",
        [](const std::vector<Variant>& a) -> Variant {
            const qint64 c = a[0].toInt64();
            // Only single UTF-16 code units from 0 to 65535 are accepted; no surrogate pair is
            // built for larger codes.
            if (c < 0 || c > 0xFFFF) throw EConvertError(QStringLiteral("Ungültiger Zeichencode"));
            return QString(QChar(static_cast<char16_t>(c)));
        });
    add(unit, "function Ord(X: Variant): Integer", str, "Code eines Zeichens, Ordinalwert",
        [](const std::vector<Variant>& a) -> Variant {
            // For a text the result is the code of its first UTF-16 unit; an empty text is an
            // error rather than 0.
            if (a[0].isString()) {
                const QString s = a[0].toString();
                if (s.isEmpty()) throw EConvertError(QStringLiteral("Leere Zeichenkette"));
                return static_cast<int>(s[0].unicode());
            }
            return intResult(a[0].toInt64());
        });
    add(unit, "function Format(Fmt: String; Args: Variant): String", str,
        "Formatiert <Args> nach <Fmt> (%d, %f, %n, %s ...)",
        [](const std::vector<Variant>& a) -> Variant {
            // An array is used as the argument list; any other value is wrapped as a one-element
            // list, so Format('%d', 5) works like Format('%d', [5]).
            if (a[1].isArray()) return FormatPercent(text(a[0]), a[1].items());
            return FormatPercent(text(a[0]), {a[1]});
        });
    add(unit, "function FormatMaskText(EditMask: String; Value: String): String", str,
        "Wendet eine Eingabemaske auf <Value> an", [](const std::vector<Variant>& a) -> Variant {
            return formatMaskText(text(a[0]), text(a[1]));
        });

    add(unit, "function IntToStr(Value: Integer): String", conv, "Ganzzahl als Text",
        [](const std::vector<Variant>& a) -> Variant { return QString::number(a[0].toInt64()); });
    add(unit, "function IntToHex(Value: Integer; Digits: Integer): String", conv,
        "Ganzzahl als Hexadezimaltext", [](const std::vector<Variant>& a) -> Variant {
            // Only the low 32 bits are printed, so -1 gives FFFFFFFF. Digits is clamped to 0..16
            // and used as the minimum width, padded with '0': IntToHex(255, 4) gives '00FF'.
            return QStringLiteral("%1")
                .arg(static_cast<quint64>(a[0].toInt64()) & 0xFFFFFFFFu,
                     clampInt(std::clamp<qint64>(a[1].toInt64(), 0, 16)), 16, QLatin1Char('0'))
                .toUpper();
        });
    add(unit, "function StrToInt(S: String): Integer", conv, "Text als Ganzzahl",
        [](const std::vector<Variant>& a) -> Variant { return StrToInt(text(a[0]).trimmed()); });
    add(unit, "function FloatToStr(Value: Extended): String", conv, "Zahl als Text",
        [](const std::vector<Variant>& a) -> Variant { return FloatToStr(a[0].toDouble()); });
    add(unit, "function StrToFloat(S: String): Extended", conv, "Text als Zahl",
        [](const std::vector<Variant>& a) -> Variant { return StrToFloat(text(a[0])); });
    add(unit, "function FormatFloat(Format: String; Value: Extended): String", conv,
        "Zahl nach einem Bildformat wie ',0.00'", [](const std::vector<Variant>& a) -> Variant {
            return FormatFloat(text(a[0]), a[1].toDouble());
        });
    add(unit, "function VarToStr(Value: Variant): String", conv,
        "Wert als Text, Null als leerer Text",
        [](const std::vector<Variant>& a) -> Variant { return text(a[0]); });
    add(unit, "function VarIsNull(Value: Variant): Boolean", conv, "Ob der Wert Null ist",
        [](const std::vector<Variant>& a) -> Variant { return a[0].isNull(); });

    add(unit, "function Abs(X: Variant): Variant", math, "Absolutwert",
        [](const std::vector<Variant>& a) -> Variant {
            // Integers keep an integer result; the smallest qint64 has no positive counterpart in
            // 64 bits and goes on to the double branch with every other value.
            if (a[0].type() == VarType::Integer || a[0].type() == VarType::Int64) {
                const qint64 v = a[0].toInt64();
                if (v != std::numeric_limits<qint64>::min()) return intResult(v < 0 ? -v : v);
            }
            return std::fabs(a[0].toDouble());
        });
    add(unit, "function Round(X: Extended): Integer", math,
        "Rundet auf eine ganze Zahl (x,5 zur geraden Zahl)",
        [](const std::vector<Variant>& a) -> Variant {
            // nearbyint rounds in the current floating-point mode, which by default sends halves
            // to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
            return intResult(toWhole(std::nearbyint(a[0].toDouble())));
        });
    add(unit, "function Trunc(X: Extended): Integer", math, "Ganzzahliger Teil",
        [](const std::vector<Variant>& a) -> Variant {
            // Truncation goes toward zero: -2.7 gives -2.
            return intResult(toWhole(std::trunc(a[0].toDouble())));
        });
    add(unit, "function Int(X: Extended): Extended", math, "Ganzzahliger Teil als Zahl",
        [](const std::vector<Variant>& a) -> Variant { return std::trunc(a[0].toDouble()); });
    add(unit, "function Frac(X: Extended): Extended", math, "Nachkommateil",
        [](const std::vector<Variant>& a) -> Variant {
            const double v = a[0].toDouble();
            // The fraction keeps the sign of the value: -2.75 gives -0.75.
            return v - std::trunc(v);
        });
    add(unit, "function Sqrt(X: Extended): Extended", math, "Quadratwurzel",
        [](const std::vector<Variant>& a) -> Variant {
            const double v = a[0].toDouble();
            // Negative arguments raise an error instead of returning NaN.
            if (v < 0) throw EConvertError(QStringLiteral("Ungültige Gleitkommaoperation"));
            return std::sqrt(v);
        });
    add(unit, "function Power(Base, Exponent: Extended): Extended", math, "Potenz",
        [](const std::vector<Variant>& a) -> Variant {
            return std::pow(a[0].toDouble(), a[1].toDouble());
        });

    add(unit, "function Date: TDateTime", date, "Heutiges Datum",
        [](const std::vector<Variant>&) -> Variant { return Variant::fromDateTime(Date()); });
    add(unit, "function Time: TDateTime", date, "Aktuelle Uhrzeit",
        [](const std::vector<Variant>&) -> Variant { return Variant::fromDateTime(Time()); });
    add(unit, "function Now: TDateTime", date, "Aktuelles Datum mit Uhrzeit",
        [](const std::vector<Variant>&) -> Variant { return Variant::fromDateTime(Now()); });
    add(unit, "function DateToStr(D: TDateTime): String", date, "Datum als Text",
        [](const std::vector<Variant>& a) -> Variant { return DateToStr(a[0].toDateTime()); });
    add(unit, "function TimeToStr(T: TDateTime): String", date, "Uhrzeit als Text",
        [](const std::vector<Variant>& a) -> Variant { return TimeToStr(a[0].toDateTime()); });
    add(unit, "function DateTimeToStr(DT: TDateTime): String", date, "Datum und Uhrzeit als Text",
        [](const std::vector<Variant>& a) -> Variant { return DateTimeToStr(a[0].toDateTime()); });
    add(unit, "function StrToDate(S: String): TDateTime", date, "Text als Datum",
        [](const std::vector<Variant>& a) -> Variant {
            TDateTime d;
            // A text that does not parse raises an error quoting that text instead of returning a
            // zero date.
            if (!TryStrToDate(text(a[0]), d))
                throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text(a[0])));
            return Variant::fromDateTime(d);
        });
    add(unit, "function StrToTime(S: String): TDateTime", date, "Text als Uhrzeit",
        [](const std::vector<Variant>& a) -> Variant {
            TDateTime d;
            if (!TryStrToTime(text(a[0]), d))
                throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text(a[0])));
            return Variant::fromDateTime(d);
        });
    add(unit, "function StrToDateTime(S: String): TDateTime", date, "Text als Datum mit Uhrzeit",
        [](const std::vector<Variant>& a) -> Variant {
            return Variant::fromDateTime(StrToDateTime(text(a[0])));
        });
    add(unit, "function FormatDateTime(Format: String; DateTime: TDateTime): String", date,
        "Datum nach einem Bildformat wie 'dd.mm.yyyy'",
        [](const std::vector<Variant>& a) -> Variant {
            return FormatDateTime(text(a[0]), a[1].toDateTime());
        });
    add(unit, "function EncodeDate(Year, Month, Day: Word): TDateTime", date,
        "Datum aus Jahr, Monat, Tag", [](const std::vector<Variant>& a) -> Variant {
            // Each part is clamped to the int range before EncodeDate sees it; range checks of
            // month and day are left to EncodeDate.
            return Variant::fromDateTime(EncodeDate(
                clampInt(a[0].toInt64()), clampInt(a[1].toInt64()), clampInt(a[2].toInt64())));
        });
    add(unit, "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", date,
        "Uhrzeit aus Stunde, Minute, Sekunde, Millisekunde",
        [](const std::vector<Variant>& a) -> Variant {
            return Variant::fromDateTime(
                EncodeTime(clampInt(a[0].toInt64()), clampInt(a[1].toInt64()),
                           clampInt(a[2].toInt64()), clampInt(a[3].toInt64())));
        });
    add(unit, "function DayOfWeek(D: TDateTime): Integer", date, "Wochentag, 1 = Sonntag",
        [](const std::vector<Variant>& a) -> Variant { return DayOfWeek(a[0].toDateTime()); });
    add(unit, "function YearOf(D: TDateTime): Integer", date, "Jahr eines Datums",
        [](const std::vector<Variant>& a) -> Variant {
            int y, m, d;
            // YearOf, MonthOf and DayOf each decode the whole date and return just one of the
            // three parts.
            DecodeDate(a[0].toDateTime(), y, m, d);
            return y;
        });
    add(unit, "function MonthOf(D: TDateTime): Integer", date, "Monat eines Datums",
        [](const std::vector<Variant>& a) -> Variant {
            int y, m, d;
            DecodeDate(a[0].toDateTime(), y, m, d);
            return m;
        });
    add(unit, "function DayOf(D: TDateTime): Integer", date, "Tag eines Datums",
        [](const std::vector<Variant>& a) -> Variant {
            int y, m, d;
            DecodeDate(a[0].toDateTime(), y, m, d);
            return d;
        });
    add(unit, "function IsLeapYear(Year: Integer): Boolean", date, "Ob das Jahr ein Schaltjahr ist",
        [](const std::vector<Variant>& a) -> Variant {
            return IsLeapYear(clampInt(a[0].toInt64()));
        });
    // Dropping the owner after the last add keeps methods that others register later from carrying
    // the built-in mark.
    unit.clearOwner();
}

} // namespace quandor::script
