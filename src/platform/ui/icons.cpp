#include "platform/ui/icons.h"

#include <QFile>

namespace quandor {

QIcon ProgramIcon(const QString& name) {
    const QString own = QStringLiteral(":/quandor/icons/%1.svg").arg(name);
    Q_ASSERT(QFile::exists(own));
    // Without a desktop Qt names no theme, or "hicolor", which holds program icons only; its
    // style's stand-ins (a disk for printing) would not fit.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == u"hicolor") return QIcon(own);
    return QIcon::fromTheme(name, QIcon(own));
}

} // namespace quandor
