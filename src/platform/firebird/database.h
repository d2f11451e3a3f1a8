#pragma once

#include "platform/data/dbconnection.h"
#include "platform/firebird/charset.h"
#include "platform/firebird/fiberror.h"
#include "platform/rtl/variant.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

namespace quandor {

class TpFIBTransaction;
class TFIBQuery;

// One statement as it went to the database: the effective text (after conditions and order
// clause) and its parameter values in order.
struct TLoggedStatement {
    QString sql;
    std::vector<std::pair<QString, Variant>> params;
    QString error; // the database's message when the statement failed to prepare or run
    // sql, then one line "  :NAME = value" per parameter and "  Fehler: message" on failure
    QString text() const;
};

// Records the statements a database runs; off by default.
class TStatementLog {
  public:
    bool Active() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    const std::vector<TLoggedStatement>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }
    void add(TLoggedStatement entry) {
        if (m_active) m_entries.push_back(std::move(entry));
    }
    // Records the failure of the statement added last.
    void failed(const QString& error) {
        if (m_active && !m_entries.empty()) m_entries.back().error = error;
    }

  private:
    bool m_active = false;
    std::vector<TLoggedStatement> m_entries;
};

// A connection. A local file opens through the embedded engine (no server, no password);
// "host:/path" or "host/port:path" goes to a server with the login of ReadServerLogin.
class TpFIBDatabase : public TDbConnection {
  public:
    TpFIBDatabase();
    ~TpFIBDatabase() override;
    TpFIBDatabase(const TpFIBDatabase&) = delete;
    TpFIBDatabase& operator=(const TpFIBDatabase&) = delete;

    const QString& DatabaseName() const { return m_name; }
    void setDatabaseName(const QString& name); // disconnects when the name changes
    // Parameter lines: "lc_ctype=WIN1252", "user_name=SYSDBA", "password=...", "sql_role_name=",
    // "force_write=0|1".
    QStringList& DBParams() { return m_params; }
    const QStringList& DBParams() const { return m_params; }
    int SQLDialect() const { return m_dialect; }
    void setSQLDialect(int dialect) { m_dialect = dialect; }
    bool UseLoginPrompt() const { return m_loginPrompt; }
    void setUseLoginPrompt(bool on) { m_loginPrompt = on; }
    // Asked for user and password of a server connection when the login prompt is on.
    std::function<bool(QString& user, QString& password)> OnLogin;
    // The program's password file for server connections (see ReadServerLogin).
    const QString& PasswordFile() const { return m_passwordFile; }
    void setPasswordFile(const QString& file) { m_passwordFile = file; }

    TpFIBTransaction* DefaultTransaction() const { return m_defaultTransaction; }
    void setDefaultTransaction(TpFIBTransaction* tr);

    bool Connected() const override { return m_attachment != nullptr; }
    void setConnected(bool on) { on ? Open() : Close(); }
    void Open() override;  // EFIBError with the server's message on failure
    void Close() override; // rolls back active transactions, frees the statements
    // Creates the file named by DatabaseName (dialect SQLDialect) and stays connected.
    void CreateDatabase(int pageSize = 8192);
    // Removes the database file; the connection must be open.
    void DropDatabase();

    // User tables (no views, no system tables), sorted.
    QStringList GetTableNames() override;
    // Runs a statement without parameters in a transaction of its own (DDL, scripts).
    void ExecuteImmediate(const QString& sql);

    // The common connection interface; its transaction is one of this database's own.
    TDbKind Kind() const override { return TDbKind::Firebird; }
    QString DataPath() const override { return m_name; }
    void SetDataPath(const QString& path) override { setDatabaseName(path); }
    std::unique_ptr<TDbStatement> NewStatement() override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    TpFIBTransaction* ConnectionTransaction() const { return m_connectionTransaction.get(); }

    TStatementLog& StatementLog() { return m_log; }
    QString LcCtype() const;
    fbcharset::Codec codec() const { return m_codec; }

    // For the client's own classes.
    Firebird::IAttachment* attachment() const { return m_attachment; }
    void registerTransaction(TpFIBTransaction* tr);
    void unregisterTransaction(TpFIBTransaction* tr);
    void registerQuery(TFIBQuery* q);
    void unregisterQuery(TFIBQuery* q);
    void checkConnected() const;
    // Tells the listeners when the failure says that the connection broke.
    void noteFailure(const EFIBError& e);

  private:
    QString paramValue(const char16_t* key) const;
    void attach(bool create, int pageSize);

    QString m_name;
    QStringList m_params;
    int m_dialect = 1;
    bool m_loginPrompt = false;
    QString m_passwordFile;
    TpFIBTransaction* m_defaultTransaction = nullptr;
    Firebird::IAttachment* m_attachment = nullptr;
    fbcharset::Codec m_codec = fbcharset::Codec::Win1252;
    std::vector<TpFIBTransaction*> m_transactions;
    std::vector<TFIBQuery*> m_queries;
    TStatementLog m_log;
    std::unique_ptr<TpFIBTransaction> m_connectionTransaction;
};

// A transaction. Parameter lines: "read_committed", "rec_version", "no_rec_version",
// "nowait", "wait", "write", "read", "concurrency", "consistency"; none gives Firebird's
// default (concurrency, write, wait).
class TpFIBTransaction {
  public:
    explicit TpFIBTransaction(TpFIBDatabase* db = nullptr);
    ~TpFIBTransaction();
    TpFIBTransaction(const TpFIBTransaction&) = delete;
    TpFIBTransaction& operator=(const TpFIBTransaction&) = delete;

    TpFIBDatabase* DefaultDatabase() const { return m_db; }
    void setDefaultDatabase(TpFIBDatabase* db);
    QStringList& TRParams() { return m_params; }

    bool Active() const { return m_tra != nullptr; }
    void setActive(bool on) { on ? StartTransaction() : Rollback(); }
    void StartTransaction();
    void Commit();
    void CommitRetaining(); // commits and keeps the transaction (and its cursors) open
    void Rollback();
    void RollbackRetaining();

    Firebird::ITransaction* handle() const { return m_tra; }
    void registerQuery(TFIBQuery* q);
    void unregisterQuery(TFIBQuery* q);
    void databaseClosing(); // rolls back without touching the database object again
    void checkActive() const;

  private:
    void endQueries();

    TpFIBDatabase* m_db = nullptr;
    QStringList m_params;
    Firebird::ITransaction* m_tra = nullptr;
    std::vector<TFIBQuery*> m_queries;
};

} // namespace quandor
