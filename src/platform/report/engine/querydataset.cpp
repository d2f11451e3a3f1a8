/*
 * Runs one SQL query through a database connection and exposes its rows as a report dataset.
 * `open` prepares the statement once, opening the connection if needed. Every `first` binds each
 * named parameter from the callback, re-executes the query and fetches the first row. `next` then
 * advances row by row. Values come from a copy of the current row, addressed by column index.
 */
#include "platform/report/engine/querydataset.h"

#include "platform/data/dbconnection.h"
#include "platform/rtl/exception.h"

namespace quandor {

QueryDataset::QueryDataset(QString name, TDbConnection* connection, QString sql,
                           ParamValue paramValue)
    : m_name(std::move(name)), m_sql(std::move(sql)), m_connection(connection),
      m_paramValue(std::move(paramValue)) {}

QueryDataset::~QueryDataset() = default;

void QueryDataset::open() {
    // Calling it again while a statement exists does nothing, so the SQL is prepared only once per
    // open.
    if (m_statement) return;
    if (!m_connection) throw Exception(QStringLiteral("%1: keine Datenbankverbindung").arg(m_name));
    if (!m_connection->Connected()) m_connection->Open();
    auto statement = m_connection->NewStatement();
    statement->SetSQL(m_sql.trimmed()); // prepared once, executed at each first()
    m_statement = std::move(statement);
}

void QueryDataset::close() {
    if (m_statement) m_statement->Close();
    m_statement.reset();
    m_row.clear();
    m_eof = true;
}

void QueryDataset::first() {
    open();
    // The previous result is closed so that re-executing with new parameter values starts a fresh
    // result.
    m_statement->Close();
    for (const QString& name : m_statement->ParamNames())
        m_statement->SetParam(name, m_paramValue(name));
    m_statement->Execute();
    m_row.clear();
    m_recNo = 0;
    fetch();
}

void QueryDataset::next() {
    // Past the end this does nothing, so the record number stops counting.
    if (m_eof) return;
    ++m_recNo;
    fetch();
}

void QueryDataset::fetch() {
    // At the end the previous row is left in `m_row` rather than cleared.
    m_eof = !m_statement->Next();
    if (m_eof) return;
    const int n = static_cast<int>(m_statement->Columns().size());
    m_row.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        m_row[static_cast<size_t>(i)] = m_statement->Value(i);
}

QStringList QueryDataset::fieldNames() const {
    QStringList names;
    if (m_statement)
        for (const TDbColumn& c : m_statement->Columns())
            names << c.Name;
    return names;
}

bool QueryDataset::value(const QString& field, Variant& value) const {
    return valueAt(m_statement ? m_statement->ColumnIndex(field) : -1, value);
}

int QueryDataset::fieldHandle(const QString& field) {
    return m_statement ? m_statement->ColumnIndex(field) : -1;
}

bool QueryDataset::valueAt(int handle, Variant& value) const {
    if (!m_statement || handle < 0) return false;
    const auto i = static_cast<size_t>(handle);
    // An index past the stored row, for instance when no row has been fetched, yields Null but
    // still reports success.
    value = i < m_row.size() ? m_row[i] : Variant::Null();
    return true;
}

} // namespace quandor
