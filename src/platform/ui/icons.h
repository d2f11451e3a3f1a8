#pragma once

#include <QIcon>
#include <QString>

namespace quandor {

// The icon of a standard name ("document-print"): the desktop's icon theme draws it when the
// desktop names a theme that has it, else the program's own picture (shipped in its
// resources), so every action shows a fitting icon with and without a desktop.
QIcon ProgramIcon(const QString& name);

} // namespace quandor
