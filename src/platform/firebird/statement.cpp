// The common statement interface over a query of the Firebird client.
#include "platform/firebird/query.h"

namespace quandor {

namespace {

// Runs a statement in the connection's transaction when the database is in one, otherwise in its
// own read-committed transaction, which is started per execution and committed when the cursor
// ends, is closed or never opens.
class TFIBStatement : public TDbStatement {
  public:
    // m_own is declared before m_query, so it exists when m_query takes its address.
    explicit TFIBStatement(TpFIBDatabase& db) : m_db(db), m_own(&db), m_query(&db, &m_own) {
        m_own.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                         << QStringLiteral("nowait") << QStringLiteral("write");
        // Callers reach every row, the first included, through Next.
        m_query.setGoToFirstRecordOnExecute(false);
    }
    ~TFIBStatement() override {
        // Errors while closing are swallowed so that destruction never throws.
        try {
            Close();
        } catch (const Exception&) {
        }
    }

    void SetSQL(const QString& sql) override {
        Close();
        m_query.setSQL(sql);
        m_columns.clear();
        // Preparing needs a transaction; the statement's own one is enough.
        withTransaction([&] { m_query.Prepare(); });
        for (const TFIBColumn& c : m_query.Columns()) {
            TDbColumn col;
            col.Name = c.Alias;
            col.Table = c.Relation;
            FieldTypeOf(c, col.DataType, col.Size);
            col.Nullable = c.Nullable;
            m_columns.push_back(col);
        }
    }
    QStringList ParamNames() const override { return m_query.ParamNames(); }
    void SetParam(const QString& name, const Variant& value) override {
        m_query.ParamByName(name).setValue(value);
    }
    void Execute() override {
        Close();
        // The transaction is chosen anew on each execution, since the connection may have begun or
        // ended one since SetSQL.
        TpFIBTransaction* tr = m_db.InTransaction() ? m_db.ConnectionTransaction() : &m_own;
        m_query.setTransaction(tr);
        if (!tr->Active()) tr->StartTransaction();
        try {
            m_query.ExecQuery();
        } catch (...) {
            // Only the own transaction is rolled back; the connection's one is left to its owner.
            if (tr == &m_own && m_own.Active()) m_own.Rollback();
            throw;
        }
        // A statement without a cursor, such as an update, commits the own transaction at once.
        if (!m_query.Open()) finish();
    }
    const std::vector<TDbColumn>& Columns() const override { return m_columns; }
    bool Next() override {
        if (!m_query.Open()) return false;
        if (m_query.Next()) return true;
        finish();
        return false;
    }
    Variant Value(int column) const override { return m_query.Fields(column).AsVariant(); }
    int RowsAffected() const override { return m_query.RowsAffected(); }
    void Close() override {
        m_query.Close();
        finish();
    }

  private:
    // Commits or rolls back only a transaction it started itself.
    template <class F> void withTransaction(F f) {
        TpFIBTransaction* tr = m_db.InTransaction() ? m_db.ConnectionTransaction() : &m_own;
        m_query.setTransaction(tr);
        const bool started = !tr->Active();
        if (started) tr->StartTransaction();
        try {
            f();
        } catch (...) {
            if (started) tr->Rollback();
            throw;
        }
        if (started) tr->Commit();
    }
    // Ends the statement's own transaction; one of the connection is the caller's.
    void finish() {
        if (m_own.Active()) m_own.Commit();
    }

    TpFIBDatabase& m_db;
    TpFIBTransaction m_own;
    TFIBQuery m_query;
    std::vector<TDbColumn> m_columns;
};

} // namespace

std::unique_ptr<TDbStatement> TpFIBDatabase::NewStatement() {
    checkConnected();
    return std::make_unique<TFIBStatement>(*this);
}

} // namespace quandor
