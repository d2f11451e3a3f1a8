#pragma once

// Report tables and queries that read the business database through the table dataset.

#include "platform/data/dataset.h"
#include "platform/report/engine/datacomponents.h"
#include "platform/report/model/objects.h"
#include "reportdata/published.h"
#include "tabledata/stable.h"

#include <memory>

namespace quandor {

class ScriptHost;
class TfrxSDatabase;

// The table dataset of a report query: its parameters come from the master record, each
// from the master field of the same name, and it reads again whenever the master moves.
class TsxTable : public TsTable {
  public:
    // Named in errors of the master-record step (the report component's name).
    void SetOwnerName(const QString& name) { m_ownerName = name; }

  protected:
    void DoBeforeOpen() override;
    void MasterChanged(TDataLink* sender) override;

  private:
    QString m_ownerName;
};

// What the report table and query share: the connection choice (their own Database, else the
// default connection of the current package object), the dataset the report reads, the
// master dataset and the stored properties. The stored form lives in the attributes (what the
// report file holds); the table dataset takes it up when the report starts, so nothing opens
// while a file is being loaded.
class TfrxSDataset : public TfrxCustomQuery, public ReportDataComponent, public TfrxSPublished {
  public:
    ~TfrxSDataset() override;

    TsTable& Table() { return *m_table; }
    const TsTable& Table() const { return *m_table; }

    // The connection component, or nullptr when the default connection is used.
    TfrxSDatabase* Database() const { return m_database; }
    void SetDatabase(TfrxSDatabase* database);
    QString SQL() const { return sql(); }
    void SetSQL(const QString& text);
    // Whether the dataset has a connection (the designer's connection wizard reads it).
    bool HasConnection() const { return m_hasConnection; }

    void beforeStartReport() override;
    void joinRun(ScriptHost& host, ReportDataSetList& datasets) override;
    // Before a read from the top in a run: parameters from expressions (which may read the
    // master's fields) and from a master that is a dataset of the run are set again; an open
    // table whose parameters changed reads again.
    void refreshRunParams();
    std::shared_ptr<ReportDataset> reportDataset() override { return m_records; }
    ScriptObject* scriptObject() override { return &m_scriptObject; }
    bool getPublished(const QString& name, Variant& value) const override;
    bool setPublished(const QString& name, const Variant& value) override;

    // The connection component goes away: the default connection takes over.
    void databaseRemoved(TfrxSDatabase* database);

  protected:
    // What the component holds of the run it takes part in (the run's list keeps it).
    struct TRun;

    TfrxSDataset(const QString& className, std::unique_ptr<TsTable> table);
    void chooseConnection(TfrxSDatabase* database);
    // Attributes -> table dataset; each class adds its own properties.
    virtual void takeUpStoredProperties();
    // Report parameters -> the dataset's parameters of the same name.
    virtual void updateParams();
    // The stored values, or only the parameters with an expression. Expressions are evaluated
    // in a run only (variables, functions, the fields of its datasets).
    void copyStoredParams(bool expressionsOnly);
    // Parameters from a master that is a dataset of the run (the query's step).
    virtual void takeMasterValues() {}
    // A master that is a dataset of the run (the program's job table, say), not a table or
    // query of the report: nullptr when there is none; raises when the run does not have it.
    ReportDataset* runMaster() const;
    virtual bool setsConnectionMark() const = 0;
    // Writes a switch whose default is true: only false is stored.
    void setTrueDefault(const QString& name, bool value);

  private:
    TfrxSDatabase* resolveDatabase() const;
    TDataSet* resolveMaster();

    std::unique_ptr<TsTable> m_table;
    TfrxSDatabase* m_database = nullptr;
    bool m_hasConnection = false;
    std::unique_ptr<TDataSource> m_masterSource;
    QString m_runMasterName; // the Master when it is not a table or query of the report
    std::weak_ptr<TRun> m_run;
    std::shared_ptr<ReportDataset> m_records;
    TfrxSScriptObject m_scriptObject;
};

// A table of the business database, read in print mode (forward only) unless Druckmodus is
// switched off; Matchcode limits the rows.
class TfrxSTable : public TfrxSDataset {
  public:
    TfrxSTable();
    static QString description() { return QStringLiteral("sTable"); }

    QString TableName() const { return prop(QStringLiteral("TableName")); }
    void SetTableName(const QString& name);
    QString KeyFields() const { return prop(QStringLiteral("KeyFields")); }
    void SetKeyFields(const QString& fields);
    QString Matchfields() const { return prop(QStringLiteral("Matchfields")); }
    void SetMatchfields(const QString& fields);
    QString Matchcode() const { return prop(QStringLiteral("Matchcode")); }
    // An open table reads again only when the text differs from its present matchcode.
    void SetMatchcode(const QString& text);
    bool Druckmodus() const { return boolProp(QStringLiteral("Druckmodus"), true); }
    void SetDruckmodus(bool on);
    // Pairs "detail field=master field" separated by ";".
    QString MasterFields() const { return prop(QStringLiteral("MasterFields")); }
    void SetMasterFields(const QString& pairs);

    bool getPublished(const QString& name, Variant& value) const override;
    bool setPublished(const QString& name, const Variant& value) override;

  protected:
    void takeUpStoredProperties() override;
    bool setsConnectionMark() const override { return false; }
};

// A free SQL query; its parameters come from the master record by name.
class TfrxSQuery : public TfrxSDataset {
  public:
    TfrxSQuery();
    static QString description() { return QStringLiteral("sQuery"); }

    // A query a designer drops on a report reads through the report's first connection.
    void CreatedByDesigner();
    bool UniDirectional() const { return boolProp(QStringLiteral("UniDirectional"), true); }
    void SetUniDirectional(bool on);
    // Runs the SQL text as a statement without opening the query.
    void ExecSQL();

    bool getPublished(const QString& name, Variant& value) const override;
    bool setPublished(const QString& name, const Variant& value) override;

  protected:
    void takeUpStoredProperties() override;
    void updateParams() override;
    // Each parameter from the master field of its name when the master is a dataset of the run.
    void takeMasterValues() override;
    bool setsConnectionMark() const override { return true; }

  private:
    TsxTable& query() { return static_cast<TsxTable&>(Table()); }
};

} // namespace quandor
