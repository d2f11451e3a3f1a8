#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace quandor {

class ReportDataSetList;
class TDbConnection;
class TfrxReport;

// What a report can refer to in expressions: its datasets with their fields, its variables by
// category, the system variables and the script functions by category. Double click asks to
// insert the item's expression; dragging a field carries "Dataset.Field".
class DataTree : public QWidget {
    Q_OBJECT
  public:
    // Mime type of a dragged field; the data is the UTF-8 text "Dataset.Field".
    static const QString FieldMimeType;

    explicit DataTree(QWidget* parent = nullptr);

    void setReport(TfrxReport* report);
    // Datasets the program supplies by user name, and the business database the report's own
    // queries read; either may be null.
    void setHostData(const ReportDataSetList* datasets, TDbConnection* connection);
    // Reads everything again (datasets are asked for their fields now).
    void refresh();

    TfrxReport* report() const { return m_report; }
    const ReportDataSetList* hostDatasets() const { return m_hostDatasets; }
    TDbConnection* connection() const { return m_connection; }
    // The user names of the datasets listed, and the fields listed for one of them.
    QStringList datasetNames() const;
    QStringList fieldNames(const QString& dataset) const;

    QTreeWidget* tree() const { return m_tree; }
    // The text an item stands for in an expression ("<Kunden.\"Name\">", "<Page#>", "Runden()");
    // empty for headings.
    static QString expressionOf(const QTreeWidgetItem* item);

  Q_SIGNALS:
    void insertRequested(const QString& expression);

  private:
    void addDatasets(QTreeWidgetItem* root);
    void addVariables(QTreeWidgetItem* root);
    void addSystemVariables(QTreeWidgetItem* root);
    void addFunctions(QTreeWidgetItem* root);
    void showDescription(QTreeWidgetItem* item);

    TfrxReport* m_report = nullptr;
    const ReportDataSetList* m_hostDatasets = nullptr;
    TDbConnection* m_connection = nullptr;
    QTreeWidget* m_tree;
    QLabel* m_description;
};

} // namespace quandor
