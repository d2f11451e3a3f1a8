/*
 * Makes Firebird database files for tests and opens connections to them. TempDatabase creates the
 * file inside its own temporary folder, either filled by the demo builder or empty with the
 * requested dialect. connect and Connection open that path in dialect 1. Connection owns a
 * database object and its default transaction, and runs statements with named parameters through
 * row and exec.
 */
#include "testdb.h"

#include "demodb.h"

#include <stdexcept>

namespace quandor::testdb {

TempDatabase::TempDatabase(Content content, int customers, int dialect) {
    // Fails at once rather than creating the file somewhere else.
    if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
    m_path = m_dir.filePath(QStringLiteral("KELO.FDB"));
    // The dialect argument only affects the empty database; the demo builder creates the file
    // itself.
    if (content == Content::Demo) {
        demo::CreateDemoDatabase(m_path, customers);
        return;
    }
    TpFIBDatabase db;
    db.setDatabaseName(m_path);
    db.setSQLDialect(dialect);
    db.CreateDatabase();
    // Closed straight after creation; tests reopen it through connect or Connection.
    db.Close();
}

std::unique_ptr<TpFIBDatabase> TempDatabase::connect() const {
    auto db = std::make_unique<TpFIBDatabase>();
    db->setDatabaseName(m_path);
    // Always dialect 1, whatever dialect the file was created with.
    db->setSQLDialect(1);
    db->Open();
    return db;
}

Connection::Connection(const QString& path) : db(std::make_unique<TpFIBDatabase>()) {
    db->setDatabaseName(path);
    db->setSQLDialect(1);
    db->Open();
    tr = std::make_unique<TpFIBTransaction>(db.get());
    tr->TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                   << QStringLiteral("nowait") << QStringLiteral("write");
    // Queries that name no transaction of their own use this one.
    db->setDefaultTransaction(tr.get());
    tr->StartTransaction();
}

Connection::~Connection() {
    // Releases the transaction while its database object still exists.
    tr.reset();
    db.reset();
}

std::vector<Variant> Connection::row(const QString& sql,
                                     const std::vector<std::pair<QString, Variant>>& params) {
    // A transaction ended by an earlier commit or rollback is started again before the query runs.
    if (!tr->Active()) tr->StartTransaction();
    TFIBQuery q(db.get(), tr.get());
    q.setSQL(sql);
    for (const auto& [name, value] : params)
        q.ParamByName(name).setValue(value);
    q.ExecQuery();
    std::vector<Variant> out;
    // Only the first row is read; an empty result gives an empty vector.
    if (!q.Eof())
        for (int i = 0; i < q.FieldCount(); ++i)
            out.push_back(q.Fields(i).AsVariant());
    q.Close();
    return out;
}

void Connection::exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params) {
    if (!tr->Active()) tr->StartTransaction();
    TFIBQuery q(db.get(), tr.get());
    q.setSQL(sql);
    for (const auto& [name, value] : params)
        q.ParamByName(name).setValue(value);
    // Nothing is committed here; changes stay in tr's open transaction.
    q.ExecQuery();
}

} // namespace quandor::testdb
