/*
 * Implements the report root's reset and its page and dataset lookups. Clear only calls
 * resetState, which puts every field the file reader fills back to its default. pages and
 * findDataSet scan the component tree on each call and keep no index.
 */
#include "platform/report/model/report.h"

namespace quandor {

TfrxReport::TfrxReport() : TfrxComponent(QStringLiteral("TfrxReport")) {}
TfrxReport::~TfrxReport() = default;

void TfrxReport::resetState() {
    clearChildren();
    attributes().clear();
    setText(QString());
    m_variables.Clear();
    m_dataSets.Clear();
    m_warnings.clear();
    // Both point among the children cleared above, so they are reset together with them.
    m_dataSetsNode = m_variablesNode = nullptr;
    m_stream.clear();
    m_streamBytes.clear();
    m_streamValid = m_dataSetsInStream = m_variablesInStream = false;
    m_dataSetsForm = m_variablesForm = fr3::PropList();
    m_inheritedForm = false;
    // The parent report tree of an inherited report is owned here, and resetting releases it.
    m_parentReport.reset();
    m_parentFile.clear();
    m_lineEnd = "\r\n";
    m_standalone = true;
    m_decimalSeparator = QLatin1Char(',');
    setAncestor(nullptr);
    setOwnAttributeNames({});
}

void TfrxReport::Clear() {
    resetState();
}

std::vector<TfrxPage*> TfrxReport::pages() const {
    std::vector<TfrxPage*> out;
    // Only direct children that are pages count, in child order.
    for (TfrxComponent* c : children())
        if (auto* p = dynamic_cast<TfrxPage*>(c)) out.push_back(p);
    return out;
}

TfrxCustomDataset* TfrxReport::findDataSet(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    // allObjects searches deeper than the direct children, and the first match in its order wins.
    for (TfrxComponent* c : allObjects())
        if (auto* d = dynamic_cast<TfrxCustomDataset*>(c))
            if (d->userName().compare(name, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}
} // namespace quandor
