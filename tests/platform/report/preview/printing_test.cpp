// Printing through a CUPS scheduler of the test's own: pages and copies arrive, duplex
// reaches the job where the printer offers it, the printer dialog's choices are applied, a
// missing printer prints nowhere.
#include "cupsscheduler.h"
#include "damagedfile.h"
#include "platform/report/preview/previewwindow.h"
#include "platform/report/preview/printing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quandor::preview;
using quandor::testcups::CupsScheduler;

namespace {

// Builds a document of count A4 pages with zero margins. Each page draws "Seite N" with a 1-based
// number, so index 1 reads "Seite 2"; the text checks later in this file look for these labels.
PrintDocument pages(int count, QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    PrintDocument doc;
    doc.title = QStringLiteral("Testbericht");
    doc.pageCount = count;
    // The page index is ignored, so every page gets the same size and orientation.
    doc.pageLayout = [orientation](int) {
        return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF());
    };
    doc.paintPage = [](QPainter& p, int i) {
        p.drawText(QPointF(100, 100), QStringLiteral("Seite %1").arg(i + 1));
    };
    return doc;
}

class Printing : public ::testing::Test {
  protected:
    // One scheduler serves the whole suite, so page and job counts add up across tests; the tests
    // compare against a "before" value instead of zero. Queues are only added if the scheduler
    // started without an error. Only "Duplex" is created with the extra true argument, and the
    // duplex test expects two-sided jobs only there.
    static void SetUpTestSuite() {
        cups = new CupsScheduler;
        if (cups->error().isEmpty() && !(cups->addQueue(QStringLiteral("Standard")) &&
                                         cups->addQueue(QStringLiteral("Etiketten")) &&
                                         cups->addQueue(QStringLiteral("Duplex"), true)))
            FAIL() << "queues not created";
    }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
    }

  public:
    // Public so that lastArrivedText, a free function, can reach the protected static scheduler.
    static QStringList arrived(const QString& queue) { return cups->arrivedFiles(queue); }

  protected:
    void SetUp() override {
        // A scheduler that failed to start skips each test with its message instead of failing it.
        if (!cups->error().isEmpty()) GTEST_SKIP() << cups->error().toStdString();
    }
    static CupsScheduler* cups;
};
CupsScheduler* Printing::cups = nullptr;

// The text of the last file that arrived on a queue.
QString lastArrivedText(const QString& queue) {
    const QStringList files = Printing::arrived(queue);
    if (files.isEmpty()) return {};
    QProcess p;
    // With "-" as output, pdftotext writes the PDF's text to stdout. The wait is bounded at 30 s,
    // and a file that does not convert yields whatever was read, possibly empty.
    p.start(QStringLiteral("pdftotext"), {files.last(), QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Plays the user at the printer dialog once it shows: `choose` sets what the user would and
// says whether to print (accept) or cancel.
void answerPrintDialog(const std::function<bool(QPrintDialog&)>& choose) {
    // Must be armed before the blocking print call, because the timer fires inside the dialog's
    // own event loop. It polls every 20 ms for at most 250 tries, about 5 s.
    auto* timer = new QTimer;
    int tries = 0;
    // tries is captured by value into a mutable lambda, so the one connected copy keeps counting
    // across timeouts.
    QObject::connect(timer, &QTimer::timeout, [timer, tries, choose]() mutable {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // Short-circuit: tries only grows while no dialog is found. The 250th miss falls through
        // to the failure branch.
        if (!dialog && ++tries < 250) return;
        timer->stop();
        // deleteLater, since the timer cannot be deleted inside its own timeout handler.
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no printer dialog";
            // Closes whatever modal widget is up, so a missing dialog does not leave the test
            // blocked.
            if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        if (choose(*dialog))
            dialog->accept();
        else
            dialog->reject();
    });
    timer->start(20);
}

// Looks the widget up by object name. A miss is recorded with that name, but null is still
// returned so the caller can back out.
template <class W> W* child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

} // namespace

// The cases run in order on shared queues, so expected is cumulative per queue. "Default" puts 3
// pages on Standard. Etiketten gets 3 pages × 2 copies = 6. An empty name also lands on Standard,
// where pages 2..3 of 5 add 2, giving 3 + 2 = 5. From and to of 0 print every page.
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
    // An unchanged completed-job count shows no job reached any queue.
    const int before = cups->completedJobs();
    PrintSettings s;
    s.printer = QStringLiteral("Gibtsnicht");
    const PrintResult r = printDocument(pages(2), s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Der Drucker \"Gibtsnicht\" ist nicht vorhanden."));
    EXPECT_EQ(cups->completedJobs(), before);

    // The report's own setting falls back to the default printer, with a warning.
    const PrinterChoice lenient = choosePrinter(QStringLiteral("Gibtsnicht"), false);
    // With false as the second argument, an unknown name falls back to Standard, the scheduler's
    // default as the first test shows, with a warning and no error.
    EXPECT_EQ(lenient.name, QStringLiteral("Standard"));
    EXPECT_TRUE(lenient.warning.contains(QStringLiteral("Standarddrucker")));
    EXPECT_TRUE(lenient.error.isEmpty());
}

// The print button of a preview showing a file damaged inside its second page: the other
// pages print, the damaged one comes out empty, and the message is given once.
TEST_F(Printing, PreviewPrintsAroundAPageThatCannotBeRead) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kaputt.qdp"));
    ASSERT_TRUE(quandor::testpages::writeDamagedListFile(file));
    quandor::pages::PreparedReport empty;
    PreviewOptions options;
    // With the dialog off, the print action sends straight to Etiketten without a modal dialog to
    // answer.
    options.printDialog = false;
    options.print.printer = QStringLiteral("Etiketten");
    PreviewWindow window(empty, options);
    QStringList errors;
    PreviewHooks hooks;
    // Stands in for the file chooser, always returning the damaged file. Reported errors are
    // collected so they can be counted.
    hooks.fileName = [&](bool, const QString&, const QString&, const QString&) { return file; };
    hooks.error = [&](const QString& m) { errors << m; };
    window.setHooks(hooks);
    window.findChild<QAction*>(QStringLiteral("open"))->trigger();
    ASSERT_EQ(window.report().pageCount(), 3);
    const int before = cups->pagesArrived(QStringLiteral("Etiketten"));
    window.findChild<QAction*>(QStringLiteral("print"))->trigger();
    // Lets events posted by the print action run before the counts are read.
    QApplication::processEvents();
    // All three pages arrive, including the damaged one as an empty page.
    EXPECT_EQ(cups->pagesArrived(QStringLiteral("Etiketten")), before + 3);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("beschädigt"))) << errors[0].toStdString();
    const QString text = lastArrivedText(QStringLiteral("Etiketten"));
    EXPECT_TRUE(text.contains(QStringLiteral("Kundenliste Seite 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Kundenliste Seite 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kundenliste Seite 3"))) << text.toStdString();
}

// Portrait maps to long-edge and landscape to short-edge binding. Duplex off, or a printer without
// duplex, gives one-sided.
TEST_F(Printing, DuplexReachesTheJobWhereOffered) {
    struct Case {
        QString printer;
        bool duplex;
        QPageLayout::Orientation orientation;
        QString sides; // as the job carries it
    } cases[] = {
        {QStringLiteral("Duplex"), true, QPageLayout::Portrait,
         QStringLiteral("sides=two-sided-long-edge")},
        {QStringLiteral("Duplex"), true, QPageLayout::Landscape,
         QStringLiteral("sides=two-sided-short-edge")},
        {QStringLiteral("Duplex"), false, QPageLayout::Portrait, QStringLiteral("sides=one-sided")},
        // A printer without duplex prints one-sided, as asked or not.
        {QStringLiteral("Etiketten"), true, QPageLayout::Portrait,
         QStringLiteral("sides=one-sided")},
    };
    for (const Case& c : cases) {
        PrintSettings s;
        s.printer = c.printer;
        s.duplex = c.duplex;
        // Taken per printer, because several cases print to the same queue.
        const int before = cups->pagesArrived(c.printer);
        const PrintResult r = printDocument(pages(4, c.orientation), s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(cups->pagesArrived(c.printer), before + 4);
        const QStringList options = cups->jobOptions(c.printer);
        ASSERT_FALSE(options.isEmpty());
        // The newest job's options are split on spaces, so only a whole key=value token matches.
        EXPECT_TRUE(options.last().split(u' ').contains(c.sides))
            << c.printer.toStdString() << " " << c.duplex << ": " << options.last().toStdString();
    }
}

TEST_F(Printing, DialogChoicesReachTheJob) {
    const int before = cups->pagesArrived(QStringLiteral("Duplex"));
    // Armed before printDocumentWithDialog at the call below, which blocks until the dialog
    // closes.
    answerPrintDialog([](QPrintDialog& dialog) {
        auto* printers = child<QComboBox>(dialog, "printers");
        auto* copies = child<QSpinBox>(dialog, "copies");
        auto* range = child<QRadioButton>(dialog, "printRange");
        auto* from = child<QSpinBox>(dialog, "from");
        auto* to = child<QSpinBox>(dialog, "to");
        // Returning false rejects the dialog, so a missing widget ends the test with recorded
        // failures instead of hanging it.
        if (!printers || !copies || !range || !from || !to) return false;
        // findText returns -1 for an unknown printer, which clears the selection; the check below
        // catches that.
        printers->setCurrentIndex(printers->findText(QStringLiteral("Duplex")));
        EXPECT_EQ(printers->currentText(), QStringLiteral("Duplex"));
        copies->setValue(2);
        // The range button has to be checked for from and to to take effect.
        range->setChecked(true);
        from->setValue(2);
        to->setValue(3);
        // Offered once the chosen printer can print on both sides.
        auto* longEdge = child<QRadioButton>(dialog, "duplexLong");
        if (!longEdge) return false;
        EXPECT_TRUE(longEdge->isEnabled());
        longEdge->setChecked(true);
        return true;
    });
    PrintSettings preset; // the report's setting: the default printer, one copy, all pages
    const PrintResult r = printDocumentWithDialog(pages(5), preset, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Pages 2 and 3, twice, two-sided.
    EXPECT_EQ(cups->pagesArrived(QStringLiteral("Duplex")), before + 4);
    const QStringList options = cups->jobOptions(QStringLiteral("Duplex"));
    ASSERT_FALSE(options.isEmpty());
    EXPECT_TRUE(options.last().split(u' ').contains(QStringLiteral("sides=two-sided-long-edge")))
        << options.last().toStdString();
    const QString text = lastArrivedText(QStringLiteral("Duplex"));
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 2")) &&
                text.contains(QStringLiteral("Seite 3")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Seite 1")) ||
                 text.contains(QStringLiteral("Seite 4")));

    // Cancelled: nothing printed, no error.
    const int jobs = cups->completedJobs();
    // Rejecting the dialog must give ok false with an empty error, which tells a cancel apart from
    // a failure.
    answerPrintDialog([](QPrintDialog&) { return false; });
    const PrintResult cancelled = printDocumentWithDialog(pages(2), preset, nullptr);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.error.isEmpty()) << cancelled.error.toStdString();
    EXPECT_EQ(cups->completedJobs(), jobs);
}
