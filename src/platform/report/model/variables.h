#pragma once

#include "platform/report/model/attributes.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace quandor {

// One entry of the report's variable or dataset list, with its attributes as written.
struct TfrxListItem {
    TfrxXMLAttributes attributes;
    QByteArray streamRaw; // original bytes when read from a property stream; cleared on change
    // inherited reports: the parent report's entry and the attributes the child itself wrote
    std::optional<TfrxXMLAttributes> ancestor;
    QStringList ownNames;
    bool mentioned = false;
};

// The report's variables. Entries whose name starts with a blank are category headings; the
// entries after a heading belong to that category. Values are expression texts.
class TfrxVariables {
  public:
    int Count() const { return static_cast<int>(m_items.size()); }
    QString name(int index) const;
    QString value(int index) const;
    bool isCategory(int index) const { return name(index).startsWith(QLatin1Char(' ')); }
    // The category an entry belongs to (without the leading blank), empty when none.
    QString categoryOf(int index) const;
    QStringList categories() const;

    // Index of a variable (not a category heading), ignoring case; -1 when absent.
    int IndexOf(const QString& name) const;
    QString Value(const QString& name) const;
    // Sets the value of a variable; a variable that does not exist yet is added at the end.
    void SetValue(const QString& name, const QString& value);
    // Adds a variable at the end of the category; at the end of the list when the category
    // does not exist. Returns its index.
    int AddVariable(const QString& category, const QString& name, const QString& value);
    int AddCategory(const QString& category);
    void Delete(int index);
    void Clear() { m_items.clear(); }

    std::vector<TfrxListItem>& items() { return m_items; }
    const std::vector<TfrxListItem>& items() const { return m_items; }

  private:
    void setValueAt(int index, const QString& value);
    std::vector<TfrxListItem> m_items;
};

// The report datasets list: which datasets the report uses, by component name (`DataSet`)
// and by the user name expressions use (`DataSetName`).
class TfrxReportDataSets {
  public:
    int Count() const { return static_cast<int>(m_items.size()); }
    QString dataSetName(int index) const;
    QString dataSetComponentName(int index) const;
    int IndexOf(const QString& dataSetName) const; // ignoring case
    int Add(const QString& dataSetComponentName, const QString& dataSetName);
    void Delete(int index) { m_items.erase(m_items.begin() + index); }
    void Clear() { m_items.clear(); }

    std::vector<TfrxListItem>& items() { return m_items; }
    const std::vector<TfrxListItem>& items() const { return m_items; }

  private:
    std::vector<TfrxListItem> m_items;
};

} // namespace quandor
