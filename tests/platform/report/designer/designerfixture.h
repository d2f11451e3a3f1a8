#pragma once

// A designer window on the offscreen platform, driven with mouse and key events as a user
// would, with the message boxes it shows answered and recorded.

#include "platform/report/designer/designcanvas.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace quandor::test {

class DesignerTest : public ::testing::Test {
  protected:
    DesignerTest()
        : m_responder([this](QMessageBox& box) {
              boxes << box.text();
              return answer;
          }) {}

    // Opens the designer on the report, shown and active.
    designer::ReportDesigner& open(TfrxReport& report) {
        m_designer = std::make_unique<designer::ReportDesigner>(report);
        m_designer->show();
        QApplication::setActiveWindow(m_designer.get());
        return *m_designer;
    }
    designer::DesignCanvas& canvas() { return *m_designer->currentCanvas(); }
    // Where a report-unit point of the sheet is on the canvas widget.
    QPoint at(QPointF unit) { return canvas().toWidget(unit); }
    QPoint centreOf(const TfrxComponent* object) {
        return at(canvas().objectRect(object).center());
    }
    void click(const TfrxComponent* object, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&canvas(), Qt::LeftButton, modifiers, centreOf(object));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&canvas(), Qt::Key(key), modifiers);
    }
    void trigger(const char* action) {
        QAction* a = m_designer->action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    // A mouse drag with the moves in between, as the mouse sends them.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* w = &canvas();
        QTest::mousePress(w, Qt::LeftButton, modifiers, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = from + (to - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             modifiers);
            QApplication::sendEvent(w, &move);
        }
        QTest::mouseRelease(w, Qt::LeftButton, modifiers, to);
    }

    int answer = mrNo;
    QStringList boxes;
    DialogResponderScope m_responder;
    std::unique_ptr<designer::ReportDesigner> m_designer;
};

} // namespace quandor::test
