#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QFileDialog;
class QWidget;

namespace quandor {

// The file dialog the main window shares between its actions: each action sets title and
// filter before showing it, and the next one finds them as the last one left them.
class TOpenDialog {
  public:
    struct Filter {
        QString Name;  // what the user reads, e.g. "Reports (*.fr3)"
        QString Masks; // ";"-separated, matched without regard to case
    };

    QString Title;
    std::vector<Filter> Filters;
    int FilterIndex = 1; // 1-based, as the filter list is numbered for the user
    QString InitialDir;  // the folder the dialog opens in; empty: the home folder
    QString FileName;    // the chosen file after a confirmed Execute; never pre-filled

    // Shows the dialog modally; true when the user confirmed a file.
    bool Execute(QWidget* parent);
    // The dialog as Execute shows it: Qt's own (German, the same on every desktop), in
    // InitialDir, listing only the files the chosen filter matches, the name field empty.
    std::unique_ptr<QFileDialog> Build(QWidget* parent) const;

    // A stand-in for the user (tests, unattended runs): gets the dialog as set up and answers
    // instead of showing it. An empty function removes it.
    using Responder = std::function<bool(TOpenDialog& dialog)>;
    static void SetResponder(Responder responder);

    // "*.fr3" as a pattern that ignores case ("*.[fF][rR]3").
    static QString CaseFreePattern(const QString& mask);
};

} // namespace quandor
