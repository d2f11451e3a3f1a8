#pragma once

#include "platform/firebird/database.h"
#include "platform/rtl/variant.h"

#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

namespace Firebird {
class IMessageMetadata;
}

namespace quandor {

// Firebird's SQL type codes (nullable bit removed).
namespace fbsql {
inline constexpr int Varying = 448, Text = 452, Double = 480, Float = 482, Long = 496, Short = 500,
                     Timestamp = 510, Blob = 520, DFloat = 530, Array = 540, Quad = 550, Time = 560,
                     Date = 570, Int64 = 580, Boolean = 32764, Null = 32766;
inline constexpr int CharSetOctets = 1;
} // namespace fbsql

// One result column of a prepared statement.
struct TFIBColumn {
    QString Name;     // the column of the table, or empty for an expression
    QString Alias;    // the output name; fields are found by it
    QString Relation; // the table, or empty
    int SQLType = 0;  // fbsql::...
    int Scale = 0;
    int SubType = 0;
    int Length = 0; // bytes in the message
    int CharSet = 0;
    bool Nullable = true;
};

// The dataset field type of a result column (scaled numbers up to four decimals are BCD, with
// the decimals as size); false for columns that give no field (arrays).
bool FieldTypeOf(const TFIBColumn& column, TFieldType& type, int& size);

class TFIBQuery;

// A statement parameter; the value is a Variant (Unassigned and Null both send NULL).
class TFIBParam {
  public:
    explicit TFIBParam(QString name) : m_name(std::move(name)) {}
    const QString& Name() const { return m_name; }
    const Variant& Value() const { return m_value; }
    void setValue(const Variant& v) { m_value = v; }
    bool IsNull() const { return m_value.isNullOrUnassigned(); }
    void setIsNull(bool on) {
        if (on) m_value = Variant::Null();
    }
    void Clear() { m_value = Variant::Null(); }
    void setAsString(const QString& v) { m_value = Variant(v); }
    void setAsInteger(int v) { m_value = Variant(v); }
    void setAsInt64(qint64 v) { m_value = Variant(v); }
    void setAsFloat(double v) { m_value = Variant(v); }
    void setAsDateTime(TDateTime v) { m_value = Variant::fromDateTime(v); }
    void setAsBoolean(bool v) { m_value = Variant(v); }
    void setAsBytes(const QByteArray& v) { m_value = Variant(v); }

  private:
    QString m_name;
    Variant m_value;
};

// One column of the current row.
class TFIBField {
  public:
    const QString& Name() const; // alias
    Variant AsVariant() const;   // Null for NULL
    bool IsNull() const;
    int AsInteger() const;    // 0 for NULL
    qint64 AsInt64() const;   // 0 for NULL
    double AsFloat() const;   // 0 for NULL
    QString AsString() const; // empty for NULL
    TDateTime AsDateTime() const;
    QByteArray AsBytes() const;                 // blobs and OCTETS raw
    void SaveToStream(QIODevice& stream) const; // blob content

  private:
    friend class TFIBQuery;
    TFIBField(const TFIBQuery* q, int index) : m_q(q), m_index(index) {}
    const TFIBQuery* m_q;
    int m_index;
};

// A named condition of a query (an SQL boolean expression and an enabled switch).
struct TFIBCondition {
    QString Name;
    QString Value;
    bool Enabled = true;
};

class TFIBConditions {
  public:
    // An existing name (without regard to case) gets the new text and switch.
    TFIBCondition& AddCondition(const QString& name, const QString& text, bool enabled);
    TFIBCondition* FindCondition(const QString& name);
    TFIBCondition& ByName(const QString& name); // "Can't find Condition " + name
    void Remove(const QString& name);
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    TFIBCondition& operator[](int i) { return m_items.at(static_cast<size_t>(i)); }
    // Adds the enabled conditions, each in parentheses and joined by " and ", to the main
    // where clause; the text before is remembered and restored by CancelApply (and before
    // the next Apply).
    void Apply();
    void CancelApply();
    bool Applied() const { return m_applied; }

  private:
    friend class TFIBQuery;
    explicit TFIBConditions(TFIBQuery* q) : m_q(q) {}
    TFIBQuery* m_q;
    std::vector<TFIBCondition> m_items;
    bool m_applied = false;
    QString m_saved;
};

enum TpFIBQueryOption { qoTrimCharFields = 1, qoStartTransaction = 2, qoAutoCommit = 4 };

class TFIBQuery {
  public:
    explicit TFIBQuery(TpFIBDatabase* db = nullptr, TpFIBTransaction* tr = nullptr);
    ~TFIBQuery();
    TFIBQuery(const TFIBQuery&) = delete;
    TFIBQuery& operator=(const TFIBQuery&) = delete;

    TpFIBDatabase* Database() const { return m_db; }
    void setDatabase(TpFIBDatabase* db);
    TpFIBTransaction* Transaction() const { return m_tr; }
    void setTransaction(TpFIBTransaction* tr);

    const QString& SQL() const { return m_sql; }
    void setSQL(const QString& sql); // frees the statement; parameter values of kept names stay
    QString OrderClause() const;
    void setOrderClause(const QString& clause);
    TFIBConditions& Conditions() { return m_conditions; }

    int Options() const { return m_options; }
    void setOptions(int options) { m_options = options; }
    bool GoToFirstRecordOnExecute() const { return m_goFirst; }
    void setGoToFirstRecordOnExecute(bool on) { m_goFirst = on; }

    int ParamCount() const { return static_cast<int>(m_params.size()); }
    TFIBParam& Params(int index);
    TFIBParam* FindParam(const QString& name);
    TFIBParam& ParamByName(const QString& name); // error when the statement has no such parameter
    QStringList ParamNames() const;

    void Prepare();
    bool Prepared() const;
    void ExecQuery();
    bool Next(); // the next row; false (and Eof) when there is none
    bool Eof() const { return m_eof; }
    bool Open() const; // a cursor is open
    void Close();      // closes the cursor, keeps the statement prepared
    void FreeHandle(); // closes and frees the statement
    int RowsAffected() const { return m_rowsAffected; }

    int FieldCount() const { return static_cast<int>(m_columns.size()); }
    const std::vector<TFIBColumn>& Columns() const; // prepares when needed
    TFIBField Fields(int index) const;
    TFIBField FieldByName(const QString& name) const; // error when there is no such column
    int FieldIndex(const QString& name) const;        // -1 when none

  private:
    friend class TFIBField;
    friend class TFIBConditions;
    friend class TpFIBTransaction;
    friend class TpFIBDatabase;
    struct Impl;

    void setSQLText(const QString& sql); // keeps the applied-conditions state
    void reparse();
    Variant columnValue(int index) const;
    TLoggedStatement loggedStatement() const;
    void run(Firebird::IMessageMetadata* meta, unsigned char* buf);
    QByteArray blobBytes(int index) const;
    void transactionEnding();
    void databaseClosing();

    TpFIBDatabase* m_db = nullptr;
    TpFIBTransaction* m_tr = nullptr;
    QString m_sql;
    QString m_parsedSql;
    QStringList m_occurrences;
    std::vector<std::unique_ptr<TFIBParam>> m_params;
    std::vector<TFIBColumn> m_columns;
    TFIBConditions m_conditions{this};
    int m_options = qoTrimCharFields;
    bool m_goFirst = true;
    bool m_eof = true;
    bool m_hasRow = false;
    int m_rowsAffected = 0;
    std::unique_ptr<Impl> d;
};

// Runs an SQL script (statements ended by ";" or the terminator set with SET TERM).
// SET SQL DIALECT, SET NAMES, SET AUTODDL, CREATE DATABASE and COMMIT lines are skipped:
// every statement runs in a transaction of its own.
void ExecuteScript(TpFIBDatabase& db, const QString& script);
QStringList SplitScript(const QString& script);

} // namespace quandor
