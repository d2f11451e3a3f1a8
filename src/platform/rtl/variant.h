#pragma once

#include "platform/rtl/datetime.h"

#include <QByteArray>
#include <QString>
#include <variant>
#include <vector>

namespace quandor {

enum class VarType {
    Unassigned,
    Null,
    Boolean,
    Integer,
    Int64,
    Double,
    DateTime,
    String,
    Bytes,
    Array
};

// The loosely typed value of report expressions, field values and statement parameters.
// Conversions follow the original run time: text is read under the process-wide formats,
// Null converts to nothing and raises EVariantError.
class Variant {
  public:
    Variant() = default; // Unassigned
    Variant(bool v) : m_type(VarType::Boolean), m_int(v ? 1 : 0) {}
    Variant(int v) : m_type(VarType::Integer), m_int(v) {}
    Variant(qint64 v) : m_type(VarType::Int64), m_int(v) {}
    // Other integer types (sizes, counts) would be ambiguous; they become Int64, or Double
    // above its range.
    Variant(long v) : Variant(static_cast<qint64>(v)) {}
    Variant(unsigned v) : Variant(static_cast<qint64>(v)) {}
    Variant(unsigned long v) : Variant(static_cast<unsigned long long>(v)) {}
    Variant(unsigned long long v)
        : Variant(v > 0x7fffffffffffffffULL ? Variant(static_cast<double>(v))
                                            : Variant(static_cast<qint64>(v))) {}
    Variant(double v) : m_type(VarType::Double), m_double(v) {}
    Variant(const QString& v) : m_type(VarType::String), m_ref(v) {}
    Variant(QString&& v) : m_type(VarType::String), m_ref(std::move(v)) {}
    Variant(const char16_t* v) : Variant(QString::fromUtf16(v)) {}
    Variant(const char*) = delete; // say QStringLiteral or u"" so the encoding is explicit
    Variant(const QByteArray& v) : m_type(VarType::Bytes), m_ref(v) {}
    Variant(std::vector<Variant> items) : m_type(VarType::Array), m_ref(std::move(items)) {}

    static Variant Null();
    static Variant fromDateTime(TDateTime value);

    VarType type() const { return m_type; }
    bool isUnassigned() const { return m_type == VarType::Unassigned; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isNullOrUnassigned() const { return isNull() || isUnassigned(); }
    bool isNumeric() const; // Integer, Int64, Double (not DateTime)
    bool isOrdinal() const; // Boolean, Integer, Int64
    bool isString() const { return m_type == VarType::String; }
    bool isArray() const { return m_type == VarType::Array; }

    // Conversions; each raises EVariantError when the value cannot become that kind.
    QString toString() const;
    int toInt() const;
    qint64 toInt64() const;
    double toDouble() const;
    bool toBool() const;
    TDateTime toDateTime() const;
    QByteArray toBytes() const;

    const std::vector<Variant>& items() const; // Array only
    std::vector<Variant>& items();
    int count() const { return isArray() ? static_cast<int>(array().size()) : 0; }
    const Variant& operator[](int index) const; // EVariantError when out of bounds

    // Loose equality as the run time compares variants (numbers by value, text exactly).
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    static QString typeName(VarType type);

  private:
    [[noreturn]] void castError(VarType target) const;

    // Valid only for the matching type, which keeps the value small and cheap to copy: it is
    // copied per field and row wherever data is read.
    const QString& string() const { return std::get<QString>(m_ref); }
    const QByteArray& bytes() const { return std::get<QByteArray>(m_ref); }
    const std::vector<Variant>& array() const { return std::get<std::vector<Variant>>(m_ref); }

    VarType m_type = VarType::Unassigned;
    union {
        qint64 m_int = 0; // Boolean, Integer, Int64
        double m_double;  // Double, DateTime
    };
    std::variant<std::monostate, QString, QByteArray, std::vector<Variant>> m_ref;
};

// Variant array helper: VarArrayOf({1, u"x"}).
inline Variant VarArrayOf(std::vector<Variant> items) {
    return Variant(std::move(items));
}

} // namespace quandor
