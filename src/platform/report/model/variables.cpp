/*
 * Holds the report's variable and dataset lists as plain vectors of attribute items, searched by
 * linear scans that ignore case. Category headings are ordinary entries whose name begins with a
 * blank. Position alone therefore decides which category a variable is in: inserting or deleting
 * an entry can move variables under another heading. Changing a value clears the item's stored
 * stream bytes so that it is encoded again from its attributes.
 */
#include "platform/report/model/variables.h"

namespace quandor {

namespace {
const QString kName = QStringLiteral("Name");
const QString kInheritedName = QStringLiteral("InheritedName");
const QString kValue = QStringLiteral("Value");

// A present Name attribute wins even when it is empty. Entries without one fall back to
// InheritedName.
QString itemName(const TfrxListItem& item) {
    const int i = item.attributes.indexOf(kName);
    if (i >= 0) return item.attributes.at(i).value;
    return item.attributes.value(kInheritedName);
}
} // namespace

QString TfrxVariables::name(int index) const {
    return itemName(m_items[static_cast<size_t>(index)]);
}

QString TfrxVariables::value(int index) const {
    return m_items[static_cast<size_t>(index)].attributes.value(kValue);
}

QString TfrxVariables::categoryOf(int index) const {
    // The walk starts at the entry itself, so a heading reports its own category. mid(1) drops
    // only the single leading blank.
    for (int i = index; i >= 0; --i)
        if (isCategory(i)) return name(i).mid(1);
    return QString();
}

QStringList TfrxVariables::categories() const {
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        if (isCategory(i)) out.append(name(i).mid(1));
    return out;
}

int TfrxVariables::IndexOf(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (!isCategory(i) && this->name(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TfrxVariables::Value(const QString& name) const {
    const int i = IndexOf(name);
    return i >= 0 ? value(i) : QString();
}

void TfrxVariables::setValueAt(int index, const QString& value) {
    TfrxListItem& item = m_items[static_cast<size_t>(index)];
    item.attributes.set(kValue, value);
    // With streamRaw empty, the item is written from its attributes rather than from the bytes
    // that were read.
    item.streamRaw.clear();
}

void TfrxVariables::SetValue(const QString& name, const QString& value) {
    int i = IndexOf(name);
    // A new variable goes after the last entry, so it falls under whatever heading comes last.
    if (i < 0) {
        TfrxListItem item;
        item.attributes.append(kName, name);
        m_items.push_back(std::move(item));
        i = Count() - 1;
    }
    setValueAt(i, value);
}

int TfrxVariables::AddVariable(const QString& category, const QString& name, const QString& value) {
    TfrxListItem item;
    item.attributes.append(kName, name);
    item.attributes.append(kValue, value);
    int at = Count();
    // With items [" A", x, " B", y], category "B" finds its heading at 2, skips y and inserts at
    // 4. Category "C" finds no heading and appends at 4 too, which puts the new variable under B.
    for (int i = 0; i < Count(); ++i) {
        if (isCategory(i) && this->name(i).mid(1).compare(category, Qt::CaseInsensitive) == 0) {
            at = i + 1;
            while (at < Count() && !isCategory(at))
                ++at;
            break;
        }
    }
    m_items.insert(m_items.begin() + at, std::move(item));
    return at;
}

int TfrxVariables::AddCategory(const QString& category) {
    TfrxListItem item;
    // The leading blank is what isCategory and categoryOf test for.
    item.attributes.append(kName, QLatin1Char(' ') + category);
    m_items.push_back(std::move(item));
    return Count() - 1;
}

void TfrxVariables::Delete(int index) {
    // Deleting a heading moves its variables under the heading before it, or under no category.
    m_items.erase(m_items.begin() + index);
}

QString TfrxReportDataSets::dataSetName(int index) const {
    return m_items[static_cast<size_t>(index)].attributes.value(QStringLiteral("DataSetName"));
}

QString TfrxReportDataSets::dataSetComponentName(int index) const {
    return m_items[static_cast<size_t>(index)].attributes.value(QStringLiteral("DataSet"));
}

int TfrxReportDataSets::IndexOf(const QString& dataSetName) const {
    for (int i = 0; i < Count(); ++i)
        if (this->dataSetName(i).compare(dataSetName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TfrxReportDataSets::Add(const QString& dataSetComponentName, const QString& dataSetName) {
    TfrxListItem item;
    // With an empty component name no DataSet attribute is written, and dataSetComponentName then
    // returns an empty text.
    if (!dataSetComponentName.isEmpty())
        item.attributes.append(QStringLiteral("DataSet"), dataSetComponentName);
    item.attributes.append(QStringLiteral("DataSetName"), dataSetName);
    m_items.push_back(std::move(item));
    return Count() - 1;
}

} // namespace quandor
