#pragma once

// A designer window on the offscreen platform, driven with mouse and key events as a user
// would, with the message boxes it shows answered and recorded.

#include "platform/report/designer/designcanvas.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/report/io/fr3xml.h"
#include "platform/report/io/reportfile.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quandor::test {

// "element path: attribute" for each attribute that differs (or is only on one side), and
// for elements present on one side only.
inline void compareXml(const TfrxXMLItem& a, const TfrxXMLItem& b, const QString& path,
                       QStringList& out) {
    const QString here =
        path + u'/' + a.name() +
        (a.prop(u"Name"_qs).isEmpty() ? QString() : u'[' + a.prop(u"Name"_qs) + u']');
    if (a.name() != b.name()) {
        out << here + u": element "_qs + b.name();
        return;
    }
    QSet<QString> names;
    for (const auto& attr : a.attributes().items())
        names.insert(attr.name);
    for (const auto& attr : b.attributes().items())
        names.insert(attr.name);
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    for (const QString& n : sorted)
        if (a.attributes().has(n) != b.attributes().has(n) ||
            a.attributes().value(n) != b.attributes().value(n))
            out << here + u": "_qs + n;
    if (a.count() != b.count()) out << here + u": children"_qs;
    for (int i = 0; i < std::min(a.count(), b.count()); ++i)
        compareXml(*a.item(i), *b.item(i), here, out);
}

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
    // The open in-place text editor, or nullptr.
    QPlainTextEdit* textEditor() {
        for (auto* e : canvas().findChildren<QPlainTextEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Dark pixels (text, frames) of the canvas inside a report-unit rectangle; with `light`
    // the white ones.
    int inkIn(const QRectF& unit, bool light = false) {
        const QImage image = canvas().grab().toImage();
        const QRect r(at(unit.topLeft()), at(unit.bottomRight()));
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (light ? qGray(image.pixel(x, y)) > 200 : qGray(image.pixel(x, y)) < 100) ++ink;
        return ink;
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

// The designer on a report read from a text, as test.fr3 of a temporary folder.
class DesignerTextTest : public DesignerTest {
  protected:
    explicit DesignerTextTest(const char* text) {
        TfrxXMLDocument document;
        document.LoadFromBytes(text, u"test.fr3"_qs);
        TfrxReportFile::read(report, document, dir.filePath(u"test.fr3"_qs));
        report.setFileName(dir.filePath(u"test.fr3"_qs));
        open(report);
    }
    TfrxComponent* object(const char* name) { return report.FindObject(QString::fromLatin1(name)); }
    QTemporaryDir dir;
    TfrxReport report;
};

} // namespace quandor::test
