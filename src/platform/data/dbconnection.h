#pragma once

#include "platform/data/fields.h"
#include "platform/rtl/variant.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace quandor {

// One result column of a statement.
struct TDbColumn {
    QString Name;  // the output name (alias)
    QString Table; // the table the value comes from; empty for an expression
    TFieldType DataType = ftUnknown;
    int Size = 0; // characters of a text, decimals of a scaled number
    bool Nullable = true;
};

// One statement of a connection. The SQL text names its parameters ":NAME" (letters, digits,
// "_" and "$"); a name used twice is one parameter. Failures raise the database's message.
class TDbStatement {
  public:
    virtual ~TDbStatement() = default;

    // Prepares a new text; parameter values of names the new text keeps stay set.
    virtual void SetSQL(const QString& sql) = 0;
    // Distinct parameter names in the order of their first use.
    virtual QStringList ParamNames() const = 0;
    // Null and Unassigned bind NULL; a name the statement does not have raises.
    virtual void SetParam(const QString& name, const Variant& value) = 0;
    // Runs the statement. Without a transaction of the connection the statement commits on
    // its own: at once for a change, after the last row (or Close) for a select.
    virtual void Execute() = 0;
    virtual const std::vector<TDbColumn>& Columns() const = 0;
    // Moves to the next row of a select; false after the last one.
    virtual bool Next() = 0;
    // A value of the current row: Null for NULL; texts, Integer/Int64, Double, DateTime, Bytes.
    virtual Variant Value(int column) const = 0;
    virtual int RowsAffected() const = 0; // rows an insert, update or delete changed
    virtual void Close() = 0;             // ends the select; the statement stays prepared

    int ColumnIndex(const QString& name) const; // without regard to case; -1 when none
    Variant Value(const QString& columnName) const;
};

enum class TDbKind { Firebird, Abs };

// A database connection of either kind: the Firebird client (TpFIBDatabase) or the
// single-file second kind (TABSDatabase) implement it.
class TDbConnection : public QObject {
    Q_OBJECT
  public:
    ~TDbConnection() override = default;

    virtual TDbKind Kind() const = 0;
    // The data path: a Firebird file or "host:/path", or the second kind's file.
    virtual QString DataPath() const = 0;
    virtual void SetDataPath(const QString& path) = 0; // closes when the path changes
    virtual void Open() = 0;                           // raises with the database's message
    virtual void Close() = 0;                          // rolls back an open transaction
    virtual bool Connected() const = 0;
    virtual QStringList GetTableNames() = 0; // user tables, sorted
    virtual std::unique_ptr<TDbStatement> NewStatement() = 0;

    // One transaction of the connection that statements join while it is open.
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

  Q_SIGNALS:
    // After every change of Connected().
    void ConnectedChanged(bool connected);
    // A statement or transaction failed because the open connection broke (the server
    // stopped, the network went away); with the database's message. Connected() stays true
    // until the connection is closed or opened again.
    void ConnectionLost(const QString& message);

  protected:
    void NotifyConnected(bool connected) { Q_EMIT ConnectedChanged(connected); }
    void NotifyConnectionLost(const QString& message) { Q_EMIT ConnectionLost(message); }
};

} // namespace quandor
