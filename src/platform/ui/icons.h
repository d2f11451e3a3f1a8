#pragma once

#include <QIcon>
#include <QStyle>

namespace quandor {

// An icon of the desktop's icon theme (Adwaita when the desktop names none that has it),
// else the one Qt's style brings along with the program.
QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback);

} // namespace quandor
