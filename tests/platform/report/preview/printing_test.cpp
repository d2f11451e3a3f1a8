// Printing through a CUPS scheduler of the test's own: pages and copies arrive, a missing
// printer prints nowhere.
#include "cupsscheduler.h"
#include "platform/report/preview/printing.h"

#include <QPainter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

using namespace quandor::preview;
using quandor::testcups::CupsScheduler;

namespace {

PrintDocument pages(int count) {
    PrintDocument doc;
    doc.title = QStringLiteral("Testbericht");
    doc.pageCount = count;
    doc.pageLayout = [](int) {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    };
    doc.paintPage = [](QPainter& p, int i) {
        p.drawText(QPointF(100, 100), QStringLiteral("Seite %1").arg(i + 1));
    };
    return doc;
}

class Printing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        cups = new CupsScheduler;
        if (cups->error().isEmpty() && !(cups->addQueue(QStringLiteral("Standard")) &&
                                         cups->addQueue(QStringLiteral("Etiketten"))))
            FAIL() << "queues not created";
    }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
    }
    void SetUp() override {
        if (!cups->error().isEmpty()) GTEST_SKIP() << cups->error().toStdString();
    }
    static CupsScheduler* cups;
};
CupsScheduler* Printing::cups = nullptr;

} // namespace

TEST_F(Printing, PagesAndCopiesArrive) {
    struct Case {
        QString printer;
        int pages;
        int copies;
        int from, to;
        QString queue;
        int expected; // pages on the queue so far
    } cases[] = {
        {QStringLiteral("Default"), 3, 1, 0, 0, QStringLiteral("Standard"), 3},
        {QStringLiteral("Etiketten"), 3, 2, 0, 0, QStringLiteral("Etiketten"), 6},
        {QString(), 5, 1, 2, 3, QStringLiteral("Standard"), 3 + 2},
    };
    for (const Case& c : cases) {
        PrintSettings s;
        s.printer = c.printer;
        s.copies = c.copies;
        s.fromPage = c.from;
        s.toPage = c.to;
        const PrintResult r = printDocument(pages(c.pages), s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(r.warning.isEmpty());
        EXPECT_EQ(cups->pagesArrived(c.queue), c.expected) << c.queue.toStdString();
    }
}

TEST_F(Printing, MissingPrinterPrintsNowhere) {
    const int before = cups->completedJobs();
    PrintSettings s;
    s.printer = QStringLiteral("Gibtsnicht");
    const PrintResult r = printDocument(pages(2), s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Der Drucker \"Gibtsnicht\" ist nicht vorhanden."));
    EXPECT_EQ(cups->completedJobs(), before);

    // The report's own setting falls back to the default printer, with a warning.
    const PrinterChoice lenient = choosePrinter(QStringLiteral("Gibtsnicht"), false);
    EXPECT_EQ(lenient.name, QStringLiteral("Standard"));
    EXPECT_TRUE(lenient.warning.contains(QStringLiteral("Standarddrucker")));
    EXPECT_TRUE(lenient.error.isEmpty());
}
