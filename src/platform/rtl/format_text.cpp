/*
 * Implements Format, a printf-style formatter that copies literal text, turns "%%" into "%", and
 * replaces each placeholder of the form "%[index:][-][width][.precision]type" with the next
 * argument rendered by type. The cursor i and the argument pointer next are shared by the lambdas
 * takeArg and number, so parsing and argument use advance together: a "*" width or precision
 * consumes an argument before the placeholder's own value does. Types d, u and x go through
 * integerArg; e, f, g, n and m go through floatArg and the picture builders; s takes any non-null,
 * non-array value. A bad specifier, an unknown type or a missing argument throws EFormatError.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quandor {

namespace {

// Reports the whole format string rather than the failing placeholder, because the callers only
// hold the former.
[[noreturn]] void invalidFormat(const QString& format) {
    throw EFormatError(
        QStringLiteral("Format '%1' ungültig oder nicht kompatibel mit Argument").arg(format));
}

[[noreturn]] void argumentMissing(const QString& format) {
    throw EFormatError(QStringLiteral("Kein Argument für Format '%1'").arg(format));
}

// Integer placeholders take whole numbers only: a double in %d is a fault of the caller.
bool integerArg(const Variant& v, qint64& out, bool& wide) {
    switch (v.type()) {
    case VarType::Integer:
        out = v.toInt64();
        wide = false;
        return true;
    case VarType::Int64:
        out = v.toInt64();
        wide = true;
        return true;
    case VarType::String:
        wide = true;
        return TryStrToInt64(v.toString(), out);
    default:
        return false;
    }
}

// Date-times are accepted as their double value; strings are parsed with the given settings, so
// the decimal separator follows fs.
bool floatArg(const Variant& v, double& out, const TFormatSettings& fs) {
    switch (v.type()) {
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Double:
    case VarType::DateTime:
        out = v.toDouble();
        return true;
    case VarType::String:
        return TryStrToFloat(v.toString(), out, fs);
    default:
        return false;
    }
}

QString scientific(double value, int precision, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return FloatToStr(value, fs);
    // Builds a picture such as "0.00E+000" for precision 3, meaning one leading digit plus
    // precision-1 decimals. Precision is clamped to 1..18, so 0 still shows one digit.
    precision = std::clamp(precision, 1, 18);
    // "0.000E+000" with precision digits; FormatFloat rounds halves away from zero.
    QString picture = QStringLiteral("0");
    if (precision > 1) picture += u'.' + QString(precision - 1, u'0');
    picture += QStringLiteral("E+000");
    return FormatFloat(picture, value, fs);
}

QString fixed(double value, int decimals, bool thousands, const TFormatSettings& fs) {
    // Infinity and NaN have no picture form, so they go through FloatToStr.
    if (!std::isfinite(value)) return FloatToStr(value, fs);
    decimals = std::clamp(decimals, 0, 18);
    // With thousands the picture becomes "#,##0" plus decimals, for example "#,##0.00" for two
    // decimals.
    QString picture = thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0) picture += u'.' + QString(decimals, u'0');
    return FormatFloat(picture, value, fs);
}

} // namespace

QString Format(const QString& format, const std::vector<Variant>& args, const TFormatSettings& fs) {
    QString out;
    size_t next = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;

    auto takeArg = [&]() -> const Variant& {
        if (next >= args.size()) argumentMissing(format);
        return args[next++];
    };
    // Widths beyond this are a fault, not a wish for megabytes of blanks.
    constexpr qint64 maxWidth = 1 << 20;
    // A number of digits, or "*" taking an integer argument; nothing when neither.
    auto number = [&]() -> std::optional<qint64> {
        if (i < n && format[i] == u'*') {
            ++i;
            qint64 v = 0;
            bool wide = false;
            // A "*" argument goes through integerArg, so a double here throws; negative values
            // clamp to 0.
            if (!integerArg(takeArg(), v, wide)) invalidFormat(format);
            return std::clamp<qint64>(v, 0, maxWidth);
        }
        if (i >= n || format[i].unicode() < u'0' || format[i].unicode() > u'9') return std::nullopt;
        qint64 v = 0;
        while (i < n && format[i].unicode() >= u'0' && format[i].unicode() <= u'9') {
            // Saturating on every digit keeps long digit runs such as "99999999999999999999" from
            // overflowing qint64.
            v = std::min<qint64>(v * 10 + (format[i].unicode() - u'0'), maxWidth);
            ++i;
        }
        return v;
    };

    while (i < n) {
        const QChar c = format[i++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i < n && format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // The first number is read before it is known whether it is an index or a width; a
        // following ':' turns it into an index.
        std::optional<qint64> width = number();
        if (i < n && format[i] == u':') {
            // An index moves the argument pointer; later placeholders continue after it.
            ++i;
            // "%:d" has no index number and is rejected.
            if (!width) invalidFormat(format);
            // Indexes count from zero: in "%1:s %s" the first placeholder takes args[1] and the
            // second args[2]. An index past the end throws only when takeArg runs.
            next = static_cast<size_t>(*width);
            width.reset();
        }
        bool left = false;
        if (i < n && format[i] == u'-') {
            left = true;
            ++i;
        }
        // Covers "%-10s", where '-' came before any digits, while "%10s" already has its width.
        if (!width) width = number();
        qint64 precision = -1;
        if (i < n && format[i] == u'.') {
            ++i;
            // A bare "." means precision 0, so "%.s" prints an empty string.
            precision = number().value_or(0);
        }
        if (i >= n) invalidFormat(format);
        // Types are case-insensitive, so "%D" works like "%d".
        const char16_t type = format[i++].toLower().unicode();
        QString text;
        switch (type) {
        case u'd':
        case u'u':
        case u'x': {
            qint64 v = 0;
            bool wide = false;
            if (!integerArg(takeArg(), v, wide)) invalidFormat(format);
            bool negative = false;
            quint64 magnitude = 0;
            if (type == u'd') {
                negative = v < 0;
                // Negating in unsigned arithmetic also handles the minimum qint64, whose negation
                // would overflow as a signed value.
                magnitude = negative ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
            } else {
                // Negative numbers show their two's complement in the width of their kind.
                magnitude = wide ? static_cast<quint64>(v) : static_cast<quint32>(v);
            }
            text = QString::number(magnitude, type == u'x' ? 16 : 10).toUpper();
            // Zero padding goes before the sign is added: "%.4d" with -42 gives "0042" and then
            // "-0042".
            if (precision > text.size()) text = text.rightJustified(precision, u'0');
            if (negative) text.prepend(u'-');
            break;
        }
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': {
            double v = 0;
            if (!floatArg(takeArg(), v, fs)) invalidFormat(format);
            // e and g default to 15 significant digits; f, n and m default to 2 decimals.
            if (type == u'e')
                text = scientific(v, precision < 0 ? 15 : int(precision), fs);
            else if (type == u'g')
                text = FloatToStrGeneral(v, precision < 0 ? 15 : int(precision), fs);
            else if (type == u'm')
                text =
                    fixed(v, precision < 0 ? 2 : int(precision), true, fs) + QStringLiteral(" €");
            else
                text = fixed(v, precision < 0 ? 2 : int(precision), type == u'n', fs);
            break;
        }
        case u's': {
            const Variant& v = takeArg();
            if (v.isNull() || v.isArray()) invalidFormat(format);
            text = v.toString();
            // For strings, precision is a maximum length: "%.3s" with "Beispiel" gives "Bei".
            if (precision >= 0 && precision < text.size()) text.truncate(precision);
            break;
        }
        default:
            invalidFormat(format);
        }
        // Width is a minimum only; longer text is never cut. Space padding goes on the right when
        // '-' was given and on the left otherwise.
        if (width && *width > text.size())
            text = left ? text.leftJustified(*width, u' ') : text.rightJustified(*width, u' ');
        out += text;
    }
    return out;
}

QString Format(const QString& format, std::initializer_list<Variant> args,
               const TFormatSettings& fs) {
    // Copies the list into a vector so that both overloads share one parser.
    return Format(format, std::vector<Variant>(args), fs);
}

} // namespace quandor
