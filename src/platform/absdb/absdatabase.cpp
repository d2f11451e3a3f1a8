/*
 * Opens, checks and closes single-file SQLite databases and runs plain statements and transactions
 * on them. Every instance joins a process-wide registry when constructed and leaves it when
 * destroyed, which is how FindDatabase locates one by name. Open and CreateDatabase both go
 * through openFile, which validates the file, opens the handle, probes the schema and only then
 * stores the handle and reports the connection. Close rolls back any open transaction before
 * releasing the handle, so uncommitted work is discarded and never kept.
 */
#include "platform/absdb/absdatabase.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace quandor {

namespace {

// Holds every live instance, opened or not, in construction order; the destructor removes its own
// entry.
std::vector<TABSDatabase*>& registry() {
    static std::vector<TABSDatabase*> all;
    return all;
}

QString shown(const QString& file) {
    return QDir::toNativeSeparators(file);
}

} // namespace

TABSDatabase::TABSDatabase() {
    registry().push_back(this);
}

// Signals are blocked first, so whatever Close emits while the object is being destroyed reaches
// no receiver.
TABSDatabase::~TABSDatabase() {
    blockSignals(true);
    Close();
    std::erase(registry(), this);
}

// Searches all registered instances, not only connected ones; with duplicate names the earliest
// constructed wins.
TABSDatabase* TABSDatabase::FindDatabase(const QString& name) {
    for (auto* db : registry())
        if (db->m_name.compare(name, Qt::CaseInsensitive) == 0) return db;
    return nullptr;
}

void TABSDatabase::setDatabaseFileName(const QString& file) {
    if (file == m_file) return;
    Close();
    m_file = file;
}

// Does nothing when already open, because openFile returns early while a handle exists.
void TABSDatabase::Open() {
    openFile(false);
}

void TABSDatabase::CreateDatabase() {
    if (QFile::exists(m_file))
        throw EABSError(QStringLiteral("Die Datenbankdatei %1 gibt es schon.").arg(shown(m_file)));
    openFile(true);
}

void TABSDatabase::openFile(bool create) {
    if (m_db) return;
    if (m_file.isEmpty()) throw EABSError(QStringLiteral("Kein Datenbankdateiname angegeben."));
    if (!create) {
        QFile f(m_file);
        if (!f.exists())
            throw EABSError(
                QStringLiteral("Die Datenbankdatei %1 gibt es nicht.").arg(shown(m_file)));
        // SQLite opens any file and fails only at the first statement; check the header.
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3", 16))
            throw EABSError(
                QStringLiteral("Die Datei %1 ist keine ABS-Datenbank.").arg(shown(m_file)));
    }
    const QByteArray path = QFile::encodeName(m_file);
    // Exclusive drops the full-mutex flag, leaving SQLite's default threading mode; creation is
    // requested only from CreateDatabase.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      (Exclusive ? 0 : SQLITE_OPEN_FULLMUTEX);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    // SQLite may hand back a handle even on failure, so the message is read from it when present
    // and it is closed before throwing.
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw EABSError(
            QStringLiteral("Die Datenbank %1 lässt sich nicht öffnen: %2").arg(shown(m_file), msg));
    }
    char* err = nullptr;
    // Opening succeeds lazily, so this query forces the schema to be read and rejects damaged or
    // foreign files now rather than at first use.
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, &err) !=
        SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        throw EABSError(
            QStringLiteral("Die Datei %1 ist keine ABS-Datenbank: %2").arg(shown(m_file), msg));
    }
    // Other connections holding a lock make statements wait up to 5000 ms before failing as busy.
    sqlite3_busy_timeout(db, 5000);
    m_db = db;
    NotifyConnected(true);
}

void TABSDatabase::Close() {
    if (!m_db) return;
    // Uncommitted work is discarded, never committed, when the connection closes.
    if (InTransaction()) sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    // The v2 close lets the handle outlive statements that are not yet finalized; it is released
    // once the last one is.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    NotifyConnected(false);
}

void TABSDatabase::StartTransaction() {
    if (InTransaction()) throw EABSError(QStringLiteral("Transaktion ist schon aktiv"));
    ExecSQL(QStringLiteral("begin"));
}

void TABSDatabase::Commit() {
    if (!InTransaction()) throw EABSError(QStringLiteral("Keine aktive Transaktion"));
    ExecSQL(QStringLiteral("commit"));
}

void TABSDatabase::Rollback() {
    if (!InTransaction()) throw EABSError(QStringLiteral("Keine aktive Transaktion"));
    ExecSQL(QStringLiteral("rollback"));
}

bool TABSDatabase::InTransaction() const {
    // SQLite leaves autocommit mode between a begin and its commit or rollback, so autocommit off
    // means a transaction is open.
    return m_db && !sqlite3_get_autocommit(m_db);
}

QStringList TABSDatabase::GetTableNames() {
    if (!m_db) throw EABSError(QStringLiteral("Database nicht angeschlossen"));
    QStringList names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "select name from sqlite_master where type = 'table' and name not like "
                           "'sqlite_%' order by name",
                           -1, &st, nullptr) != SQLITE_OK)
        throw EABSError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Names come back already sorted by the query's order by clause.
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

// sqlite3_exec runs every semicolon-separated statement in the text in turn and stops at the first
// error, whose message is thrown.
void TABSDatabase::ExecSQL(const QString& sql) {
    if (!m_db) throw EABSError(QStringLiteral("Database nicht angeschlossen"));
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw EABSError(msg);
    }
}

} // namespace quandor
