/*
 * Implements the conversions and the loose comparison of Variant. Each to* method switches on
 * m_type and reads m_int for Boolean and the integer kinds, m_double for Double and DateTime, and
 * the m_ref alternative for String, Bytes and Array. Text is parsed through the TryStr* helpers of
 * format.h, so results follow the process-wide formats. Any kind a conversion cannot handle
 * reaches castError, which throws EVariantError naming both types, so no conversion returns a
 * made-up value.
 */
#include "platform/rtl/variant.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <cmath>
#include <limits>

namespace quandor {

// The default constructor yields Unassigned, so Null must set its type explicitly; the two kinds
// behave differently, e.g. toString gives empty text for Unassigned but throws for Null.
Variant Variant::Null() {
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

// Built by the constructor that matches TDateTime and then relabelled, so toString formats the
// value as a date and typeName reports "Date".
Variant Variant::fromDateTime(TDateTime value) {
    Variant v(value);
    v.m_type = VarType::DateTime;
    return v;
}

bool Variant::isNumeric() const {
    return m_type == VarType::Integer || m_type == VarType::Int64 || m_type == VarType::Double;
}

bool Variant::isOrdinal() const {
    return m_type == VarType::Boolean || m_type == VarType::Integer || m_type == VarType::Int64;
}

// Supplies the type names used in the conversion error messages; the final return covers values
// outside the listed enumerators.
QString Variant::typeName(VarType type) {
    switch (type) {
    case VarType::Unassigned:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::Integer:
        return QStringLiteral("Integer");
    case VarType::Int64:
        return QStringLiteral("Int64");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::DateTime:
        return QStringLiteral("Date");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::Bytes:
        return QStringLiteral("Bytes");
    case VarType::Array:
        return QStringLiteral("Array");
    }
    return QStringLiteral("Unknown");
}

// Example: converting Null to Integer gives the message with "(Null)" and "(Integer)" filled in.
void Variant::castError(VarType target) const {
    throw EVariantError(
        QStringLiteral("Variante des Typs (%1) konnte nicht in Typ (%2) konvertiert werden")
            .arg(typeName(m_type), typeName(target)));
}

// Null and Array leave the switch and throw; Unassigned gives empty text.
QString Variant::toString() const {
    switch (m_type) {
    case VarType::Unassigned:
        return {};
    case VarType::Boolean:
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Integer:
    case VarType::Int64:
        return QString::number(m_int);
    case VarType::Double:
        return FloatToStr(m_double);
    case VarType::DateTime:
        // A time without a date reads as the time alone, as variant dates always did.
        if (DateOf(m_double) == 0 && TimeOf(m_double) != 0) return TimeToStr(m_double);
        // A value of exactly 0 and any value with a date part take the full date-and-time form.
        return DateTimeToStr(m_double);
    case VarType::String:
        return string();
    case VarType::Bytes:
        // Latin-1 turns each byte into the code point of the same number, so no byte is lost or
        // rejected.
        return QString::fromLatin1(bytes());
    case VarType::Null:
    case VarType::Array:
        break;
    }
    castError(VarType::String);
}

double Variant::toDouble() const {
    switch (m_type) {
    case VarType::Unassigned:
        return 0;
    case VarType::Boolean:
        return m_int ? -1 : 0; // the original run time's True is -1
    case VarType::Integer:
    case VarType::Int64:
        return static_cast<double>(m_int);
    case VarType::Double:
    case VarType::DateTime:
        return m_double;
    case VarType::String: {
        double d = 0;
        // Text is tried as a number first and only then as a date or time, so "12" yields 12
        // rather than a date.
        if (TryStrToFloat(string(), d)) return d;
        TDateTime dt = 0;
        if (TryStrToDateTime(string(), dt)) return dt;
        break;
    }
    case VarType::Null:
    case VarType::Bytes:
    case VarType::Array:
        break;
    }
    castError(VarType::Double);
}

qint64 Variant::toInt64() const {
    switch (m_type) {
    case VarType::Unassigned:
        return 0;
    case VarType::Boolean:
        return m_int ? -1 : 0;
    case VarType::Integer:
    case VarType::Int64:
        return m_int;
    case VarType::Double:
    case VarType::DateTime: {
        const double r = std::nearbyint(m_double); // banker's rounding, as the run time does
        // The bound stays under the qint64 maximum of about 9.22e18, so the cast is defined; NaN,
        // infinities and larger values throw instead.
        if (std::isfinite(r) && r >= -9.2e18 && r <= 9.2e18) return static_cast<qint64>(r);
        break;
    }
    case VarType::String: {
        qint64 i = 0;
        // Integer text is tried first to keep full 64-bit precision; text such as "2.5" then falls
        // back to the float reading and rounds to 2.
        if (TryStrToInt64(string(), i)) return i;
        double d = 0;
        if (TryStrToFloat(string(), d) && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(std::nearbyint(d));
        break;
    }
    case VarType::Null:
    case VarType::Bytes:
    case VarType::Array:
        break;
    }
    castError(VarType::Int64);
}

// Reuses toInt64 and rethrows its failure with Integer as the target; a value such as Int64
// 3000000000 converts but fails the int range check with a separate overflow message.
int Variant::toInt() const {
    if (m_type == VarType::Null || m_type == VarType::Bytes || m_type == VarType::Array)
        castError(VarType::Integer);
    qint64 v = 0;
    try {
        v = toInt64();
    } catch (const EVariantError&) {
        castError(VarType::Integer);
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EVariantError(
            QStringLiteral("Überlauf bei Konvertierung des Variant-Typs (%1) in Typ (Integer)")
                .arg(typeName(m_type)));
    return static_cast<int>(v);
}

// Numbers are true when non-zero; a Boolean stores 1 for true, so m_int != 0 holds for it.
bool Variant::toBool() const {
    switch (m_type) {
    case VarType::Unassigned:
        return false;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Int64:
        return m_int != 0;
    case VarType::Double:
    case VarType::DateTime:
        return m_double != 0;
    case VarType::String: {
        // Text is trimmed and matched against True/False without regard to case, then read as a
        // number: " 0 " gives false, "2.5" true, "yes" throws.
        const QString t = string().trimmed();
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
        double d = 0;
        if (TryStrToFloat(t, d)) return d != 0;
        break;
    }
    case VarType::Null:
    case VarType::Bytes:
    case VarType::Array:
        break;
    }
    castError(VarType::Boolean);
}

TDateTime Variant::toDateTime() const {
    switch (m_type) {
    case VarType::String: {
        TDateTime dt = 0;
        if (TryStrToDateTime(string(), dt)) return dt;
        double d = 0;
        if (TryStrToFloat(string(), d)) return d;
        castError(VarType::DateTime);
    }
    case VarType::Null:
    case VarType::Bytes:
    case VarType::Array:
        castError(VarType::DateTime);
    default:
        return toDouble();
    }
}

// Bytes come back unchanged; any kind with a text form is turned into its toString text encoded as
// UTF-8.
QByteArray Variant::toBytes() const {
    switch (m_type) {
    case VarType::Bytes:
        return bytes();
    case VarType::Unassigned:
        return {};
    case VarType::Null:
    case VarType::Array:
        castError(VarType::Bytes);
    default:
        return toString().toUtf8();
    }
}

const std::vector<Variant>& Variant::items() const {
    if (m_type != VarType::Array) castError(VarType::Array);
    return array();
}

// The mutable access lets callers change the elements in place; it throws for a non-Array just as
// the const overload does.
std::vector<Variant>& Variant::items() {
    if (m_type != VarType::Array) castError(VarType::Array);
    return std::get<std::vector<Variant>>(m_ref);
}

const Variant& Variant::operator[](int index) const {
    const auto& list = items();
    // Negative indexes and indexes at or past the end throw instead of reaching the vector.
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw EVariantError(
            QStringLiteral("Variant- oder sicherer Array-Index außerhalb des gültigen Bereichs"));
    return list[static_cast<size_t>(index)];
}

// The first matching rule decides: Null equals only Null, Unassigned only Unassigned, two strings
// compare exactly and case-sensitively, Arrays compare element by element through this same
// operator, and Bytes compare as bytes, so Bytes against Integer 5 compares with the UTF-8 bytes
// of "5".
bool Variant::operator==(const Variant& other) const {
    if (m_type == VarType::Null || other.m_type == VarType::Null) return m_type == other.m_type;
    if (m_type == VarType::Unassigned || other.m_type == VarType::Unassigned)
        return m_type == other.m_type;
    if (m_type == VarType::String && other.m_type == VarType::String)
        return string() == other.string();
    if (m_type == VarType::Array || other.m_type == VarType::Array)
        return m_type == other.m_type && array() == other.array();
    if (m_type == VarType::Bytes || other.m_type == VarType::Bytes)
        return toBytes() == other.toBytes();
    // Text against a non-text value compares as numbers when both read as numbers, so "1.0" equals
    // Integer 1; otherwise the text forms must match, e.g. "True" equals Boolean true.
    if (m_type == VarType::String || other.m_type == VarType::String) {
        double a = 0, b = 0;
        const QString sa = toString(), sb = other.toString();
        if (TryStrToFloat(sa, a) && TryStrToFloat(sb, b)) return a == b;
        return sa == sb;
    }
    if (isOrdinal() && other.isOrdinal()) return m_int == other.m_int;
    return toDouble() == other.toDouble();
}

} // namespace quandor
