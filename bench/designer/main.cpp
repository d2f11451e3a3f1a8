// The designer where users wait: opening the largest sample report until its page is drawn
// and ready to edit, and each frame while an object is dragged across a page of 500 objects
// (from the mouse move to the finished repaint of what changed).
#include "common/median.h"
#include "platform/report/designer/designcanvas.h"
#include "platform/report/designer/reportdesigner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>

using namespace quandor;

namespace {

// Lists the .fr3 files of the samples folder sorted by size, which in QDir puts the largest first,
// so front() is the largest sample.
QString largestSample() {
    const QDir dir(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3"));
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Size);
    return files.front().absoluteFilePath();
}

// The timer starts before loading, so the figure covers reading the file, building the designer,
// showing it, one synchronous repaint of the current canvas and the events that showing queued;
// report and designer are destroyed after the time is read, so their teardown is not counted.
double openMs(const QString& file) {
    QElapsedTimer timer;
    timer.start();
    TfrxReport report;
    report.LoadFromFile(file);
    designer::ReportDesigner d(report);
    d.show();
    d.currentCanvas()->repaint(); // drawn: ready to edit
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Ten bands of 50 texts each, every text with an expression.
void fillPage(TfrxReport& report) {
    // Five hundred memos in all; bands are placed 100 apart from 20 (the tenth at 920) with height
    // 80, so they do not overlap.
    designer::ReportDesigner::addFirstPage(report);
    TfrxComponent* page = report.Pages(0);
    auto& registry = TfrxClassRegistry::instance();
    for (int b = 0; b < 10; ++b) {
        auto band = registry.create(QStringLiteral("TfrxMasterData"));
        band->setName(QStringLiteral("Band%1").arg(b + 1));
        band->setProp(QStringLiteral("Left"), QStringLiteral("0"));
        band->setProp(QStringLiteral("Top"), QString::number(20 + b * 100));
        band->setProp(QStringLiteral("Width"), QStringLiteral("718"));
        band->setProp(QStringLiteral("Height"), QStringLiteral("80"));
        // Memos run ten to a row, 71 apart with width 70, in five rows 16 apart, so the last row
        // ends at 64 + 15 = 79, inside the band's 80; for i = 25 that gives left 355 and top 32.
        for (int i = 0; i < 50; ++i) {
            auto memo = registry.create(QStringLiteral("TfrxMemoView"));
            memo->setName(QStringLiteral("Memo%1_%2").arg(b).arg(i));
            memo->setProp(QStringLiteral("Left"), QString::number((i % 10) * 71));
            memo->setProp(QStringLiteral("Top"), QString::number((i / 10) * 16));
            memo->setProp(QStringLiteral("Width"), QStringLiteral("70"));
            memo->setProp(QStringLiteral("Height"), QStringLiteral("15"));
            memo->setProp(QStringLiteral("Frame.Typ"), QStringLiteral("15"));
            memo->setProp(QStringLiteral("Text"), QStringLiteral("[Kunden.\"Name%1\"]").arg(i));
            band->insertChild(std::move(memo));
        }
        page->insertChild(std::move(band));
    }
}

// Times each step from building the mouse move until its events are processed, and returns the
// median of those frames.
double dragFrameMs() {
    TfrxReport report;
    fillPage(report);
    designer::ReportDesigner d(report);
    // A fixed window size keeps the same part of the page visible from run to run.
    d.resize(1200, 900);
    d.show();
    designer::DesignCanvas* canvas = d.currentCanvas();
    canvas->repaint();
    QApplication::processEvents();
    // Memo4_25 sits in the fifth band (names count bands from 1 but memos from 0), in the middle
    // row of its grid; the press lands on its centre, converted to widget coordinates.
    TfrxComponent* memo = report.FindObject(QStringLiteral("Memo4_25"));
    QPoint p = canvas->toWidget(canvas->objectRect(memo).center());
    QMouseEvent press(QEvent::MouseButtonPress, p, canvas->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &press);
    std::vector<double> frames;
    QElapsedTimer timer;
    for (int i = 1; i <= 120; ++i) {
        // Steps alternate 3 and 2 pixels across and go 2 down on every third step, else 1: each
        // six steps move 15 right and 8 down, which is 300 by 160 over the 120 moves.
        p += QPoint(i % 2 ? 3 : 2, i % 3 ? 1 : 2);
        timer.start();
        // The move carries no button of its own but has LeftButton among the held buttons, which
        // is how Qt describes a drag.
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(canvas, &move);
        QApplication::processEvents(); // the update request: repaint of the changed region
        if (i > 1)
            frames.push_back(double(timer.nsecsElapsed()) / 1e6); // the first builds the layer
    }
    QMouseEvent release(QEvent::MouseButtonRelease, p, canvas->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(canvas, &release);
    // 119 frames remain, so the median is the 60th smallest.
    return bench::median(frames);
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists, and only where the environment names no platform, so the run
    // works without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString file = largestSample();
    const double first = openMs(file); // includes loading the fonts once per process
    std::vector<double> opens;
    // Five further opens, whose median is the third fastest.
    for (int i = 0; i < 5; ++i)
        opens.push_back(openMs(file));
    const double frame = dragFrameMs();
    std::printf("largest sample: %s\n", qPrintable(QFileInfo(file).fileName()));
    std::printf("first open in the process (fonts loaded): %.1f ms\n", first);
    std::printf("designer_open_ms: %.1f (target < 500)\n", bench::median(opens));
    std::printf("designer_drag_frame_ms: %.2f (target < 16)\n", frame);
    return 0;
}
