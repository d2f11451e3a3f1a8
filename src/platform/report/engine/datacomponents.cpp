#include "platform/report/engine/datacomponents.h"

#include "platform/report/model/report.h"

#include <QHash>

namespace quandor {

void addReportDataComponents(TfrxReport& report, ReportDataSetList& datasets) {
    for (TfrxComponent* c : report.allObjects()) {
        auto* component = dynamic_cast<ReportDataComponent*>(c);
        if (!component) continue;
        component->beforeStartReport();
        std::shared_ptr<ReportDataset> records = component->reportDataset();
        if (!records) continue;
        const auto* dataset = dynamic_cast<const TfrxCustomDataset*>(c);
        const QString userName = dataset ? dataset->userName() : c->name();
        if (!datasets.find(userName)) datasets.add(userName, records);
        if (!datasets.findComponent(c->name())) datasets.addComponent(c->name(), records);
    }
}

ReportDataComponent* findReportDataComponent(const TfrxReport& report, const QString& name) {
    return dynamic_cast<ReportDataComponent*>(report.findObject(name));
}

TfrxObjectPalette& TfrxObjectPalette::instance() {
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

void TfrxObjectPalette::registerObject(const QString& className, int imageIndex,
                                       const QString& category, int group) {
    for (TfrxPaletteObject& o : m_objects)
        if (o.className.compare(className, Qt::CaseInsensitive) == 0) {
            o = {className, imageIndex, category, group};
            return;
        }
    m_objects.push_back({className, imageIndex, category, group});
}

QString frxResource(const QString& key) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("obFIBComps"), QStringLiteral("Firebird-Komponenten")},
        {QStringLiteral("ftDB"), QStringLiteral("Datenbanken")},
        {QStringLiteral("ftAllFiles"), QStringLiteral("Alle Dateien")},
        {QStringLiteral("prNotAssigned"), QStringLiteral("(Nicht zugeordnet)")},
    };
    return texts.value(key, key);
}

} // namespace quandor
