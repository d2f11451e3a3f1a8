#pragma once

// Table and query components of the second database kind: they read through the database
// component whose DatabaseName they name ("ABS" on the main window).

#include "platform/report/engine/datacomponents.h"
#include "platform/report/model/objects.h"

#include <memory>

namespace quandor {

class TfrxReport;

class TfrxABSDataset : public TfrxCustomQuery, public ReportDataComponent {
  public:
    ~TfrxABSDataset() override;
    // The database component's name (not a file).
    QString DatabaseName() const { return prop(QStringLiteral("DatabaseName")); }
    void SetDatabaseName(const QString& name) { setProp(QStringLiteral("DatabaseName"), name); }
    std::shared_ptr<ReportDataset> reportDataset() override { return m_records; }
    // The statement the component reads.
    virtual QString selectText() const = 0;

  protected:
    explicit TfrxABSDataset(const QString& className);

  private:
    std::shared_ptr<ReportDataset> m_records;
};

class TfrxABSTable : public TfrxABSDataset {
  public:
    TfrxABSTable() : TfrxABSDataset(QStringLiteral("TfrxABSTable")) {}
    QString TableName() const { return prop(QStringLiteral("TableName")); }
    void SetTableName(const QString& name) { setProp(QStringLiteral("TableName"), name); }
    QString selectText() const override;
};

class TfrxABSQuery : public TfrxABSDataset {
  public:
    TfrxABSQuery() : TfrxABSDataset(QStringLiteral("TfrxABSQuery")) {}
    QString selectText() const override { return sql(); }
};

// The load step: every component of the second kind placed directly on a page of the report
// reads through the database component of that name, whatever name the file stored.
void PointAbsComponentsAt(TfrxReport& report, const QString& databaseName);

} // namespace quandor
