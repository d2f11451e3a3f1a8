#pragma once

#include "platform/rtl/variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace quandor {

class TDataSet;

// What the band engine reads of a dataset: a forward cursor over records with fields by
// name. Failures of the source (a database error) are exceptions carrying its message.
class ReportDataset {
  public:
    virtual ~ReportDataset() = default;
    virtual void open() {}
    virtual void close() {}
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // 0-based number of the current record.
    virtual int recNo() const = 0;
    virtual QStringList fieldNames() const = 0;
    // False when the dataset has no such field (name compared without regard to case).
    // Past the last record the values are those of the last record.
    virtual bool value(const QString& field, Variant& value) const = 0;
    // A field looked up once for reading it in every record: a handle for valueAt(), -1 when
    // the dataset has no such field now. A handle stays good when the dataset makes its
    // fields anew (it looks the name up again then).
    virtual int fieldHandle(const QString& field);
    // The field's value in the current record, as value() gives it; false when it is gone.
    virtual bool valueAt(int handle, Variant& value) const;

  private:
    QStringList m_handleNames; // by default a handle reads by name
};

// Any dataset of the program (the in-memory table among them), read through its cursor.
class TDataSetReportDataset : public ReportDataset {
  public:
    explicit TDataSetReportDataset(TDataSet& dataSet) : m_dataSet(dataSet) {}
    void open() override;
    void first() override;
    void next() override;
    bool eof() const override;
    int recNo() const override { return m_recNo; }
    QStringList fieldNames() const override;
    bool value(const QString& field, Variant& value) const override;
    int fieldHandle(const QString& field) override;
    bool valueAt(int handle, Variant& value) const override;

  protected:
    int m_recNo = 0;

  private:
    TDataSet& m_dataSet;
    // The field's place in the dataset and its name: while the field there holds this very
    // text, it is the same field (the kept copy keeps the text where it is).
    struct Handle {
        QString name;
        int index = 0;
    };
    mutable std::vector<Handle> m_handles;
};

// A dataset that stores nothing: a row count and a function giving a field's value in a row
// (the program's own user datasets, generated data for benchmarks).
class UserDataset : public ReportDataset {
  public:
    using ValueFunction = std::function<Variant(int row, int field)>;
    UserDataset(QStringList fieldNames, int rowCount, ValueFunction valueOf);
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_rowCount; }
    int recNo() const override { return m_row; }
    QStringList fieldNames() const override { return m_fieldNames; }
    bool value(const QString& field, Variant& value) const override;
    int fieldHandle(const QString& field) override;
    bool valueAt(int handle, Variant& value) const override;
    // Rows handed out so far (first() restarts the count): how much was read.
    qint64 rowsRead() const { return m_rowsRead; }

  private:
    QStringList m_fieldNames;
    QHash<QString, int> m_index; // lower-case name -> column
    int m_rowCount;
    ValueFunction m_valueOf;
    int m_row = 0;
    mutable qint64 m_rowsRead = 0;
    mutable int m_lastRowRead = -1;
};

// Rows written out in code (tests, fixtures). A detail fixture can follow a master dataset:
// first() then keeps only the rows whose detail field equals the master's current value.
class FixtureDataset : public ReportDataset {
  public:
    FixtureDataset(QStringList fieldNames, std::vector<std::vector<Variant>> rows);
    void linkTo(const ReportDataset* master, const QString& masterField,
                const QString& detailField);
    void first() override;
    void next() override;
    bool eof() const override { return m_pos >= static_cast<int>(m_visible.size()); }
    int recNo() const override { return m_pos; }
    QStringList fieldNames() const override { return m_fieldNames; }
    bool value(const QString& field, Variant& value) const override;
    // Makes every first() fail with this message (a failing database).
    void setFailure(const QString& message) { m_failure = message; }

  private:
    int column(const QString& field) const;
    QStringList m_fieldNames;
    std::vector<std::vector<Variant>> m_rows;
    std::vector<int> m_visible;
    int m_pos = 0;
    const ReportDataset* m_master = nullptr;
    QString m_masterField, m_detailField, m_failure;
};

// The datasets a report run can read, by the user name expressions use (case ignored).
// Program datasets are also known by their component name, which a report dataset component
// (`TfrxDBDataset`) of the file names in its `DataSet` attribute.
class ReportDataSetList {
  public:
    void add(const QString& userName, std::shared_ptr<ReportDataset> dataset);
    // Exposes a dataset of the program under a user name (the report dataset component).
    void addDBDataset(const QString& userName, TDataSet& dataSet);
    void addComponent(const QString& componentName, std::shared_ptr<ReportDataset> dataset);
    ReportDataset* find(const QString& userName) const;
    ReportDataset* findComponent(const QString& componentName) const;
    // The owning pointer of a dataset of the list.
    std::shared_ptr<ReportDataset> shared(const ReportDataset* dataset) const;
    QStringList userNames() const;
    // Keeps an object alive as long as the list: what a data component holds of a run.
    void keep(std::shared_ptr<void> object) { m_kept.push_back(std::move(object)); }

  private:
    QHash<QString, std::shared_ptr<ReportDataset>> m_byUser, m_byComponent; // lower-case keys
    QStringList m_names;
    std::vector<std::shared_ptr<void>> m_kept;
};

} // namespace quandor
