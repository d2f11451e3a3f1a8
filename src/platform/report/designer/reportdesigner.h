#pragma once

// The report designer: a modal window over one report object with a tab per report page,
// per dialog page, the data page and the report script; menus with every command; saving
// through the report file writer. The program supplies the preview (designer and preview
// know nothing of each other).

#include "platform/report/designer/designdocument.h"

#include <QMainWindow>
#include <functional>

class QTabWidget;
class QLabel;

namespace quandor {
class DataTree;
class ObjectInspector;
class ReportDataSetList;
class ScriptEditor;
class TDbConnection;
} // namespace quandor

namespace quandor::designer {

class DesignCanvas;

class ReportDesigner : public QMainWindow {
    Q_OBJECT
  public:
    explicit ReportDesigner(TfrxReport& report, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Shows the designer modally and returns when it is closed.
    void exec();

    // Prepares and previews the report as it is now designed (the designer's preview button).
    void setPreviewHandler(std::function<void(TfrxReport&)> handler);

    DesignDocument& document() { return *m_doc; }
    // Datasets the program supplies and its database, for the data tree's field lists.
    void setHostData(const ReportDataSetList* datasets, TDbConnection* connection);
    ObjectInspector* inspector() const { return m_inspector; }
    DataTree* dataTree() const { return m_dataTree; }
    ScriptEditor* scriptEditor() const { return m_script; }
    // The surface of the current tab; nullptr on the code page.
    DesignCanvas* currentCanvas() const;
    // Tab of the page (report, dialog or data page); false when it has none.
    bool showPage(const TfrxPage* page);
    void showCode();
    QAction* action(const QString& objectName) const;

    // Saves to the report's file (asking for a name when it has none); false when not saved.
    bool save();
    bool saveAs(const QString& fileName);
    // Applies a value to every selected object as one undo step (the inspector's edits).
    void setProperty(const QString& name, const QString& value);
    void paste();

    // A new report: its first page, A4 with 10 mm margins, and an empty script.
    static void addFirstPage(TfrxReport& report);

  Q_SIGNALS:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void rebuildTabs();
    void documentChanged(const std::vector<TfrxComponent*>& objects, bool structure);
    void selectionChanged();
    void commitScript();
    // The selection without table cells (which only exist inside their table).
    static std::vector<TfrxComponent*> wholeObjects(const DesignCanvas* canvas);
    void copy();
    void cut();
    void remove();
    void addPage(bool dialog);
    void buildPanels();
    void insertExpression(const QString& expression);
    void editVariables();
    void editReportOptions();
    void editPageSetup();
    void deletePage();
    void updateTitle();
    void updateActions();
    QAction* addAction(QMenu* menu, const QString& name, const QString& text,
                       const QKeySequence& shortcut, std::function<void()> slot,
                       bool canvasOnly = false);

    TfrxReport& m_report;
    std::unique_ptr<DesignDocument> m_doc;
    QTabWidget* m_tabs = nullptr;
    ScriptEditor* m_script = nullptr; // the code page
    bool m_scriptEdited = false;
    ObjectInspector* m_inspector = nullptr;
    DataTree* m_dataTree = nullptr;
    QLabel* m_status = nullptr;
    QMenu* m_viewMenu = nullptr;
    std::function<void(TfrxReport&)> m_preview;
    std::vector<QAction*> m_canvasActions;
    bool m_rebuilding = false;
};

} // namespace quandor::designer
