/*
 * Implements the cursor the band engine reads over program datasets, generated user datasets and
 * written-out fixture rows, plus the run's list mapping lower-case user and component names to
 * shared datasets. Field handles are the fast path: fieldHandle looks a name up once, and valueAt
 * then reads by handle, each class keeping its own handle table. UserDataset and FixtureDataset
 * clamp reads past the end to the last row. ReportDataSetList owns its datasets through shared
 * pointers and keeps other objects alive for the run.
 */
#include "platform/report/engine/datasets.h"

#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "platform/rtl/exception.h"

#include <algorithm>

namespace quandor {

int ReportDataset::fieldHandle(const QString& field) {
    Variant probe;
    // A default handle is given out only for a name value() answers now; the probed value is
    // discarded.
    if (!value(field, probe)) return -1;
    // The same name in any case gets the same handle: "Name" then "NAME" both give 0.
    for (qsizetype i = 0; i < m_handleNames.size(); ++i)
        if (m_handleNames[i].compare(field, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    m_handleNames << field;
    return static_cast<int>(m_handleNames.size() - 1);
}

bool ReportDataset::valueAt(int handle, Variant& out) const {
    // The default handle just stores the name, so each read costs a full value() lookup.
    return value(m_handleNames.at(handle), out);
}

// ---------------------------------------------------------------- program datasets

void TDataSetReportDataset::open() {
    if (!m_dataSet.Active()) m_dataSet.Open();
}

void TDataSetReportDataset::first() {
    open();
    m_dataSet.First();
    // The record number is counted here, not read from the dataset, and restarts at 0 on each
    // first().
    m_recNo = 0;
}

void TDataSetReportDataset::next() {
    m_dataSet.Next();
    ++m_recNo;
}

bool TDataSetReportDataset::eof() const {
    // A closed dataset counts as at its end, so a band over it finds no record.
    return !m_dataSet.Active() || m_dataSet.Eof();
}

QStringList TDataSetReportDataset::fieldNames() const {
    QStringList names;
    m_dataSet.GetFieldNames(names);
    return names;
}

bool TDataSetReportDataset::value(const QString& field, Variant& value) const {
    const TField* f = m_dataSet.FindField(field);
    if (!f) return false;
    value = f->AsVariant();
    return true;
}

int TDataSetReportDataset::fieldHandle(const QString& field) {
    const TField* f = m_dataSet.FindField(field);
    if (!f) return -1;
    for (size_t i = 0; i < m_handles.size(); ++i)
        if (m_handles[i].name == f->FieldName()) return static_cast<int>(i);
    m_handles.push_back({f->FieldName(), f->Index()});
    return static_cast<int>(m_handles.size() - 1);
}

bool TDataSetReportDataset::valueAt(int handle, Variant& value) const {
    Handle& h = m_handles.at(static_cast<size_t>(handle));
    // fields made anew (the dataset was opened again) are found again by name
    if (h.index >= m_dataSet.FieldCount() ||
        m_dataSet.Fields(h.index).FieldName().constData() != h.name.constData()) {
        const TField* f = m_dataSet.FindField(h.name);
        if (!f) return false;
        // The handle is updated in place (m_handles is mutable), so later reads take the index
        // path again.
        h = {f->FieldName(), f->Index()};
    }
    value = m_dataSet.Fields(h.index).AsVariant();
    return true;
}

// ---------------------------------------------------------------- user datasets

UserDataset::UserDataset(QStringList fieldNames, int rowCount, ValueFunction valueOf)
    : m_fieldNames(std::move(fieldNames)), m_rowCount(rowCount), m_valueOf(std::move(valueOf)) {
    // With two names that differ only in case, the later column wins the lookup.
    for (int i = 0; i < m_fieldNames.size(); ++i)
        m_index.insert(m_fieldNames[i].toLower(), i);
}

bool UserDataset::value(const QString& field, Variant& value) const {
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.constEnd()) return false;
    return valueAt(*it, value);
}

int UserDataset::fieldHandle(const QString& field) {
    // A handle is the column index itself, the same index value() resolves to.
    return m_index.value(field.toLower(), -1);
}

bool UserDataset::valueAt(int handle, Variant& value) const {
    // Counts distinct rows touched: a change of current row between reads adds one, however many
    // fields are read in that row.
    if (m_row != m_lastRowRead) {
        m_lastRowRead = m_row;
        ++m_rowsRead;
    }
    // past the end the dataset stays on its last record, as footers expect
    const int row = std::min(m_row, m_rowCount - 1);
    value = row >= 0 ? m_valueOf(row, handle) : Variant::Null();
    return true;
}

// ---------------------------------------------------------------- fixtures

FixtureDataset::FixtureDataset(QStringList fieldNames, std::vector<std::vector<Variant>> rows)
    : m_fieldNames(std::move(fieldNames)), m_rows(std::move(rows)) {}

void FixtureDataset::linkTo(const ReportDataset* master, const QString& masterField,
                            const QString& detailField) {
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
}

int FixtureDataset::column(const QString& field) const {
    for (int i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldNames[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void FixtureDataset::first() {
    // The failure is thrown before the visible rows are cleared, so the previous selection stays.
    if (!m_failure.isEmpty()) throw Exception(m_failure);
    m_visible.clear();
    Variant key;
    const int detailColumn = m_master ? column(m_detailField) : -1;
    // Rows are filtered only when linked, the detail field exists and the master answers the
    // master field; otherwise every row is visible.
    const bool filtered = m_master && detailColumn >= 0 && m_master->value(m_masterField, key);
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (!filtered || m_rows[static_cast<size_t>(i)][static_cast<size_t>(detailColumn)] == key)
            m_visible.push_back(i);
    m_pos = 0;
}

void FixtureDataset::next() {
    ++m_pos;
}

bool FixtureDataset::value(const QString& field, Variant& value) const {
    const int c = column(field);
    if (c < 0) return false;
    // A known field of an empty selection reads Null and succeeds; an unknown field still gives
    // false.
    if (m_visible.empty()) {
        value = Variant::Null();
        return true;
    }
    // past the end the dataset stays on its last record, as footers expect
    const size_t pos = std::min(static_cast<size_t>(m_pos), m_visible.size() - 1);
    value = m_rows[static_cast<size_t>(m_visible[pos])][static_cast<size_t>(c)];
    return true;
}

// ---------------------------------------------------------------- the run's list

void ReportDataSetList::add(const QString& userName, std::shared_ptr<ReportDataset> dataset) {
    const QString key = userName.toLower();
    // The name list keeps first registrations in order: adding a name again in any case replaces
    // the dataset but keeps the first spelling and place.
    if (!m_byUser.contains(key)) m_names << userName;
    m_byUser.insert(key, std::move(dataset));
}

void ReportDataSetList::addDBDataset(const QString& userName, TDataSet& dataSet) {
    add(userName, std::make_shared<TDataSetReportDataset>(dataSet));
}

void ReportDataSetList::addComponent(const QString& componentName,
                                     std::shared_ptr<ReportDataset> dataset) {
    // Components have no name list; a later add under the same name replaces the earlier one.
    m_byComponent.insert(componentName.toLower(), std::move(dataset));
}

ReportDataset* ReportDataSetList::find(const QString& userName) const {
    return m_byUser.value(userName.toLower()).get();
}

ReportDataset* ReportDataSetList::findComponent(const QString& componentName) const {
    // a form-qualified name ("Form1.frxDBDataset1") names the component after the dot
    const QString bare = componentName.section(QLatin1Char('.'), -1);
    return m_byComponent.value(bare.toLower()).get();
}

// A linear search, components first; nullptr for a dataset the list does not hold.
std::shared_ptr<ReportDataset> ReportDataSetList::shared(const ReportDataset* dataset) const {
    for (const auto& d : m_byComponent)
        if (d.get() == dataset) return d;
    for (const auto& d : m_byUser)
        if (d.get() == dataset) return d;
    return nullptr;
}

QStringList ReportDataSetList::userNames() const {
    return m_names;
}

} // namespace quandor
