#pragma once

// Dialog pages: shown before the report prepares. The engine keeps each control's value
// (what scripts and expressions read as ComboBox1.Text or DateEdit1.Date); a runner shows
// the page and writes the user's input back. Without a runner (batch, tests) the values
// stored in the file are taken.

#include <QString>
#include <QStringList>
#include <vector>

namespace quandor {

class TfrxDialogPage;
class TfrxComponent;

struct DialogControlState {
    const TfrxComponent* source = nullptr;
    QString name, className;
    QString caption, text;
    QStringList items;
    int itemIndex = -1;
    bool checked = false, visible = true, enabled = true;
    double date = 0; // days since 1899-12-30
    int modalResult = 0;
    QString onClick, onChange;
};

class DialogSession {
  public:
    virtual ~DialogSession() = default;
    virtual std::vector<DialogControlState>& controls() = 0;
    // Runs a script handler with the control as Sender; the script may change any control.
    virtual void fireEvent(const QString& handler, const QString& controlName) = 0;
};

class DialogRunner {
  public:
    virtual ~DialogRunner() = default;
    // Shows the page modally; false when the user cancelled.
    virtual bool run(const TfrxDialogPage& page, DialogSession& session) = 0;
};

// The controls of a page with the values stored in the file.
std::vector<DialogControlState> dialogControls(const TfrxDialogPage& page);

} // namespace quandor
