#pragma once

#include "platform/report/designer/panels/propertyeditorregistry.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quandor {

class DataTree;
class TfrxComponent;

// The properties and events of the selected objects (with several objects: those they have in
// common, a value shown where they agree). The inspector never writes the model: an edit
// comes out as propertyEdited, and the designer applies it to every selected object.
class ObjectInspector : public QWidget {
    Q_OBJECT
  public:
    explicit ObjectInspector(QWidget* parent = nullptr);

    void setObjects(std::vector<TfrxComponent*> objects);
    const std::vector<TfrxComponent*>& objects() const { return m_objects; }
    // Shows the objects' present values again (after an edit, undo or a move).
    void refresh();

    // Lengths are shown in this unit (centimetres unless the designer says otherwise).
    void setUnits(DesignUnits units);
    DesignUnits units() const { return m_units; }
    // The designer's data tree: dataset and field lists, the expression builder's data.
    void setDataTree(const DataTree* tree);

    // Rows shown, by attribute name, and what a row shows (empty where the objects differ).
    QStringList propertyNames() const;
    QString shownValue(const QString& name) const;
    QWidget* editor(const QString& name) const;
    QStringList eventNames() const;
    QWidget* eventEditor(const QString& name) const;
    // Names the object's event handler, writing the usual name when there is none yet, and
    // asks for a jump to it in the code page.
    void jumpToEvent(const QString& eventName);

  Q_SIGNALS:
    void propertyEdited(const QString& name, const QString& value);
    void eventJumpRequested(const QString& procedureName);
    // A property changed which fields a dataset has: the designer reads the data tree again.
    void dataTreeChanged();

  private:
    struct Row {
        PropertyInfo property;
        QTreeWidgetItem* item;
        QString value; // what the editor was made for
        QString shown;
        bool mixed;
    };

    void rebuild();
    std::vector<PropertyInfo> commonProperties() const;
    PropertyEditorContext contextFor(const PropertyInfo& property);
    void setEditor(Row& row, const PropertyEditorContext& context);
    void buildProperties();
    void buildEvents();
    void edited(const QString& name, const QString& value);
    QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& name) const;

    std::vector<TfrxComponent*> m_objects;
    DesignUnits m_units = DesignUnits::Centimetres;
    const DataTree* m_dataTree = nullptr;
    QTabWidget* m_tabs;
    QTreeWidget* m_properties;
    QTreeWidget* m_events;
    std::vector<Row> m_rows;
    std::vector<TfrxComponent*> m_builtFor; // the objects m_rows were made for
};

} // namespace quandor
