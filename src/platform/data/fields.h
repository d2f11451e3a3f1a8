#pragma once

#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quandor {

class TDataSet;

// Errors of datasets, fields and parameter lists.
class EDatabaseError : public Exception {
  public:
    using Exception::Exception;
};

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftLargeint,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftBlob
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// Type names as the CSV table definition writes them ("String", "Integer", ...).
QString FieldTypeName(TFieldType type);
TFieldType FieldTypeFromName(const QString& name); // ftUnknown when not a known name
QString FieldKindName(TFieldKind kind);
bool IsBlobType(TFieldType type); // memo and blob

// Converts a value to what a field of that type stores: Null for Null, Unassigned and empty
// text; raises EConvertError (or EDatabaseError for range errors) otherwise.
Variant CoerceFieldValue(TFieldType type, int size, const Variant& value,
                         const QString& fieldName = {});

// Windows-1252 bytes to text (the connection character set of the business database); memo
// fields read blob bytes this way, string fields keep bytes one character per byte.
QString DecodeWin1252(const QByteArray& bytes);

// The definition a field is created from; display properties travel with it so that a
// table definition read from a CSV text survives close and open.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    QString DisplayLabel;
    int DisplayWidth = 0; // 0: derived from type and size
    QString EditMask;
    QString DefaultExpression;
    TFieldKind FieldKind = fkData;
};

class TFieldDefs {
  public:
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    void Clear() { m_defs.clear(); }
    int Count() const { return static_cast<int>(m_defs.size()); }
    TFieldDef& operator[](int index) { return m_defs.at(static_cast<size_t>(index)); }
    const TFieldDef& operator[](int index) const { return m_defs.at(static_cast<size_t>(index)); }
    int IndexOf(const QString& name) const; // case ignored; -1 when missing
    TFieldDef* Find(const QString& name);
    bool operator==(const TFieldDefs& other) const; // names, types and sizes
    auto begin() const { return m_defs.begin(); }
    auto end() const { return m_defs.end(); }

  private:
    std::vector<TFieldDef> m_defs;
};

// One column of an open dataset. Reads and writes the dataset's active record buffer.
class TField {
  public:
    TField(TDataSet& dataSet, const TFieldDef& def, int index);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return m_dataSet; }
    const QString& FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    TFieldKind FieldKind() const { return m_kind; }
    int Size() const { return m_size; }
    int Index() const { return m_index; }
    int FieldNo() const { return m_index + 1; }
    bool IsBlob() const { return IsBlobType(m_type); }

    QString DisplayLabel() const { return m_displayLabel; }
    void SetDisplayLabel(const QString& v) { m_displayLabel = v; }
    QString DisplayName() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    int DisplayWidth() const;
    void SetDisplayWidth(int v) { m_displayWidth = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool Required() const { return m_required; }
    void SetRequired(bool v) { m_required = v; }
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString& v) { m_editMask = v; }
    QString DefaultExpression() const { return m_defaultExpression; }
    void SetDefaultExpression(const QString& v) { m_defaultExpression = v; }

    bool IsNull() const;
    Variant AsVariant() const;
    void SetAsVariant(const Variant& value);
    Variant Value() const { return AsVariant(); }
    void SetValue(const Variant& value) { SetAsVariant(value); }
    Variant OldValue() const; // before the pending edit; Null while inserting
    void Clear() { SetAsVariant(Variant::Null()); }

    // Null reads as empty text, 0 or False.
    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& value);
    QString DisplayText() const { return AsString(); }

  private:
    TDataSet& m_dataSet;
    QString m_name;
    TFieldType m_type;
    TFieldKind m_kind;
    int m_size;
    int m_index;
    QString m_displayLabel;
    int m_displayWidth;
    bool m_visible;
    bool m_readOnly;
    bool m_required;
    QString m_editMask;
    QString m_defaultExpression;
};

} // namespace quandor
