#include "app/mainform.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace quandor {

TMainform::TMainform(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(QStringLiteral("KELO-Reportdesigner"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setMinimumSize(450, 300);
    resize(850, 572);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(850, 572),
                                        screen->availableGeometry()));
}

} // namespace quandor
