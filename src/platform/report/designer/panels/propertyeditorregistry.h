#pragma once

#include "platform/report/designer/panels/propertycatalog.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace quandor {

class DataTree;
class TfrxComponent;
class TfrxReport;

// What an editor of one inspector row is given. Editors never write the model: they report
// the new value through commit, and the designer applies it to every selected object.
struct PropertyEditorContext {
    std::vector<TfrxComponent*> objects;
    PropertyInfo property;
    QString value;      // the common value (or the default); empty when the objects differ
    bool mixed = false; // the objects differ
    DesignUnits units = DesignUnits::Centimetres;
    const DataTree* dataTree = nullptr; // field lists and the expression builder; may be null
    std::function<void(const QString& name, const QString& value)> commit;
    // Asks the designer to read the data tree again (a property changed which fields exist).
    std::function<void()> dataTreeChanged;

    TfrxReport* report() const;
    // The separator the report's file uses for fractional numbers.
    QChar decimalSeparator() const;
};

// Editors other libraries bring for a property of their classes (class name + property name;
// both compared without regard to case). The inspector uses one when every selected object
// is of a class it was registered for.
class PropertyEditorRegistry {
  public:
    using Factory = std::function<QWidget*(const PropertyEditorContext& context, QWidget* parent)>;

    static PropertyEditorRegistry& instance();

    // Filed under the owner so that a library removes its editors in one step.
    void registerEditor(const QString& className, const QString& propertyName, Factory factory,
                        const void* owner = nullptr);
    void removeEditors(const void* owner);
    const Factory* find(const std::vector<TfrxComponent*>& objects,
                        const QString& propertyName) const;

  private:
    struct Entry {
        QString className;
        QString propertyName;
        Factory factory;
        const void* owner;
    };
    std::vector<Entry> m_entries;
};

} // namespace quandor
