#pragma once

// The report's own query on the business database (the IBX query class of report files):
// its SQL runs through the host's database connection each time its data band starts, with
// parameters from their expressions, report variables or the master dataset's fields.

#include "platform/report/engine/datasets.h"

#include <memory>

namespace quandor {

class TDbConnection;
class TDbStatement;

class QueryDataset : public ReportDataset {
  public:
    using ParamValue = std::function<Variant(const QString& name)>;
    // connection may be null: opening then fails with a message naming the query.
    QueryDataset(QString name, TDbConnection* connection, QString sql, ParamValue paramValue);
    ~QueryDataset() override;
    void open() override;
    void close() override;
    void first() override;
    void next() override;
    bool eof() const override { return m_eof; }
    int recNo() const override { return m_recNo; }
    QStringList fieldNames() const override;
    bool value(const QString& field, Variant& value) const override;
    // The column of the field: the SQL text stays, so does the column.
    int fieldHandle(const QString& field) override;
    bool valueAt(int handle, Variant& value) const override;

  private:
    void fetch();
    QString m_name, m_sql;
    TDbConnection* m_connection;
    ParamValue m_paramValue;
    std::unique_ptr<TDbStatement> m_statement;
    std::vector<Variant> m_row; // the current record; the last one once past the end
    bool m_eof = true;
    int m_recNo = 0;
};

} // namespace quandor
