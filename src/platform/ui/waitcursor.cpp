#include "platform/ui/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace quandor {

WaitCursor::WaitCursor(Qt::CursorShape shape) {
    // Without a GUI application (command-line modes) there is no cursor to change.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_active = true;
    }
}

WaitCursor::~WaitCursor() {
    if (m_active && QCoreApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

} // namespace quandor
