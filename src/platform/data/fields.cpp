/*
 * Converts values between what callers hand a field and what a field of each type stores, and maps
 * type and kind names for table definitions. CoerceFieldValue is the central conversion: Null,
 * Unassigned and empty text become Null, text is parsed by the local helpers, integers are
 * range-checked and scaled numbers rounded. TFieldDefs keeps definitions in order and finds them
 * by name ignoring case. TField reads and writes through its dataset's active buffer, and its
 * typed getters read Null as empty text, 0 or false and parse text with the same helpers.
 */
#include "platform/data/fields.h"

#include "platform/data/dataset.h"
#include "platform/rtl/format.h"

#include <array>
#include <cmath>
#include <limits>

namespace quandor {

namespace {

// Pairs a type with the name FieldTypeName writes and FieldTypeFromName reads back; ftUnknown has
// no entry.
struct TypeName {
    TFieldType type;
    const char* name;
};

constexpr std::array<TypeName, 14> typeNames{{
    {ftString, "String"},
    {ftSmallint, "SmallInt"},
    {ftInteger, "Integer"},
    {ftWord, "Word"},
    {ftLargeint, "LargeInt"},
    {ftFloat, "Float"},
    {ftCurrency, "Currency"},
    {ftBCD, "BCD"},
    {ftBoolean, "Boolean"},
    {ftDate, "Date"},
    {ftTime, "Time"},
    {ftDateTime, "DateTime"},
    {ftMemo, "Memo"},
    {ftBlob, "Blob"},
}};

// Raises EDatabaseError naming the value, the field and both bounds; noreturn lets callers go on
// without a return after it.
[[noreturn]] void rangeError(qint64 value, const QString& field, qint64 lo, qint64 hi) {
    throw EDatabaseError(
        QStringLiteral(
            "%1 ist kein gültiger Wert für Feld '%2'. Der erlaubte Bereich ist %3 bis %4")
            .arg(value)
            .arg(field)
            .arg(lo)
            .arg(hi));
}

// Text is trimmed before parsing, so " 42 " gives 42; text that is no integer raises
// EConvertError, and any other variant goes through toInt64.
qint64 toInteger(const Variant& v) {
    if (v.isString()) {
        qint64 i = 0;
        if (!TryStrToInt64(v.toString().trimmed(), i))
            throw EConvertError(
                QStringLiteral("'%1' ist kein gültiger Integerwert").arg(v.toString()));
        return i;
    }
    return v.toInt64();
}

// Unlike the integer and date helpers, the text is passed to TryStrToFloat untrimmed.
double toFloat(const Variant& v) {
    if (v.isString()) {
        double d = 0;
        if (!TryStrToFloat(v.toString(), d))
            throw EConvertError(
                QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

TDateTime toDate(const Variant& v) {
    if (v.isString()) {
        TDateTime d = 0;
        if (!TryStrToDateTime(v.toString().trimmed(), d))
            throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(v.toString()));
        return d;
    }
    return v.toDateTime();
}

// Only the words True and False, in any case, are accepted as text, so "1" or "yes" raise; other
// variants go through toBool.
bool toBoolean(const Variant& v) {
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0) return true;
        if (t.compare(u"False", Qt::CaseInsensitive) == 0) return false;
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Boolescher Wert").arg(t));
    }
    return v.toBool();
}

// Rounds at the given decimals: 1.23456 with 4 becomes 12345.6, rounds to 12346, then divides back
// to 1.2346.
double roundTo(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

} // namespace

// Falls back to "Unknown" for ftUnknown, which the table does not list.
QString FieldTypeName(TFieldType type) {
    for (const auto& t : typeNames)
        if (t.type == type) return QString::fromLatin1(t.name);
    return QStringLiteral("Unknown");
}

// Case is ignored, so "integer" gives ftInteger.
TFieldType FieldTypeFromName(const QString& name) {
    for (const auto& t : typeNames)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.type;
    return ftUnknown;
}

QString FieldKindName(TFieldKind kind) {
    switch (kind) {
    case fkData:
        return QStringLiteral("Data");
    case fkCalculated:
        return QStringLiteral("Calculated");
    case fkLookup:
        return QStringLiteral("Lookup");
    case fkInternalCalc:
        return QStringLiteral("InternalCalc");
    }
    // Only reached for a value outside the enum; gives empty text.
    return {};
}

bool IsBlobType(TFieldType type) {
    return type == ftMemo || type == ftBlob;
}

// Each byte becomes exactly one character: a byte from 0x80 to 0x9F takes its character from the
// table when its entry is not 0, any other byte keeps its own number as the character.
QString DecodeWin1252(const QByteArray& bytes) {
    // 0x80..0x9F differ from Latin-1; 0 marks the five undefined codes (kept as Latin-1).
    static constexpr char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && high[b - 0x80] != 0)
            out += QChar(high[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}

// Null in gives Null out; otherwise the value is converted per type, and a type the switch does
// not handle returns the value unchanged.
Variant CoerceFieldValue(TFieldType type, int size, const Variant& value,
                         const QString& fieldName) {
    if (value.isNullOrUnassigned()) return Variant::Null();
    // Empty text counts as Null before the type is looked at, so clearing an edit control clears
    // the field of any type.
    if (value.isString() && value.toString().isEmpty()) return Variant::Null();
    switch (type) {
    case ftString: {
        // Raw bytes (a row key) keep one character per byte, so they can be bound back.
        QString s = value.toString();
        // Text longer than a positive Size is cut to Size characters; a Size of 0 sets no limit.
        if (size > 0 && s.size() > size) s.truncate(size);
        return s.isEmpty() ? Variant::Null() : Variant(s);
    }
    case ftMemo:
        // Raw bytes are decoded as Windows-1252; other values are converted with toString.
        return value.type() == VarType::Bytes ? Variant(DecodeWin1252(value.toBytes()))
                                              : Variant(value.toString());
    case ftBlob:
        return Variant(value.toBytes());
    case ftSmallint:
    case ftInteger:
    case ftWord: {
        const qint64 v = toInteger(value);
        // Bounds per type: SmallInt -32768 to 32767, Word 0 to 65535, Integer the int range; 70000
        // or -1 into a Word raises a range error.
        const qint64 lo = type == ftSmallint ? -32768
                          : type == ftWord   ? 0
                                             : std::numeric_limits<int>::min();
        const qint64 hi = type == ftSmallint ? 32767
                          : type == ftWord   ? 65535
                                             : std::numeric_limits<int>::max();
        if (v < lo || v > hi) rangeError(v, fieldName, lo, hi);
        // After the range check the value fits an int.
        return Variant(static_cast<int>(v));
    }
    case ftLargeint:
        return Variant(toInteger(value));
    case ftFloat:
        return Variant(toFloat(value));
    case ftCurrency:
        // Currency keeps four decimals: 1.23456 is stored as 1.2346.
        return Variant(roundTo(toFloat(value), 4));
    case ftBCD:
        // BCD takes Size as its number of decimals, 4 when Size is 0; with Size 2, 3.14159 is
        // stored as 3.14.
        return Variant(roundTo(toFloat(value), size > 0 ? size : 4));
    case ftBoolean:
        return Variant(toBoolean(value));
    case ftDate:
        // A date field keeps only the date part of the parsed value, a time field only the time
        // part.
        return Variant::fromDateTime(DateOf(toDate(value)));
    case ftTime:
        return Variant::fromDateTime(TimeOf(toDate(value)));
    case ftDateTime:
        return Variant::fromDateTime(toDate(value));
    case ftUnknown:
        break;
    }
    return value;
}

// ---- TFieldDefs

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
    // Appends without checking for an existing name; IndexOf then finds the first one. The
    // returned reference points into the vector, so a later Add may move it.
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    m_defs.push_back(std::move(def));
    return m_defs.back();
}

int TFieldDefs::IndexOf(const QString& name) const {
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

TFieldDef* TFieldDefs::Find(const QString& name) {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_defs[static_cast<size_t>(i)];
}

// Compares position by position, so the same definitions in another order are unequal; Required,
// display properties and kind are not compared.
bool TFieldDefs::operator==(const TFieldDefs& other) const {
    if (m_defs.size() != other.m_defs.size()) return false;
    for (size_t i = 0; i < m_defs.size(); ++i) {
        const auto& a = m_defs[i];
        const auto& b = other.m_defs[i];
        if (a.Name.compare(b.Name, Qt::CaseInsensitive) != 0 || a.DataType != b.DataType ||
            a.Size != b.Size)
            return false;
    }
    return true;
}

// ---- TField

TField::TField(TDataSet& dataSet, const TFieldDef& def, int index)
    : m_dataSet(dataSet), m_name(def.Name), m_type(def.DataType), m_kind(def.FieldKind),
      m_size(def.Size), m_index(index), m_displayLabel(def.DisplayLabel),
      m_displayWidth(def.DisplayWidth), m_visible(def.Visible), m_readOnly(def.ReadOnly),
      m_required(def.Required), m_editMask(def.EditMask),
      m_defaultExpression(def.DefaultExpression) {}

// An explicit width wins; otherwise a string shows its Size (20 when Size is 0), and every type
// not listed, such as Integer, Float or Date, gets 10.
int TField::DisplayWidth() const {
    if (m_displayWidth > 0) return m_displayWidth;
    switch (m_type) {
    case ftString:
        return m_size > 0 ? m_size : 20;
    case ftBoolean:
        return 5;
    case ftSmallint:
    case ftWord:
        return 6;
    case ftLargeint:
        return 15;
    case ftDateTime:
        return 18;
    default:
        return 10;
    }
}

// Only a real change sends deLayoutChange, so the dataset's links redraw once per change.
void TField::SetVisible(bool v) {
    if (m_visible == v) return;
    m_visible = v;
    m_dataSet.DataEvent(deLayoutChange);
}

// With no active buffer, as in an empty or closed dataset, the field reads as Null.
bool TField::IsNull() const {
    const Variant* v = m_dataSet.FieldValueRef(*this);
    return !v || v->isNullOrUnassigned();
}

Variant TField::AsVariant() const {
    const Variant* v = m_dataSet.FieldValueRef(*this);
    // A buffer value never set (Unassigned) reads as Null, so callers see one kind of empty.
    if (!v || v->isUnassigned()) return Variant::Null();
    return *v;
}

void TField::SetAsVariant(const Variant& value) {
    m_dataSet.SetFieldValue(*this, value);
}

Variant TField::OldValue() const {
    return m_dataSet.GetOldFieldValue(*this);
}

// Dates and times format through DateToStr and TimeToStr, blob bytes become one character per
// byte, and every other type uses the variant's own text.
QString TField::AsString() const {
    const Variant v = AsVariant();
    if (v.isNull()) return {};
    switch (m_type) {
    case ftDate:
        return DateToStr(v.toDateTime());
    case ftTime:
        return TimeToStr(v.toDateTime());
    case ftBlob:
        return QString::fromLatin1(v.toBytes());
    default:
        return v.toString();
    }
}

// Blob text goes back through toLatin1, the inverse of AsString for blobs, so bytes survive a
// round trip; other types pass the text on as it is.
void TField::SetAsString(const QString& value) {
    if (m_type == ftBlob)
        SetAsVariant(Variant(value.toLatin1()));
    else
        SetAsVariant(Variant(value));
}

int TField::AsInteger() const {
    const Variant v = AsVariant();
    // Text stored in the field is parsed by toInteger; other values convert with toInt.
    return v.isNull() ? 0 : static_cast<int>(v.isString() ? toInteger(v) : v.toInt());
}

void TField::SetAsInteger(int value) {
    SetAsVariant(Variant(value));
}

qint64 TField::AsLargeInt() const {
    const Variant v = AsVariant();
    return v.isNull() ? 0 : toInteger(v);
}

void TField::SetAsLargeInt(qint64 value) {
    SetAsVariant(Variant(value));
}

double TField::AsFloat() const {
    const Variant v = AsVariant();
    return v.isNull() ? 0.0 : toFloat(v);
}

void TField::SetAsFloat(double value) {
    SetAsVariant(Variant(value));
}

TDateTime TField::AsDateTime() const {
    const Variant v = AsVariant();
    // Null reads as the date-time value 0.0.
    return v.isNull() ? 0.0 : toDate(v);
}

void TField::SetAsDateTime(TDateTime value) {
    SetAsVariant(Variant::fromDateTime(value));
}

bool TField::AsBoolean() const {
    const Variant v = AsVariant();
    // Text reads as true or false only for the words True and False; other text raises
    // EConvertError.
    return v.isNull() ? false : toBoolean(v);
}

void TField::SetAsBoolean(bool value) {
    SetAsVariant(Variant(value));
}

QByteArray TField::AsBytes() const {
    const Variant v = AsVariant();
    // Null gives an empty byte array.
    return v.isNull() ? QByteArray() : v.toBytes();
}

void TField::SetAsBytes(const QByteArray& value) {
    SetAsVariant(Variant(value));
}

} // namespace quandor
