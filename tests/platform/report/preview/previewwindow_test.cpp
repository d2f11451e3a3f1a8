// The preview window on the offscreen platform: every button, find, outline, zoom, keys,
// save and reload, preparation page by page with cancel.
#include "damagedfile.h"
#include "platform/report/export/formats.h"
#include "platform/report/preview/previewwindow.h"
#include "platform/rtl/exception.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::preview;
using namespace quandor::testpages;

namespace {

// A window whose questions are answered by the test and whose messages are collected.
struct Fixture {
    // The window is given this report. It is declared before the window, so it is destroyed after
    // it.
    pages::PreparedReport report;
    std::unique_ptr<PreviewWindow> window;
    QStringList errors;
    // The answer to every file question the window asks. An empty string stands for a cancelled
    // dialog.
    QString nextFile;
    // Each launch appends the program and then its arguments to one flat list.
    QStringList launched;

    // Hooks replace the window's dialogs and the starting of programs. Showing the window and
    // processing events gives it a real layout before any test measures sizes.
    explicit Fixture(pages::PreparedReport r, PreviewOptions options = {}) : report(std::move(r)) {
        window = std::make_unique<PreviewWindow>(report, std::move(options));
        PreviewHooks hooks;
        hooks.fileName = [this](bool, const QString&, const QString&, const QString&) {
            return nextFile;
        };
        hooks.error = [this](const QString& m) { errors << m; };
        // Records the call and reports success without starting anything.
        hooks.launch = [this](const QString& program, const QStringList& args) {
            launched << program << args;
            return true;
        };
        window->setHooks(hooks);
        window->resize(900, 700);
        window->show();
        QApplication::processEvents();
    }
    // Finds the action by object name. A failed ASSERT_TRUE leaves only this helper, and the test
    // carries on.
    void trigger(const char* name) {
        QAction* a = window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        a->trigger();
        QApplication::processEvents();
    }
    // A 0-based index. The page box shows the same page 1-based.
    int page() const { return window->pageView()->currentPage(); }
};

// Exports the report to PDF at path and returns the text that pdftotext prints to standard output,
// split into lines.
QStringList pdfText(const pages::PreparedReport& report, const QString& path) {
    exporting::Format const* pdf = exporting::findFormat(QStringLiteral("pdf"));
    pdf->run(report, path, {}, {});
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}))
        .split(QLatin1Char('\n'));
}

} // namespace

TEST(PreviewWindow, CaptionsAreGermanAndEditIsHiddenWithoutDesigner) {
    Fixture f(sampleReport());
    const std::pair<const char*, const char*> captions[] = {
        {"print", "Drucken"},
        {"open", "Öffnen"},
        {"save", "Speichern"},
        {"export", "Exportieren"},
        {"zoomPage", "Ganze Seite"},
        {"zoomWidth", "Seitenbreite"},
        {"zoom100", "100 %"},
        {"find", "Suchen"},
        {"outline", "Gliederung"},
        {"tools", "Extras"},
        {"first", "|<"},
        {"last", ">|"},
        {"close", "Schließen"},
    };
    for (const auto& [name, caption] : captions) {
        QAction* a = f.window->action(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
        EXPECT_FALSE(a->toolTip().isEmpty()) << name;
    }
    // Edit and page setup stay hidden while the options give no callback for them.
    EXPECT_FALSE(f.window->action(QStringLiteral("edit"))->isVisible());
    EXPECT_FALSE(f.window->action(QStringLiteral("pageSetup"))->isVisible());
    EXPECT_EQ(f.window->findChild<QAction*>(QStringLiteral("export_pdf"))->text(),
              QStringLiteral("PDF-Datei..."));

    PreviewOptions options;
    options.maximized = true;
    Fixture g(sampleReport(), options);
    EXPECT_TRUE(g.window->windowState() & Qt::WindowMaximized);
}

// Edit hands the report to the caller's designer; the report prepared again afterwards is
// shown, also when a loaded file was shown before, and a failure is reported.
TEST(PreviewWindow, EditShowsTheReportPreparedAgain) {
    QTemporaryDir dir;
    pages::PreparedReport* shown = nullptr;
    int edits = 0;
    bool fail = false;
    PreviewOptions options;
    // Each call replaces the fixture's report with a list of 40 × edits rows, 40 to a page. It
    // returns an empty PageSource, so nothing is left to prepare page by page. A failure is thrown
    // before the report is touched.
    options.edit = [&]() -> PageSource {
        ++edits;
        if (fail) throw Exception(QStringLiteral("Fehler im Skript"));
        *shown = listReport(40 * edits); // each edit one page more
        return {};
    };
    Fixture f(sampleReport(), options);
    // Set only here, because the fixture holds its own moved report.
    shown = &f.report;
    QAction* edit = f.window->action(QStringLiteral("edit"));
    EXPECT_EQ(edit->text(), QStringLiteral("Bearbeiten"));
    ASSERT_TRUE(edit->isVisible());
    // The view is moved to page 1 first, so the return to page 0 after the edit can be seen.
    f.window->pageView()->showPage(1);
    f.trigger("edit");
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(&f.window->report(), &f.report);
    EXPECT_EQ(f.window->thumbnails()->count(), 1);
    EXPECT_EQ(f.window->pageBox()->suffix(), QStringLiteral(" / 1"));
    EXPECT_EQ(f.page(), 0);
    EXPECT_EQ(f.window->outlineTree()->topLevelItemCount(), 0); // the list has none

    // After a loaded file the prepared report is shown again.
    f.nextFile = dir.filePath(QStringLiteral("rechnung.qdp"));
    sampleReport().saveToFile(f.nextFile);
    f.trigger("open");
    // Opening a file switches the window to a separate report object.
    ASSERT_NE(&f.window->report(), &f.report);
    f.trigger("edit");
    EXPECT_EQ(&f.window->report(), &f.report);
    EXPECT_EQ(f.window->thumbnails()->count(), 2);

    // A report the designer left broken: its message, the window stays usable.
    fail = true;
    // The third edit throws. Its message reaches the error hook, and the two pages from the second
    // edit stay shown, so Next still reaches page 1.
    f.trigger("edit");
    ASSERT_EQ(f.errors, QStringList{QStringLiteral("Fehler im Skript")});
    f.trigger("next");
    EXPECT_EQ(f.page(), 1);
}

// Page by page: the edited report's preparation runs from the event loop.
TEST(PreviewWindow, EditPreparesPageByPage) {
    pages::PreparedReport* target = nullptr;
    const pages::PreparedReport source = listReport(40 * 3);
    int made = 0;
    PreviewOptions options;
    options.edit = [&]() -> PageSource {
        // The old pages are cleared before the new source hands out pages.
        target->clear();
        made = 0;
        // Each call adds one page and returns true while more pages remain. The window calls it
        // from the event loop until it returns false.
        return [&] {
            target->addPage(*source.page(made++));
            return made < source.pageCount();
        };
    };
    Fixture f(sampleReport(), options);
    target = &f.report;
    f.trigger("edit");
    // Waits up to five seconds for the three calls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.window->preparing(); }, 5000));
    EXPECT_EQ(f.window->thumbnails()->count(), 3);
    EXPECT_EQ(f.window->statusLabel()->text(), QStringLiteral("3 Seite(n)"));
}

// The PDF filter's outline option: off by default, a check box in the export menu.
TEST(PreviewWindow, PdfOutlineIsAnOptionOfTheExportMenu) {
    if (!haveTool(QStringLiteral("qpdf"))) GTEST_SKIP() << "qpdf missing";
    QTemporaryDir dir;
    Fixture f(sampleReport());
    QAction* option = f.window->action(QStringLiteral("pdfOutline"));
    ASSERT_TRUE(option);
    EXPECT_EQ(option->text(), QStringLiteral("Gliederung in PDF exportieren"));
    EXPECT_TRUE(option->isCheckable());
    EXPECT_FALSE(option->isChecked());
    EXPECT_TRUE(f.window->action(QStringLiteral("export"))->menu()->actions().contains(option));
    f.nextFile = dir.filePath(QStringLiteral("ohne.pdf"));
    f.trigger("export_pdf");
    // With the option off, the exported PDF has no outline entries.
    EXPECT_EQ(outlineOf(f.nextFile), QStringList());
    option->trigger();
    f.nextFile = dir.filePath(QStringLiteral("mit.pdf"));
    f.trigger("export_pdf");
    const QStringList outline = outlineOf(f.nextFile);
    // With the option on, the PDF carries the report's two outline nodes, the second on page 2.
    ASSERT_EQ(outline.size(), 2) << outline.join(u'\n').toStdString();
    EXPECT_TRUE(outline[1].startsWith(QStringLiteral("Barcodes p2 "))) << outline[1].toStdString();
    EXPECT_TRUE(f.errors.isEmpty());
}

TEST(PreviewWindow, NavigatorButtonsKeysAndPageBox) {
    // At 40 rows a page, 400 rows give 10 pages.
    Fixture f(listReport(400)); // 10 pages
    EXPECT_EQ(f.page(), 0);
    EXPECT_EQ(f.window->pageBox()->suffix(), QStringLiteral(" / 10"));
    f.trigger("next");
    EXPECT_EQ(f.page(), 1);
    EXPECT_EQ(f.window->pageBox()->value(), 2);
    f.trigger("last");
    EXPECT_EQ(f.page(), 9);
    f.trigger("prior");
    EXPECT_EQ(f.page(), 8);
    f.trigger("first");
    EXPECT_EQ(f.page(), 0);
    // Home and End jump to the ends. PageUp on page 0 stays on page 0.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2},
                                            {Qt::Key_End, 9},      {Qt::Key_PageUp, 8},
                                            {Qt::Key_Home, 0},     {Qt::Key_PageUp, 0}};
    for (const auto& [key, expected] : keys) {
        QTest::keyClick(f.window.get(), key);
        EXPECT_EQ(f.page(), expected) << key;
    }
    // The page box is 1-based: a value of 5 shows index 4.
    f.window->pageBox()->setValue(5);
    EXPECT_EQ(f.page(), 4);
    // A click on a thumbnail goes to its page.
    f.window->thumbnails()->setCurrentRow(6);
    EXPECT_EQ(f.page(), 6);
    // Pages get their picture when they come into view.
    QApplication::processEvents();
    // UserRole is set once a thumbnail's picture has been drawn.
    EXPECT_TRUE(f.window->thumbnails()->item(6)->data(Qt::UserRole).toBool());
}

TEST(PreviewWindow, ZoomButtonsBoxAndWheel) {
    Fixture f(sampleReport());
    PageView* view = f.window->pageView();
    EXPECT_DOUBLE_EQ(view->zoom(), 1.0);
    f.trigger("zoomWidth");
    const double width = view->zoom();
    // At page width, the page plus 24 units, scaled by the zoom, fills the viewport width to
    // within 2 pixels.
    EXPECT_NEAR((pages::mmToUnits(210) + 24) * width, view->viewport()->width(), 2.0);
    f.trigger("zoomPage");
    EXPECT_LT(view->zoom(), width); // the whole A4 page is higher than wide
    EXPECT_LE((pages::mmToUnits(297) + 24) * view->zoom(), view->viewport()->height() + 1.0);
    f.trigger("zoom100");
    EXPECT_DOUBLE_EQ(view->zoom(), 1.0);
    // Typed text takes effect on editingFinished and is shown back in the "150 %" form.
    f.window->zoomBox()->setEditText(QStringLiteral("150 %"));
    Q_EMIT f.window->zoomBox()->lineEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(view->zoom(), 1.5);
    EXPECT_EQ(f.window->zoomBox()->currentText(), QStringLiteral("150 %"));
    // Text that is not a number leaves the zoom at 1.5.
    f.window->zoomBox()->setEditText(QStringLiteral("abc"));
    Q_EMIT f.window->zoomBox()->lineEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(view->zoom(), 1.5);
    // One notch (120) upward with Ctrl held zooms in by a factor of 1.1: 1.5 becomes 1.65.
    QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_NEAR(view->zoom(), 1.65, 1e-9);
}

TEST(PreviewWindow, FindHitsNextPreviousAndNone) {
    Fixture f(listReport(120)); // 3 pages
    f.trigger("find");
    // Each of the three pages has one hit.
    f.window->findEdit()->setText(QStringLiteral("kundenliste seite"));
    // The first call searches and goes to hit 0. Later calls with the same text step on from
    // there.
    f.window->findNext();
    EXPECT_EQ(f.window->hitCount(), 3);
    EXPECT_EQ(f.window->currentHit(), 0);
    f.window->findNext();
    EXPECT_EQ(f.window->currentHit(), 1);
    EXPECT_EQ(f.page(), 1);
    f.window->findNext();
    // From hit 2, Next wraps round to hit 0.
    f.window->findNext(); // wraps round
    EXPECT_EQ(f.window->currentHit(), 0);
    // From hit 0, Previous wraps round to the last hit, on page 3.
    f.window->findPrevious();
    EXPECT_EQ(f.window->currentHit(), 2);
    EXPECT_EQ(f.page(), 2);
    EXPECT_EQ(f.window->statusLabel()->text(), QStringLiteral("Treffer 3 von 3"));

    f.window->findEdit()->setText(QStringLiteral("Kunde 7"));
    f.window->findNext();
    EXPECT_EQ(f.window->hitCount(), 1 + 10); // Kunde 7 and Kunde 70..79 of 0..119
    f.window->findEdit()->setText(QStringLiteral("Gibtsnicht"));
    // No hit resets the count to 0 and names the text in the status line.
    f.window->findNext();
    EXPECT_EQ(f.window->hitCount(), 0);
    EXPECT_EQ(f.window->statusLabel()->text(),
              QStringLiteral("\"Gibtsnicht\" wurde nicht gefunden."));
}

TEST(PreviewWindow, OutlineClickGoesToItsPage) {
    Fixture f(sampleReport());
    QTreeWidget* tree = f.window->outlineTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Barcodes"));
    // The click is emitted directly. The window goes to the page stored in the item.
    Q_EMIT tree->itemClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(f.page(), 1);
    Q_EMIT tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(f.page(), 0);
    f.trigger("outline"); // hides the side panel
    EXPECT_FALSE(tree->isVisible());
}

// The text of a PDF made after save and reopen must equal the text made from the report before
// saving.
TEST(PreviewWindow, SaveAndReloadGiveTheSamePdfText) {
    if (!haveTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    QTemporaryDir dir;
    Fixture f(sampleReport());
    const QStringList before = pdfText(f.report, dir.filePath(QStringLiteral("vorher.pdf")));
    f.nextFile = dir.filePath(QStringLiteral("bericht.qdp"));
    f.trigger("save");
    ASSERT_TRUE(f.errors.isEmpty()) << f.errors.join(QLatin1Char('\n')).toStdString();
    f.trigger("open");
    ASSERT_TRUE(f.errors.isEmpty()) << f.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(&f.window->report(), &f.report); // the loaded file is shown
    EXPECT_EQ(f.window->report().pageCount(), 2);
    EXPECT_EQ(f.window->thumbnails()->count(), 2);
    EXPECT_EQ(pdfText(f.window->report(), dir.filePath(QStringLiteral("nachher.pdf"))), before);

    // Bad files: a clear message, the shown report stays.
    const QString truncated = dir.filePath(QStringLiteral("kurz.qdp"));
    const QString foreign = dir.filePath(QStringLiteral("fremd.qdp"));
    QFile whole(f.nextFile);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // takeFirst empties the error list each round, so each bad file must add exactly one message
    // naming it.
    for (const auto& [path, content] : {std::pair{truncated, bytes.left(bytes.size() / 2)},
                                        std::pair{foreign, QByteArray("%PDF-1.4 kein Bericht")}}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        f.nextFile = path;
        f.trigger("open");
        ASSERT_EQ(f.errors.size(), 1);
        EXPECT_TRUE(f.errors.takeFirst().contains(QFileInfo(path).fileName()));
        // After a failed open, the previously loaded two-page report is still shown.
        EXPECT_EQ(f.window->report().pageCount(), 2);
    }
    // Saving under a regular file as folder: a message, nothing written.
    f.nextFile = truncated + QStringLiteral("/x.qdp");
    f.trigger("save");
    EXPECT_EQ(f.errors.size(), 1);
    f.nextFile = dir.filePath(QStringLiteral("export.pdf"));
    f.trigger("export_pdf");
    // After the failed save, export still works.
    EXPECT_TRUE(QFile::exists(f.nextFile));
}

TEST(PreviewWindow, KeepsItsSizeAndLastFolderInTheSettingsFile) {
    QTemporaryDir dir;
    const QString exports = dir.filePath(QStringLiteral("Ausgabe"));
    ASSERT_TRUE(QDir().mkpath(exports));
    PreviewOptions options;
    options.title = QStringLiteral("Liste");
    // Window size and last folder are kept in this file between windows.
    options.settingsFile = dir.filePath(QStringLiteral("Quandor.ini"));
    QStringList suggestions;
    auto askingWindow = [&](Fixture& f, const QString& answer) {
        PreviewHooks hooks;
        hooks.fileName = [&suggestions, answer](bool, const QString&, const QString&,
                                                const QString& suggestion) {
            suggestions << suggestion;
            return answer;
        };
        f.window->setHooks(hooks);
    };
    {
        Fixture f(sampleReport(), options);
        // The PDF goes into Ausgabe, which the settings file then keeps as the last folder.
        askingWindow(f, QDir(exports).filePath(QStringLiteral("liste.pdf")));
        f.trigger("export_pdf");
        f.window->resize(820, 610);
        f.window->close(); // closing keeps the size
    }
    ASSERT_EQ(suggestions.size(), 1);
    // Before any folder is kept, the suggestion is only the title with the format's extension.
    EXPECT_EQ(suggestions.takeFirst(), QStringLiteral("Liste.pdf")); // nothing kept yet
    {
        Fixture f(sampleReport(), options);
        f.window->hide(); // the fixture's own size must not hide the restored one
        // A fresh window built from the same options reads the size kept at close.
        PreviewWindow restored(f.report, options);
        EXPECT_EQ(restored.size(), QSize(820, 610));
        // The fixture window now asks with an empty answer, so the save is cancelled and nothing
        // is written or kept.
        askingWindow(f, QString()); // cancelled: nothing changes
        f.trigger("save");
    }
    ASSERT_EQ(suggestions.size(), 1);
    // The suggestion combines the kept folder, the title and the extension of the prepared format.
    EXPECT_EQ(suggestions.takeFirst(), QDir(exports).filePath(QStringLiteral("Liste.qdp")));

    // Without a settings file the window starts at its own size.
    const pages::PreparedReport report = sampleReport();
    PreviewWindow plain(report, PreviewOptions{});
    // Without a settings file the window starts at 1000 × 760.
    EXPECT_EQ(plain.size(), QSize(1000, 760));
}

TEST(PreviewWindow, ToolsCopyMailAndFullScreen) {
    Fixture f(sampleReport());
    QApplication::clipboard()->clear();
    f.trigger("copyPage");
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(1241, 1754)); // A4 at 150 dpi, rounded up
    // The launch hook receives the mail program, the subject taken from the report and the PDF
    // attachment, five entries in all.
    f.trigger("mailPdf");
    ASSERT_EQ(f.launched.size(), 5);
    EXPECT_EQ(f.launched.mid(0, 3),
              (QStringList{QStringLiteral("xdg-email"), QStringLiteral("--subject"),
                           QStringLiteral("Rechnung 4711")}));
    EXPECT_EQ(f.launched[3], QStringLiteral("--attach"));
    QFile pdf(f.launched[4]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // The test removes the temporary PDF that the window made for the mail.
    pdf.remove();
    f.trigger("fullScreen");
    // The action toggles: the first trigger enters full screen and the second leaves it.
    EXPECT_TRUE(f.window->windowState() & Qt::WindowFullScreen);
    f.trigger("fullScreen");
    EXPECT_FALSE(f.window->windowState() & Qt::WindowFullScreen);
}

TEST(PreviewWindow, PageSetupPreparesAgain) {
    std::optional<PageSetup> asked;
    pages::PreparedReport* shown = nullptr;
    PreviewOptions options;
    // The callback records the chosen setup, rebuilds a one-page report and applies the chosen
    // paper and orientation to that page.
    options.pageSetup = [&](const PageSetup& s) -> PageSource {
        asked = s;
        *shown = listReport(10);
        pages::Page p = *shown->page(0);
        p.paperWidth = s.paperWidth;
        p.paperHeight = s.paperHeight;
        p.orientation = s.orientation;
        shown->replacePage(0, p);
        return {};
    };
    Fixture f(sampleReport(), options);
    shown = &f.report;
    ASSERT_TRUE(f.window->action(QStringLiteral("pageSetup"))->isVisible());
    // The dialog runs modally, so the answer is queued to run inside its event loop. A failed
    // ASSERT leaves only this lambda.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PageSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->landscapeButton()->setChecked(true);
        dialog->marginBox(0)->setValue(25);
        dialog->accept();
    });
    f.trigger("pageSetup");
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->orientation, pages::Orientation::Landscape);
    // Choosing landscape swaps the A4 lengths to 297 × 210.
    EXPECT_DOUBLE_EQ(asked->paperWidth, 297);
    EXPECT_DOUBLE_EQ(asked->paperHeight, 210);
    // Margin box 0 gives the left margin.
    EXPECT_DOUBLE_EQ(asked->margins.left(), 25);
    EXPECT_EQ(f.window->thumbnails()->count(), 1);
    EXPECT_EQ(f.report.page(0)->orientation, pages::Orientation::Landscape);
}

TEST(PreviewWindow, OpensWhilePreparingAndCancelStops) {
    pages::PreparedReport* target = nullptr;
    int made = 0;
    const pages::PreparedReport source = listReport(40 * 1000); // 1000 pages
    PreviewOptions options;
    // Given as the source, this makes the window prepare pages while it is already open. Each call
    // adds one page from a 1000-page list.
    options.source = [&] {
        target->addPage(*source.page(made++));
        return made < source.pageCount();
    };
    pages::PreparedReport report;
    target = &report;
    PreviewWindow window(report, options);
    window.show();
    EXPECT_TRUE(window.preparing());
    EXPECT_TRUE(window.cancelButton()->isVisibleTo(&window));
    // Processes events until the first five pages exist.
    while (made < 5)
        QApplication::processEvents();
    EXPECT_EQ(window.pageView()->currentPage(), 0);
    EXPECT_GE(window.thumbnails()->count(), 5);
    EXPECT_TRUE(window.statusLabel()->text().startsWith(QStringLiteral("Seiten aufbereitet: ")));
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    // Whatever was made by the time Cancel is clicked must not grow during the following 20 event
    // rounds.
    const int stoppedAt = made;
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(window.preparing());
    EXPECT_EQ(made, stoppedAt);
    EXPECT_LT(made, 1000);
    // The report holds exactly the pages prepared before the stop.
    EXPECT_EQ(report.pageCount(), made);
    EXPECT_TRUE(window.statusLabel()->text().contains(QStringLiteral("abgebrochen")));
}

// The pixels of a thumbnail that are not white: the page was drawn.
int inkOf(const QListWidgetItem* item) {
    // Draws the thumbnail icon at 110 × 165 and counts the pixels darker than gray 200.
    const QImage image = item->icon().pixmap(QSize(110, 165)).toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 200;
    return ink;
}

// A page damaged inside a loaded file: one message, an empty sheet of the same paper for it,
// the other pages drawn, searched and reached as before.
TEST(PreviewWindow, PageThatCannotBeReadIsAnEmptySheet) {
    QTemporaryDir dir;
    Fixture f(sampleReport());
    f.nextFile = dir.filePath(QStringLiteral("kaputt.qdp"));
    ASSERT_TRUE(writeDamagedListFile(f.nextFile));
    f.trigger("open");
    // Grabbing paints the pages in view, which reads them, the damaged one included.
    f.window->pageView()->viewport()->grab(); // paints the pages in view
    QApplication::processEvents();
    ASSERT_EQ(f.window->report().pageCount(), 3);
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].contains(QStringLiteral("beschädigt"))) << f.errors[0].toStdString();
    EXPECT_TRUE(f.errors[0].contains(QStringLiteral("kaputt.qdp"))) << f.errors[0].toStdString();

    QListWidget* thumbs = f.window->thumbnails();
    ASSERT_EQ(thumbs->count(), 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(thumbs->item(i)->data(Qt::UserRole).toBool()) << "thumbnail " << i;
    EXPECT_GT(inkOf(thumbs->item(0)), 100);
    // The sheet for the unreadable page has no ink at all.
    EXPECT_EQ(inkOf(thumbs->item(1)), 0);
    EXPECT_GT(inkOf(thumbs->item(2)), 100);

    // Visiting the damaged page again and again must not add further messages, as checked below.
    for (int page : {1, 2, 1, 0}) {
        f.window->pageBox()->setValue(page + 1);
        f.window->pageView()->viewport()->grab();
        QApplication::processEvents();
        EXPECT_EQ(f.page(), page);
    }
    f.trigger("find");
    f.window->findEdit()->setText(QStringLiteral("kundenliste seite"));
    f.window->findNext();
    // The damaged page gives no hit.
    EXPECT_EQ(f.window->hitCount(), 2); // pages 1 and 3
    f.trigger("copyPage");
    f.window->pageBox()->setValue(2);
    f.trigger("copyPage");
    // Copying the damaged page yields an image the size of page 1 at 150 dpi, because its empty
    // sheet keeps the same paper.
    EXPECT_EQ(QApplication::clipboard()->image().size(),
              render::renderPage(*f.window->report().page(0), 150).size());
    QApplication::processEvents();
    EXPECT_EQ(f.errors.size(), 1) << f.errors.join(QLatin1Char('\n')).toStdString();

    // Saving does not pass the empty sheet off as the page: a message, no file.
    f.nextFile = dir.filePath(QStringLiteral("wieder.qdp"));
    // Saving must not write the empty sheet in place of the page, so it ends with a second message
    // and no file.
    f.trigger("save");
    ASSERT_EQ(f.errors.size(), 2);
    EXPECT_TRUE(f.errors[1].contains(QStringLiteral("beschädigt"))) << f.errors[1].toStdString();
    EXPECT_FALSE(QFile::exists(f.nextFile));
}

TEST(PreviewWindow, PrintButtonPrintsWithoutDialogWhenAsked) {
    PreviewOptions options;
    options.printDialog = false;
    // With no print dialog, this printer name is used directly.
    options.print.printer = QStringLiteral("Gibtsnicht");
    Fixture f(sampleReport(), options);
    f.trigger("print");
    // No scheduler in this test: either no printer at all, or the default with a warning.
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].contains(QStringLiteral("Drucker"))) << f.errors[0].toStdString();
}

// Kept in the build folder for a look; run under Xvfb for the real window manager.
TEST(PreviewWindow, ScreenshotForALook) {
    Fixture f(listReport(200));
    f.window->resize(1100, 800);
    f.window->findEdit()->setText(QStringLiteral("Kunde 1"));
    f.window->findNext();
    QApplication::processEvents();
    // The folder comes from a compile definition and is created if missing.
    const QString dir = QStringLiteral(QUANDOR_ARTEFACT_DIR);
    QDir().mkpath(dir);
    const QImage shot = f.window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/preview.png")));
}
