#pragma once

#include <QString>
#include <QStringList>

namespace quandor {

inline constexpr const char* ApplicationTitle = "KELO - Tabulo 3.0";

// Exit codes of every mode; a signal ends the program with 128 + its number.
inline constexpr int ErrorsWrittenExitCode = 1; // the error file of a batch run has entries
inline constexpr int NoDisplayExitCode = 2;     // a mode that shows a window found no display

QString versionText();
QString helpText();
// What a window mode says when there is no display to show it on.
QString noDisplayText(const QStringList& args);

// True when the arguments ask for a mode that shows a window (all but batch runs).
bool needsDisplay(const QStringList& args);

// True when a window can be shown: a display server or an explicit Qt platform is set.
bool displayAvailable();

} // namespace quandor
