#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMessageBox;
class QAbstractButton;

namespace quandor {

// Modal results of the message boxes, as the host application expects them.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

// Builds (but does not show) the message box of a coded dialog. The code gives the kind by
// its first character ("X" error, "*" information, "?" confirmation, "!" warning, other:
// no icon), the buttons by letters (J Yes, N No, O OK, A Cancel, W Retry, I Ignore, L All)
// and the default button by a "_" placed before its position in the fixed order Yes, No,
// OK, Cancel, Retry, Ignore, All. An empty code means "*O".
// The message is Text formatted with Args; EFormatError is raised before anything is built.
std::unique_ptr<QMessageBox> BuildCodedMessageBox(const QString& code, const Variant& caption,
                                                  const Variant& text,
                                                  const std::vector<Variant>& args = {});

// Modal result a button of a built box stands for (mrNone for a foreign button).
int ButtonModalResult(const QAbstractButton* button);
// The button of a built box that answers with the given modal result, or nullptr.
QAbstractButton* ButtonForModalResult(const QMessageBox& box, int modalResult);

// Shows a built box modally and returns its modal result; when a responder is installed,
// the responder answers instead and nothing is shown; in headless mode AnswerHeadless does.
int ShowMessageBox(QMessageBox& box);

// A question that a headless run answered by itself; the caller writes it to its error file.
struct THeadlessQuestion {
    QString title;
    QString text;
    int answer = mrNone;
};

// Headless mode: nobody can answer a box. On by default when there is no display (neither
// DISPLAY nor WAYLAND_DISPLAY, or Qt's offscreen or minimal platform): batch runs and CI.
bool HeadlessMode();
void SetHeadlessMode(bool on);
// The safe answer to a box: Cancel, else No, else OK, else its first button.
int SafeAnswer(const QMessageBox& box);
// Answers with SafeAnswer and records the question; usable as a responder.
int AnswerHeadless(QMessageBox& box);
// The questions answered headless since the last clear, oldest first.
const std::vector<THeadlessQuestion>& HeadlessQuestions();
void ClearHeadlessQuestions();

// Process-wide stand-in for the user: receives each box that would be shown and returns the
// modal result. Tests and unattended runs install one; an empty function removes it.
using DialogResponder = std::function<int(QMessageBox& box)>;
void SetDialogResponder(DialogResponder responder);
bool HasDialogResponder();

// Installs a responder for the lifetime of the guard and restores the previous one.
class DialogResponderScope {
  public:
    explicit DialogResponderScope(DialogResponder responder);
    ~DialogResponderScope();
    DialogResponderScope(const DialogResponderScope&) = delete;
    DialogResponderScope& operator=(const DialogResponderScope&) = delete;

  private:
    DialogResponder m_saved;
};

} // namespace quandor
