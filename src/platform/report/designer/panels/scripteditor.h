#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace quandor {

class CodeEdit;
class TfrxReport;

// The report's code page: the script with syntax highlighting and line numbers, a check that
// shows the parser's error at its line and column, and the object events the script handles.
class ScriptEditor : public QWidget {
    Q_OBJECT
  public:
    explicit ScriptEditor(QWidget* parent = nullptr);

    // Shows a script (no scriptChanged for it); its line ends are kept for script().
    void setScript(const QString& text);
    QString script() const;
    // The report whose objects' events are listed; may be null.
    void setReport(const TfrxReport* report);

    // Marks the line, places the cursor at the column and shows the message under the editor.
    void showError(int line, int column, const QString& message);
    void clearError();
    // Parses the script; false (with the error shown) when it does not parse.
    bool check();
    // Puts the cursor into the procedure, adding an empty event handler of that name before
    // the main block when the script has none.
    void gotoProcedure(const QString& name);

    QPlainTextEdit* editor() const;
    QAction* checkAction() const { return m_check; }
    QString message() const;
    int errorLine() const { return m_errorLine; }
    // "Object.Event=Procedure" for every event of the report's objects that names a procedure;
    // " (fehlt)" follows a procedure the script does not have.
    QStringList handledEvents() const;

  Q_SIGNALS:
    void scriptChanged();

  private:
    void updateEvents();
    void moveTo(int line, int column);

    CodeEdit* m_edit;
    QLabel* m_message;
    QTreeWidget* m_events;
    QAction* m_check;
    const TfrxReport* m_report = nullptr;
    QString m_lineEnd = QStringLiteral("\r\n");
    int m_errorLine = 0;
    bool m_loading = false;
};

} // namespace quandor
