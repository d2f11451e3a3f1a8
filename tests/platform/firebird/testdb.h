#pragma once

#include "platform/firebird/query.h"

#include <QTemporaryDir>
#include <memory>

namespace quandor::testdb {

// A database file in a temporary folder of its own, removed with the object. The embedded
// engine opens a file for one process only, so every test makes its own.
class TempDatabase {
  public:
    enum class Content { Empty, Demo };
    // Demo: the demo business database with `customers` rows in KUNDEN.
    explicit TempDatabase(Content content = Content::Demo, int customers = 100, int dialect = 1);
    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    // A connected dialect-1 WIN1252 database object. Its default transaction is the
    // program's usual one: read committed, record versions, no wait, write.
    std::unique_ptr<TpFIBDatabase> connect() const;

  private:
    QTemporaryDir m_dir;
    QString m_path;
};

// A database object together with its default transaction, connected and ready.
struct Connection {
    std::unique_ptr<TpFIBDatabase> db;
    std::unique_ptr<TpFIBTransaction> tr;
    explicit Connection(const QString& path);
    ~Connection();
    // Runs a statement with parameters by name in `tr` and returns the first row's values.
    std::vector<Variant> row(const QString& sql,
                             const std::vector<std::pair<QString, Variant>>& params = {});
    void exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params = {});
};

} // namespace quandor::testdb
