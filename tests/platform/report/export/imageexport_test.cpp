// PNG pages: one file per page, bar codes that a scanner reads.
#include "platform/report/export/imageexport.h"
#include "testpages.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testpages;

TEST(ImageExport, PagesAsPngWithReadableBarcodes) {
    QTemporaryDir dir;
    const QStringList files =
        exporting::exportPng(sampleReport(), dir.filePath(QStringLiteral("rechnung.png")), 200);
    ASSERT_EQ(files, (QStringList{dir.filePath(QStringLiteral("rechnung_1.png")),
                                  dir.filePath(QStringLiteral("rechnung_2.png"))}));
    const QImage first(files[0]);
    EXPECT_EQ(first.size(), QSize(1654, 2339));            // A4 at 200 dpi
    EXPECT_EQ(QImage(files[1]).size(), QSize(1654, 1166)); // A5 landscape
    // The framed, filled text box: its fill colour inside, its black frame on the edge.
    const double s = 200.0 / 96;
    EXPECT_EQ(first.pixelColor(int(100 * s), int(155 * s)), QColor(230, 240, 255));
    EXPECT_EQ(first.pixelColor(int(100 * s), int(150 * s)).lightness() < 80, true);

    if (!haveTool(QStringLiteral("zbarimg"))) GTEST_SKIP() << "zbarimg missing";
    const QString decoded =
        QString::fromUtf8(runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), files[1]}));
    EXPECT_TRUE(decoded.contains(QStringLiteral("EAN-13:4006381333931"))) << decoded.toStdString();
    EXPECT_TRUE(decoded.contains(QStringLiteral("QR-Code:https://example.org/4711")))
        << decoded.toStdString();
}
