#pragma once

#include "platform/data/fields.h"

#include <deque>

namespace quandor {

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A named statement parameter. Assigning through a typed setter also fixes the data type
// while it is still unknown.
class TParam {
  public:
    TParam() = default;
    TParam(const QString& name, TFieldType type = ftUnknown, TParamType paramType = ptInput)
        : Name(name), DataType(type), ParamType(paramType) {}

    QString Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptInput;

    const Variant& Value() const { return m_value; }
    void SetValue(const Variant& value);
    bool IsNull() const { return m_value.isNullOrUnassigned(); }
    void Clear() { m_value = Variant::Null(); }

    QString AsString() const { return IsNull() ? QString() : m_value.toString(); }
    void SetAsString(const QString& v) { set(Variant(v), ftString); }
    int AsInteger() const { return IsNull() ? 0 : m_value.toInt(); }
    void SetAsInteger(int v) { set(Variant(v), ftInteger); }
    qint64 AsLargeInt() const { return IsNull() ? 0 : m_value.toInt64(); }
    void SetAsLargeInt(qint64 v) { set(Variant(v), ftLargeint); }
    double AsFloat() const { return IsNull() ? 0.0 : m_value.toDouble(); }
    void SetAsFloat(double v) { set(Variant(v), ftFloat); }
    TDateTime AsDateTime() const { return IsNull() ? 0.0 : m_value.toDateTime(); }
    void SetAsDateTime(TDateTime v) { set(Variant::fromDateTime(v), ftDateTime); }
    bool AsBoolean() const { return IsNull() ? false : m_value.toBool(); }
    void SetAsBoolean(bool v) { set(Variant(v), ftBoolean); }

  private:
    void set(const Variant& v, TFieldType type);
    Variant m_value = Variant::Null();
};

// One ":name" in a statement text: its name and where it stands (the colon included).
struct TSQLParamRef {
    QString Name;
    qsizetype Position = 0;
    qsizetype Length = 0;
};

// Finds the ":name" parameters of a statement text in order of appearance. Names are made of
// letters, digits, "_" and "$". Nothing inside '...' or "..." literals or comments (-- to the
// end of the line, /* */) counts, nor a doubled colon.
std::vector<TSQLParamRef> FindSQLParams(const QString& sql);

// An ordered list of parameters, looked up by name without regard to case.
class TParams {
  public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TParam& operator[](int index) { return m_items.at(static_cast<size_t>(index)); }
    const TParam& operator[](int index) const { return m_items.at(static_cast<size_t>(index)); }
    TParam& CreateParam(TFieldType type, const QString& name, TParamType paramType = ptInput);
    TParam* FindParam(const QString& name);
    const TParam* FindParam(const QString& name) const;
    TParam& ParamByName(const QString& name); // EDatabaseError when missing
    void Remove(const QString& name);
    void Clear() { m_items.clear(); }
    void Assign(const TParams& other) { m_items = other.m_items; }
    bool IsEmpty() const { return m_items.empty(); }

    // Returns the text with every parameter replaced by "?". With doCreate the list is
    // rebuilt: one entry per distinct name, in order of first appearance.
    QString ParseSQL(const QString& sql, bool doCreate);

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

  private:
    std::deque<TParam> m_items;
};

} // namespace quandor
