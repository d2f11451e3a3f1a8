/*
 * Finds the report behind an inspector row and keeps one list, shared by the whole program, of
 * editor factories keyed by class name and property name, both compared without regard to case. A
 * new registration replaces any entry with the same key, so each key has at most one entry.
 * removeEditors drops every entry filed under one owner.
 */
#include "platform/report/designer/panels/propertyeditorregistry.h"

#include "platform/report/model/report.h"

#include <algorithm>

namespace quandor {

TfrxReport* PropertyEditorContext::report() const {
    if (objects.empty()) return nullptr;
    // The selected object may be the report itself; otherwise its report is asked for.
    if (auto* r = dynamic_cast<TfrxReport*>(objects.front())) return r;
    return objects.front()->report();
}

QChar PropertyEditorContext::decimalSeparator() const {
    const TfrxReport* r = report();
    // Without a report (no objects) the comma is assumed.
    return r ? r->decimalSeparator() : QLatin1Char(',');
}

PropertyEditorRegistry& PropertyEditorRegistry::instance() {
    // Built on the first call and shared by every later caller.
    static PropertyEditorRegistry registry;
    return registry;
}

void PropertyEditorRegistry::registerEditor(const QString& className, const QString& propertyName,
                                            Factory factory, const void* owner) {
    // a later registration for the same class and property replaces the earlier one
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.className.compare(className, Qt::CaseInsensitive) == 0 &&
               e.propertyName.compare(propertyName, Qt::CaseInsensitive) == 0;
    });
    m_entries.push_back({className, propertyName, std::move(factory), owner});
}

void PropertyEditorRegistry::removeEditors(const void* owner) {
    std::erase_if(m_entries, [owner](const Entry& e) { return e.owner == owner; });
}

const PropertyEditorRegistry::Factory*
PropertyEditorRegistry::find(const std::vector<TfrxComponent*>& objects,
                             const QString& propertyName) const {
    const Factory* found = nullptr;
    // With no objects the loop does not run and the result is null.
    for (const TfrxComponent* object : objects) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            return e.className.compare(object->className(), Qt::CaseInsensitive) == 0 &&
                   e.propertyName.compare(propertyName, Qt::CaseInsensitive) == 0;
        });
        if (it == m_entries.end()) return nullptr;
        // Each key has one entry, so two objects of different classes always hit different
        // entries. A memo and a picture therefore get no factory, even when both have one
        // registered; two memos get theirs.
        if (found && found != &it->factory) return nullptr; // classes with different editors
        found = &it->factory;
    }
    // Points into m_entries, so it is valid only until the next registerEditor or removeEditors
    // call.
    return found;
}

} // namespace quandor
