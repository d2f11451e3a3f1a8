#pragma once

// The package object that supplies the default connection, and the connection component a
// report can carry.

#include "platform/firebird/database.h"
#include "platform/report/engine/datacomponents.h"
#include "platform/report/model/objects.h"
#include "reportdata/published.h"

#include <memory>
#include <vector>

namespace quandor {

class TfrxSDataset;

// While it exists, tables and queries without their own Database read through its
// DefaultDatabase. The most recently created one that still exists is the current one,
// whatever order they are destroyed in.
class TfrxSComponents : public TfrxDBComponents {
  public:
    TfrxSComponents();
    ~TfrxSComponents() override;
    TfrxSComponents(const TfrxSComponents&) = delete;
    TfrxSComponents& operator=(const TfrxSComponents&) = delete;

    QString description() const override { return QStringLiteral("S"); }
    TpFIBDatabase* DefaultDatabase() const { return m_defaultDatabase; }
    void SetDefaultDatabase(TpFIBDatabase* db) { m_defaultDatabase = db; }

    static TfrxSComponents* Current();

  private:
    TpFIBDatabase* m_defaultDatabase = nullptr; // not owned
};

// A Firebird connection stored in the report. The stored properties live in the component's
// attributes (what the report file holds); the live connection takes them up when it
// connects. Login defaults (user name, character set, the password of the installation) go
// into the live connection only, and no password line is ever stored with the report.
class TfrxSDatabase : public TfrxCustomDatabase, public ReportDataComponent, public TfrxSPublished {
  public:
    TfrxSDatabase();
    ~TfrxSDatabase() override;
    static QString description() { return QStringLiteral("sDatabase"); }

    TpFIBDatabase& Connection() { return *m_database; }
    TpFIBTransaction& Transaction() { return *m_transaction; }

    QString DatabaseName() const { return databaseName(); }
    void SetDatabaseName(const QString& name);
    bool LoginPrompt() const { return loginPrompt(); }
    void SetLoginPrompt(bool on);
    // The stored parameter lines (never a password line).
    QStringList Params() const;
    // Appends the lines to the present ones; a password line goes to the live connection only.
    void SetParams(const QStringList& lines);
    int SQLDialect() const { return intProp(QStringLiteral("SQLDialect"), 1); }
    void SetSQLDialect(int dialect);
    bool Connected() const { return m_database->Connected(); }
    // Connecting fills in missing login values first; errors of the connection pass unchanged.
    void SetConnected(bool on);
    // Replaces the parameter lines by the user name and the password.
    void SetLogin(const QString& user, const QString& password);

    // Connects when the report stored it connected.
    void beforeStartReport() override;
    ScriptObject* scriptObject() override { return &m_scriptObject; }
    bool getPublished(const QString& name, Variant& value) const override;
    bool setPublished(const QString& name, const Variant& value) override;

    // Tables and queries reading through this connection are told when it goes away.
    void addUser(TfrxSDataset* user);
    void removeUser(TfrxSDataset* user);

  private:
    void takeUpStoredProperties();
    void fillLoginDefaults();

    std::unique_ptr<TpFIBDatabase> m_database;
    std::unique_ptr<TpFIBTransaction> m_transaction;
    QStringList m_secretLines; // password lines: live connection only
    std::vector<TfrxSDataset*> m_users;
    TfrxSScriptObject m_scriptObject;
};

} // namespace quandor
