#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/stringlist.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace quandor {

class TpFIBDatabase; // the Firebird connection class of the database layer

// Listener of focus changes: the form (owner of the control or the active window), the
// newly focused control and a text (empty).
using TFocusControlEvent =
    std::function<void(QWidget* form, QWidget* control, const QString& text)>;

// The process-wide environment: system values, the default database connection, and focus
// highlighting of edit fields.
class TBasisDef : public QObject {
    Q_OBJECT
  public:
    TBasisDef();
    ~TBasisDef() override;
    TBasisDef(const TBasisDef&) = delete;
    TBasisDef& operator=(const TBasisDef&) = delete;

    QPointer<QWidget> HighlightedControl;
    QPointer<QWidget> HighlightedForm;
    bool HighlightOn = false;
    TStringList ValueList;
    TFocusControlEvent OnFocusControl;
    TpFIBDatabase* BasisDatabase = nullptr; // not owned; set by whoever opens it
    QColor SavedColor;

    // Values by name without regard to case; a missing name reads as the empty text.
    QString GetValue(const QString& name) const;
    // An empty value removes the line.
    void SetValue(const QString& name, const QString& value);
    TDateTime GetDateTime(const QString& name) const; // 0 when empty or unreadable
    void SetDateTime(const QString& name, TDateTime value);

    void SetHighlight(bool on);
    // Restores the control coloured last and colours the newly focused edit field.
    void ActiveControlChanged();
    void FireFocusEvent(QWidget* form, QWidget* control, const QString& text);

    // A dying control must not be touched again (called by the edit field's destructor).
    void ForgetControl(const QWidget* control);

  private:
    void installFocusHandler();
    void restoreHighlighted();
    void onFocusChanged();
};

// The program name of an executable: its file name with every occurrence of its extension
// (with the dot, respecting case) removed: "Report.Exe.Exe" -> "Report".
QString ProgNameOf(const QString& exeFileName);
// Client name: terminal client "@" computer in a terminal session, else the computer.
QString ComposeClientName(const QString& terminalName, const QString& computerName);

// Formats set when the environment starts: short date "dd.mm.yyyy", short time "hh:mm",
// long date "dd.mm.yyyy hh:nn:ss", long time "hh:mm:ss".
void ApplyStartFormats(TFormatSettings& settings);

// Start of the environment: the start formats, then the single environment object.
// Idempotent; the program calls it before creating any window.
void StartBasis();
// Destroys the environment object (also run by the shutdown hooks).
void StopBasis();
bool BasisDefExists();
// The environment object; created on first use if the program has not started it.
TBasisDef& BasisDef();

} // namespace quandor
