#pragma once

#include "platform/data/dbconnection.h"
#include "platform/rtl/exception.h"

#include <QString>
#include <QStringList>

struct sqlite3;

namespace quandor {

// A failure of the second database kind (file missing, not such a database, engine error).
class EABSError : public Exception {
  public:
    using Exception::Exception;
};

// The second database kind: a single-file database for data paths that are not Firebird
// files. Report components find it by its database name ("ABS" on the main window).
class TABSDatabase : public TDbConnection {
  public:
    TABSDatabase();
    ~TABSDatabase() override;
    TABSDatabase(const TABSDatabase&) = delete;
    TABSDatabase& operator=(const TABSDatabase&) = delete;

    const QString& DatabaseName() const { return m_name; }
    void setDatabaseName(const QString& name) { m_name = name; }
    const QString& DatabaseFileName() const { return m_file; }
    void setDatabaseFileName(const QString& file); // closes when the file changes

    // Connection settings of the main window; kept for the components that read them.
    bool MultiUser = true;
    bool Exclusive = false;
    bool KeepConnection = false;
    int MaxConnections = 500;

    bool Connected() const override { return m_db != nullptr; }
    void setConnected(bool on) { on ? Open() : Close(); }
    // Opens an existing file; refuses files that are not databases of this kind.
    void Open() override;
    void Close() override;
    // Creates a new, empty database file and opens it.
    void CreateDatabase();

    QStringList GetTableNames() override; // sorted
    void ExecSQL(const QString& sql);     // statements without parameters

    // The common connection interface.
    TDbKind Kind() const override { return TDbKind::Abs; }
    QString DataPath() const override { return m_file; }
    void SetDataPath(const QString& path) override { setDatabaseFileName(path); }
    std::unique_ptr<TDbStatement> NewStatement() override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    sqlite3* handle() const { return m_db; }

    // The open database components by name (without regard to case); nullptr when none.
    static TABSDatabase* FindDatabase(const QString& name);

  private:
    void openFile(bool create);

    QString m_name = QStringLiteral("ABS");
    QString m_file;
    sqlite3* m_db = nullptr;
};

} // namespace quandor
