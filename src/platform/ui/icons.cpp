#include "platform/ui/icons.h"

#include <QApplication>

namespace quandor {

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback) {
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    const QIcon themed = QIcon::fromTheme(name);
    return themed.isNull() ? QApplication::style()->standardIcon(fallback) : themed;
}

} // namespace quandor
