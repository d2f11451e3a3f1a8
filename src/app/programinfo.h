#pragma once

#include <QString>
#include <QStringList>

namespace quandor {

inline constexpr const char* ApplicationTitle = "KELO - Tabulo 3.0";

QString versionText();
QString helpText();

// True when the arguments ask for a mode that shows a window (all but batch runs).
bool needsDisplay(const QStringList& args);

// True when a window can be shown: a display server or an explicit Qt platform is set.
bool displayAvailable();

} // namespace quandor
