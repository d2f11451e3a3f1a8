#pragma once

// What the report designer's object inspector offers for three properties of the report data
// components: a file dialog for DatabaseName, the connection reference (showing the default
// connection when a component has none) and the sorted list of table names.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFileDialog;
class QWidget;

namespace quandor {

class TfrxSDatabase;
class TfrxSDataset;
class TfrxSTable;

// DatabaseName of a connection component: typed text, or a file chosen in a dialog.
class TfrxDatabaseNameProperty {
  public:
    explicit TfrxDatabaseNameProperty(TfrxSDatabase& component) : m_component(component) {}
    // "Datenbanken (*.gdb *.fdb)" and "Alle Dateien (*.*)".
    static QStringList nameFilters();
    // The open dialog, starting in the process's current folder.
    std::unique_ptr<QFileDialog> createDialog(QWidget* parent = nullptr) const;
    // Shows the dialog; true when the user confirmed a file, which the component then names.
    bool edit(QWidget* parent = nullptr);
    // Names the file; a connected component connects to it at once. A failing connect
    // reaches the caller; the new name stays set.
    void apply(const QString& fileName);
    // A line for typing with a button that opens the dialog.
    QWidget* createEditor(QWidget* parent);

  private:
    TfrxSDatabase& m_component;
};

// Database of report tables and queries: a reference to a connection component of the
// report. Several selected components share the value of the first.
class TfrxDatabaseProperty {
  public:
    explicit TfrxDatabaseProperty(std::vector<TfrxSDataset*> components)
        : m_components(std::move(components)) {}
    // The component's name; without one, the default connection's name; else
    // "(Nicht zugeordnet)".
    QString displayValue() const;
    // The connection components of the report, in report order.
    QStringList values() const;
    // A name from values(); empty or unknown clears the reference.
    void setValue(const QString& name);
    QComboBox* createEditor(QWidget* parent);

  private:
    std::vector<TfrxSDataset*> m_components;
};

// TableName of report tables: the user tables of the first component's connection, in name
// order. Setting a value sets it for every selected component.
class TfrxTableNameProperty {
  public:
    explicit TfrxTableNameProperty(std::vector<TfrxSTable*> components)
        : m_components(std::move(components)) {}
    // Empty without a connection; fails with the connection's error when it is not open.
    QStringList values() const;
    void setValue(const QString& name);
    QComboBox* createEditor(QWidget* parent);
    // Asked after a value is set: the designer rebuilds its data tree.
    std::function<void()> onDataTreeChanged;

  private:
    std::vector<TfrxSTable*> m_components;
};

} // namespace quandor
