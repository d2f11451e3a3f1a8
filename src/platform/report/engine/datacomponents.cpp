/*
 * Decides which data components of a report are read as data, registers their records in the run's
 * dataset list, and then lets the components join the run. It also keeps the designer's palette
 * registry and a small table of resource texts. namesUsedAsData gathers lower-case names of use,
 * and addReportDataComponents widens that set with masters until it stops growing. It then runs
 * every component's before-start step in file order and adds records only for components whose
 * name or user name is in the set.
 */
#include "platform/report/engine/datacomponents.h"

#include "platform/report/model/report.h"

#include <QHash>
#include <QSet>

namespace quandor {

namespace {

// Names (lower case) under which the report uses data: its dataset list, and the DataSet and
// DataSetName of bands and views. A component name may be qualified ("Form.Query1").
QSet<QString> namesUsedAsData(const TfrxReport& report) {
    QSet<QString> names;
    const auto add = [&names](const QString& name) {
        // Only the part after the last dot is kept, lower-cased, so "Form.Query1" and "Query1"
        // give the same key "query1"; an empty attribute adds nothing.
        if (!name.isEmpty()) names.insert(name.section(u'.', -1).toLower());
    };
    for (const TfrxListItem& item : report.DataSets().items()) {
        add(item.attributes.value(QStringLiteral("DataSet")));
        add(item.attributes.value(QStringLiteral("DataSetName")));
    }
    for (const TfrxComponent* c : report.allObjects())
        if (!dynamic_cast<const TfrxDataComponent*>(c)) {
            add(c->prop(QStringLiteral("DataSet")));
            add(c->prop(QStringLiteral("DataSetName")));
        }
    return names;
}

} // namespace

void addReportDataComponents(TfrxReport& report, ReportDataSetList& datasets, ScriptHost* host) {
    QSet<QString> used = namesUsedAsData(report);
    std::vector<std::pair<TfrxComponent*, ReportDataComponent*>> components;
    for (TfrxComponent* c : report.allObjects())
        if (auto* component = dynamic_cast<ReportDataComponent*>(c))
            components.emplace_back(c, component);
    // the master of a dataset in use is in use too
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [c, component] : components) {
            const auto* dataset = dynamic_cast<const TfrxCustomDataset*>(c);
            const QString master = c->prop(QStringLiteral("Master")).toLower();
            if (dataset && !master.isEmpty() && !used.contains(master) &&
                (used.contains(c->name().toLower()) ||
                 used.contains(dataset->userName().toLower()))) {
                used.insert(master);
                grown = true;
            }
        }
    }
    for (const auto& [c, component] : components) {
        // The before-start step runs for every data component, used or not, before the use check
        // below.
        component->beforeStartReport();
        // components the report does not read as data (a query run by a script) stay closed
        const auto* dataset = dynamic_cast<const TfrxCustomDataset*>(c);
        const QString userName = dataset ? dataset->userName() : c->name();
        // Either the component name or the user name counts as a use; for a component that is not
        // a TfrxCustomDataset the two are the same.
        if (!used.contains(c->name().toLower()) && !used.contains(userName.toLower())) continue;
        std::shared_ptr<ReportDataset> records = component->reportDataset();
        if (!records) continue;
        // A dataset already in the list under this user name or component name is kept; the
        // component's records do not replace it.
        if (!datasets.find(userName)) datasets.add(userName, records);
        if (!datasets.findComponent(c->name())) datasets.addComponent(c->name(), records);
    }
    // Joining starts only after every component's before-start step and after all records are in
    // the list.
    if (host)
        for (const auto& [c, component] : components)
            component->joinRun(*host, datasets);
}

ReportDataComponent* findReportDataComponent(const TfrxReport& report, const QString& name) {
    // An object of that name that is not a data component gives nullptr as well.
    return dynamic_cast<ReportDataComponent*>(report.findObject(name));
}

TfrxObjectPalette& TfrxObjectPalette::instance() {
    // Function-local static: built on first use, one palette for the whole process.
    static TfrxObjectPalette palette;
    return palette;
}

void TfrxObjectPalette::registerCategory(const QString& name, const QString& hintKey,
                                         int imageIndex) {
    for (TfrxPaletteCategory& c : m_categories)
        if (c.name == name) {
            c = {name, hintKey, imageIndex};
            return;
        }
    m_categories.push_back({name, hintKey, imageIndex});
}

void TfrxObjectPalette::registerObject(const QString& className, const QString& caption,
                                       int imageIndex, const QString& category, int group) {
    // Class names compare without case, unlike category names above, so a later registration in
    // another spelling replaces the entry and its spelling wins.
    for (TfrxPaletteObject& o : m_objects)
        if (o.className.compare(className, Qt::CaseInsensitive) == 0) {
            o = {className, caption, imageIndex, category, group};
            return;
        }
    m_objects.push_back({className, caption, imageIndex, category, group});
}

QString frxResource(const QString& key) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("obFIBComps"), QStringLiteral("Firebird-Komponenten")},
        {QStringLiteral("obABSComps"), QStringLiteral("ABS-Komponenten")},
        {QStringLiteral("ftDB"), QStringLiteral("Datenbanken")},
        {QStringLiteral("ftAllFiles"), QStringLiteral("Alle Dateien")},
        {QStringLiteral("prNotAssigned"), QStringLiteral("(Nicht zugeordnet)")},
    };
    // An unknown key comes back unchanged, so a missing text shows its key.
    return texts.value(key, key);
}

} // namespace quandor
