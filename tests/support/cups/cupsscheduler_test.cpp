// The test scheduler itself: a document printed through Qt's CUPS support arrives on the
// capture queue with its pages.
#include "cupsscheduler.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

using quandor::testcups::CupsScheduler;

// Without a root scheduler the test is skipped with the constructor's reason. The queue must be
// visible to Qt through libcups, and as the first queue added it must be the default.
TEST(CupsScheduler, QPrinterJobArrivesWithItsPages) {
    CupsScheduler cups;
    if (!cups.error().isEmpty()) GTEST_SKIP() << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("Testdrucker")));
    ASSERT_FALSE(QPrinterInfo::printerInfo(QStringLiteral("Testdrucker")).isNull());
    EXPECT_EQ(QPrinterInfo::defaultPrinterName(), QStringLiteral("Testdrucker"));

    // NativeFormat sends the job through CUPS. The raw queue passes Qt's PDF on unfiltered, so
    // pdfinfo can count its pages. Ending the painter at the scope's close submits the job, and
    // one file shows that exactly one copy arrived.
    QPrinter printer;
    printer.setPrinterName(QStringLiteral("Testdrucker"));
    printer.setOutputFormat(QPrinter::NativeFormat);
    {
        QPainter p(&printer);
        ASSERT_TRUE(p.isActive());
        p.drawText(100, 100, QStringLiteral("Seite 1"));
        ASSERT_TRUE(printer.newPage());
        p.drawText(100, 100, QStringLiteral("Seite 2"));
    }
    EXPECT_EQ(cups.pagesArrived(QStringLiteral("Testdrucker")), 2);
    EXPECT_EQ(cups.arrivedFiles(QStringLiteral("Testdrucker")).size(), 1);
}
