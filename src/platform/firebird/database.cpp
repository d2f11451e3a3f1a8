/*
 * Manages a Firebird connection and its transactions through the Firebird object interfaces.
 * TpFIBDatabase holds one attachment and keeps raw pointers to the transactions and queries
 * registered with it; TpFIBTransaction does the same for its queries. Close, DropDatabase and the
 * destructors walk these lists to end queries and roll back transactions before the handle goes
 * away. Open and CreateDatabase build the attach block from the "key=value" lines in DBParams.
 * ExecuteImmediate and GetTableNames each run in a short-lived transaction of their own.
 */
#include "platform/firebird/database.h"

#include "platform/firebird/datapath.h"
#include "platform/firebird/dberror.h"
#include "platform/firebird/fbcore.h"
#include "platform/firebird/query.h"

#include <QFile>
#include <algorithm>

namespace quandor {

using namespace Firebird;

namespace {
constexpr int kConnectTimeoutSeconds = 15;
} // namespace

// Example: sql "select * from T where ID = :ID" with ID = 5 gives a second line "  :ID = 5"; byte
// values are shown as x'hex'.
QString TLoggedStatement::text() const {
    QString out = sql;
    for (const auto& [name, value] : params) {
        QString shown;
        if (value.isNullOrUnassigned())
            shown = QStringLiteral("NULL");
        else if (value.type() == VarType::Bytes)
            shown = QStringLiteral("x'") + QString::fromLatin1(value.toBytes().toHex()) + u'\'';
        else
            shown = value.toString();
        out += QStringLiteral("\n  :") + name + QStringLiteral(" = ") + shown;
    }
    if (!error.isEmpty()) out += QStringLiteral("\n  Fehler: ") + error;
    return out;
}

TpFIBDatabase::TpFIBDatabase() {
    // LcCtype reads this line back; attach uses it to pick the codec and sends it to the server.
    m_params << QStringLiteral("lc_ctype=WIN1252");
}

TpFIBDatabase::~TpFIBDatabase() {
    // Listeners may be half destroyed with the owner of this connection.
    blockSignals(true);
    // Close can throw when detach fails; the attachment is released in that case too.
    try {
        Close();
    } catch (const Exception&) {
        // a destructor cannot report; the connection is released either way
    }
    // The loop runs over a copy because setDefaultDatabase(nullptr) calls unregisterTransaction,
    // which erases from m_transactions.
    for (auto* tr : std::vector(m_transactions))
        tr->setDefaultDatabase(nullptr);
    for (auto* q : std::vector(m_queries))
        q->setDatabase(nullptr);
    // The loop above already detached this transaction from the database, so its destructor does
    // not call back into the half-destroyed object.
    m_connectionTransaction.reset();
}

void TpFIBDatabase::setDatabaseName(const QString& name) {
    // Setting the same name again keeps an open connection open.
    if (name == m_name) return;
    Close();
    m_name = name;
}

void TpFIBDatabase::setDefaultTransaction(TpFIBTransaction* tr) {
    m_defaultTransaction = tr;
    // A transaction that already has a database keeps it.
    if (tr && !tr->DefaultDatabase()) tr->setDefaultDatabase(this);
}

// Returns the trimmed value of the first line whose key matches without regard to case. Lines
// without '=', or starting with '=', are skipped. Returns an empty string when nothing matches.
QString TpFIBDatabase::paramValue(const char16_t* key) const {
    const QString k = QString::fromUtf16(key);
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(k, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QString TpFIBDatabase::LcCtype() const {
    const QString v = paramValue(u"lc_ctype");
    // An empty value also falls back to WIN1252.
    return v.isEmpty() ? QStringLiteral("WIN1252") : v;
}

void TpFIBDatabase::checkConnected() const {
    if (!m_attachment) throw EFIBClientError(QStringLiteral("Database not connected"));
}

// A second Open on a connected database does nothing.
void TpFIBDatabase::attach(bool create, int pageSize) {
    if (m_attachment) return;
    if (m_name.trimmed().isEmpty()) throw EFIBClientError(QStringLiteral("Database name is empty"));
    const TDataPath path = ParseDataPath(m_name);
    // The codec is chosen from the same lc_ctype sent in the block, so encode and decode match the
    // server side.
    m_codec = fbcharset::codecForLcCtype(LcCtype());
    fb::Xpb dpb(IXpbBuilder::DPB);
    dpb.str(isc_dpb_lc_ctype, LcCtype().toLatin1());
    QString user = paramValue(u"user_name");
    if (path.remote) {
        QString password = paramValue(u"password");
        // A password in DBParams wins. Otherwise the environment or the password file supplies
        // one, and its user replaces user_name only when that user is not empty.
        if (password.isEmpty()) {
            const TServerLogin login =
                ReadServerLogin(m_passwordFile.isEmpty() ? DefaultPasswordFile() : m_passwordFile);
            if (login.found) {
                password = login.password;
                if (!login.user.isEmpty()) user = login.user;
            }
        }
        // OnLogin may edit user and password in place; returning false aborts the connect.
        if (m_loginPrompt && OnLogin && !OnLogin(user, password))
            throw EFIBClientError(QStringLiteral("Anmeldung abgebrochen"));
        if (!user.isEmpty()) dpb.str(isc_dpb_user_name, user.toUtf8());
        if (!password.isEmpty()) dpb.str(isc_dpb_password, password.toUtf8());
        // A frozen server must not hold the program at the connect forever.
        dpb.intValue(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    } else {
        // A local file never goes through a server, even when one runs on this machine.
        dpb.str(isc_dpb_config, QByteArrayLiteral("Providers=Engine12"));
        if (!user.isEmpty()) dpb.str(isc_dpb_user_name, user.toUtf8());
    }
    // "force_write=0" switches synchronous writes off for the file (bulk loads, demo data).
    const QString forceWrite = paramValue(u"force_write");
    // Any value other than "0" turns synchronous writes on.
    if (!forceWrite.isEmpty()) dpb.intValue(isc_dpb_force_write, forceWrite == u"0" ? 0 : 1);
    const QString role = paramValue(u"sql_role_name");
    if (!role.isEmpty()) dpb.str(isc_dpb_sql_role_name, role.toUtf8());
    // Dialect, page size and database charset matter only when the file is created.
    if (create) {
        dpb.intValue(isc_dpb_sql_dialect, m_dialect);
        dpb.intValue(isc_dpb_page_size, pageSize);
        dpb.str(isc_dpb_set_db_charset, LcCtype().toLatin1());
    }
    const QByteArray target =
        path.remote ? path.connectString().toUtf8() : QFile::encodeName(path.path);
    fb::Ref<IProvider> provider(fb::master()->getDispatcher());
    m_attachment = fb::call([&](auto* st) {
        return create
                   ? provider->createDatabase(st, target.constData(), dpb.length(), dpb.buffer())
                   : provider->attachDatabase(st, target.constData(), dpb.length(), dpb.buffer());
    });
    // If fb::call throws, m_attachment is never assigned and no notification is sent.
    NotifyConnected(true);
}

void TpFIBDatabase::Open() {
    attach(false, 0);
}

void TpFIBDatabase::CreateDatabase(int pageSize) {
    attach(true, pageSize);
}

void TpFIBDatabase::Close() {
    if (!m_attachment) return;
    // Queries end first, then transactions, while the attachment still exists.
    for (auto* q : std::vector(m_queries))
        q->databaseClosing();
    for (auto* tr : std::vector(m_transactions))
        tr->databaseClosing();
    // The member is cleared first, so Connected() is false even if detach fails below.
    IAttachment* att = std::exchange(m_attachment, nullptr);
    if (fb::engineDown()) {
        NotifyConnected(false);
        return;
    }
    try {
        fb::call([&](auto* st) { att->detach(st); });
    } catch (const EFIBError&) {
        // After a failed detach the interface is released, listeners are still told, and the error
        // propagates.
        att->release();
        NotifyConnected(false);
        throw;
    }
    NotifyConnected(false);
}

void TpFIBDatabase::DropDatabase() {
    checkConnected();
    for (auto* q : std::vector(m_queries))
        q->databaseClosing();
    for (auto* tr : std::vector(m_transactions))
        tr->databaseClosing();
    // If the drop throws, m_attachment stays set, but the statements and transactions are already
    // closed.
    fb::call([&](auto* st) { m_attachment->dropDatabase(st); });
    m_attachment = nullptr;
    NotifyConnected(false);
}

void TpFIBDatabase::StartTransaction() {
    checkConnected();
    // Created once and reused after each Commit or Rollback, always with these four parameters.
    if (!m_connectionTransaction) {
        m_connectionTransaction = std::make_unique<TpFIBTransaction>(this);
        m_connectionTransaction->TRParams()
            << QStringLiteral("read_committed") << QStringLiteral("rec_version")
            << QStringLiteral("nowait") << QStringLiteral("write");
    }
    m_connectionTransaction->StartTransaction();
}

void TpFIBDatabase::Commit() {
    if (!InTransaction()) throw EFIBClientError(QStringLiteral("Transaction is not active"));
    m_connectionTransaction->Commit();
}

void TpFIBDatabase::Rollback() {
    if (!InTransaction()) throw EFIBClientError(QStringLiteral("Transaction is not active"));
    m_connectionTransaction->Rollback();
}

bool TpFIBDatabase::InTransaction() const {
    return m_connectionTransaction && m_connectionTransaction->Active();
}

QStringList TpFIBDatabase::GetTableNames() {
    checkConnected();
    // A read-only transaction of its own. It is declared before q, so q is destroyed first; on an
    // exception its destructor rolls back.
    TpFIBTransaction tr(this);
    tr.TRParams() << QStringLiteral("read") << QStringLiteral("read_committed")
                  << QStringLiteral("rec_version") << QStringLiteral("nowait");
    TFIBQuery q(this, &tr);
    q.setSQL(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                            "order by RDB$RELATION_NAME"));
    tr.StartTransaction();
    QStringList names;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        names << q.Fields(0).AsString().trimmed();
    q.Close();
    tr.Commit();
    return names;
}

void TpFIBDatabase::ExecuteImmediate(const QString& sql) {
    checkConnected();
    const QByteArray text = fbcharset::encode(m_codec, sql);
    // Logged without parameters before it runs; a failure is not recorded in the log here.
    m_log.add({sql, {}});
    fb::Ref<ITransaction> tra(
        fb::callOn(this, [&](auto* st) { return m_attachment->startTransaction(st, 0, nullptr); }));
    try {
        fb::callOn(this, [&](auto* st) {
            m_attachment->execute(st, tra.get(), 0, text.constData(),
                                  static_cast<unsigned>(m_dialect), nullptr, nullptr, nullptr,
                                  nullptr);
        });
        fb::callOn(this, [&](auto* st) { tra->commit(st); });
        tra.release();
    } catch (const EFIBError&) {
        try {
            // Rollback goes through fb::call without the database; its failure is swallowed, so
            // the original error is the one rethrown.
            fb::call([&](auto* st) { tra->rollback(st); });
            tra.release();
        } catch (const EFIBError&) {
        }
        throw;
    }
}

void TpFIBDatabase::noteFailure(const EFIBError& e) {
    if (IsConnectionLost(e.errorCode())) NotifyConnectionLost(e.message());
}

void fb::noteFailure(TpFIBDatabase* db, const EFIBError& e) {
    if (db) db->noteFailure(e);
}

void TpFIBDatabase::registerTransaction(TpFIBTransaction* tr) {
    // Registering twice leaves one entry.
    if (std::find(m_transactions.begin(), m_transactions.end(), tr) == m_transactions.end())
        m_transactions.push_back(tr);
}
void TpFIBDatabase::unregisterTransaction(TpFIBTransaction* tr) {
    std::erase(m_transactions, tr);
    // A default transaction that goes away also clears DefaultTransaction().
    if (m_defaultTransaction == tr) m_defaultTransaction = nullptr;
}
void TpFIBDatabase::registerQuery(TFIBQuery* q) {
    if (std::find(m_queries.begin(), m_queries.end(), q) == m_queries.end()) m_queries.push_back(q);
}
void TpFIBDatabase::unregisterQuery(TFIBQuery* q) {
    std::erase(m_queries, q);
}

// ---------------------------------------------------------------------------------------

TpFIBTransaction::TpFIBTransaction(TpFIBDatabase* db) {
    // Registers with db through setDefaultDatabase, so db can roll it back when it closes.
    setDefaultDatabase(db);
}

TpFIBTransaction::~TpFIBTransaction() {
    // Rolled back without a word: a destructor reports nothing, not even a broken connection
    // (its listeners may be half destroyed with the owner).
    databaseClosing();
    for (auto* q : std::vector(m_queries))
        q->setTransaction(nullptr);
    if (m_db) m_db->unregisterTransaction(this);
}

void TpFIBTransaction::setDefaultDatabase(TpFIBDatabase* db) {
    if (db == m_db) return;
    // An active transaction cannot move to another database.
    if (Active()) throw EFIBClientError(QStringLiteral("Transaction is active"));
    if (m_db) m_db->unregisterTransaction(this);
    m_db = db;
    if (m_db) m_db->registerTransaction(this);
}

void TpFIBTransaction::checkActive() const {
    if (!m_tra) throw EFIBClientError(QStringLiteral("Transaction is not active"));
}

void TpFIBTransaction::StartTransaction() {
    if (!m_db) throw EFIBClientError(QStringLiteral("Transaction has no database"));
    m_db->checkConnected();
    if (m_tra) throw EFIBClientError(QStringLiteral("Transaction is already active"));
    fb::Xpb tpb(IXpbBuilder::TPB);
    for (const QString& raw : m_params) {
        const QString p = raw.trimmed().toLower();
        if (p.isEmpty()) continue;
        // Lines are trimmed and lower-cased, so " Read_Committed " maps to isc_tpb_read_committed;
        // blank lines are skipped. An unknown line throws before anything starts, and tags go into
        // the block in line order.
        static const std::pair<const char16_t*, unsigned char> tags[] = {
            {u"read_committed", isc_tpb_read_committed},
            {u"rec_version", isc_tpb_rec_version},
            {u"no_rec_version", isc_tpb_no_rec_version},
            {u"nowait", isc_tpb_nowait},
            {u"wait", isc_tpb_wait},
            {u"write", isc_tpb_write},
            {u"read", isc_tpb_read},
            {u"concurrency", isc_tpb_concurrency},
            {u"consistency", isc_tpb_consistency},
        };
        bool known = false;
        for (const auto& [name, tag] : tags)
            if (p == name) {
                tpb.tag(tag);
                known = true;
            }
        if (!known)
            throw EFIBClientError(QStringLiteral("Unknown transaction parameter: ") +
                                  raw.trimmed());
    }
    IAttachment* att = m_db->attachment();
    m_tra = fb::callOn(
        m_db, [&](auto* st) { return att->startTransaction(st, tpb.length(), tpb.buffer()); });
}

void TpFIBTransaction::endQueries() {
    for (auto* q : std::vector(m_queries))
        q->transactionEnding();
}

void TpFIBTransaction::Commit() {
    checkActive();
    endQueries();
    // Queries are ended before the commit. m_tra is cleared only after the commit succeeds, so a
    // failed commit leaves the transaction active.
    fb::callOn(m_db, [&](auto* st) { m_tra->commit(st); });
    m_tra = nullptr;
}

void TpFIBTransaction::CommitRetaining() {
    checkActive();
    // Queries are not ended and the handle is kept, so open cursors stay usable.
    fb::callOn(m_db, [&](auto* st) { m_tra->commitRetaining(st); });
}

void TpFIBTransaction::Rollback() {
    checkActive();
    endQueries();
    fb::callOn(m_db, [&](auto* st) { m_tra->rollback(st); });
    m_tra = nullptr;
}

void TpFIBTransaction::RollbackRetaining() {
    checkActive();
    fb::callOn(m_db, [&](auto* st) { m_tra->rollbackRetaining(st); });
}

void TpFIBTransaction::databaseClosing() {
    if (!m_tra) return;
    endQueries();
    // Cleared first, so Active() is false however the rollback turns out.
    ITransaction* t = std::exchange(m_tra, nullptr);
    if (fb::engineDown()) return;
    try {
        fb::call([&](auto* st) { t->rollback(st); });
    } catch (const EFIBError&) {
        // A failed rollback only releases the handle; nothing is reported.
        t->release();
    }
}

void TpFIBTransaction::registerQuery(TFIBQuery* q) {
    if (std::find(m_queries.begin(), m_queries.end(), q) == m_queries.end()) m_queries.push_back(q);
}
void TpFIBTransaction::unregisterQuery(TFIBQuery* q) {
    std::erase(m_queries, q);
}

} // namespace quandor
