#pragma once

#include "platform/report/model/variables.h"

#include <QDialog>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace quandor {

class DataTree;
class TfrxReport;

// The report's variables by category: add, rename and delete categories and variables and
// edit their values (expressions). Works on a copy; only OK writes the report.
class VariablesEditor : public QDialog {
    Q_OBJECT
  public:
    // tree: the designer's data tree for the value's expression builder; may be null.
    VariablesEditor(TfrxReport& report, QWidget* parent = nullptr, const DataTree* tree = nullptr);
    bool changed() const { return m_changed; }
    void accept() override;

    // What the buttons do once a name is asked for; false (with a message box) when refused.
    bool addCategory(const QString& name);
    // Under the category of the current item (the first one when nothing is chosen).
    bool addVariable(const QString& name, const QString& value = QString());
    bool renameCurrent(const QString& name);
    void deleteCurrent(); // a category goes with its variables
    void setCurrentValue(const QString& value);
    // Selects a category (" Name") or variable by name.
    bool select(const QString& name);
    QTreeWidget* tree() const { return m_tree; }
    const TfrxVariables& variables() const { return m_variables; }

  private:
    void rebuild(int currentIndex);
    int currentIndex() const;
    void refuse(const QString& message);

    TfrxReport& m_report;
    const DataTree* m_dataTree;
    TfrxVariables m_variables;
    QTreeWidget* m_tree;
    QLineEdit* m_value;
    bool m_changed = false;
};

} // namespace quandor
