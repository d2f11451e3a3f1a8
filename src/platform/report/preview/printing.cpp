/*
 * Turns a prepared report into a print document of page callbacks and sends a range of its pages
 * to a system printer, with or without the Qt print dialog. Both printing paths first resolve the
 * printer through choosePrinter. They then configure a high-resolution native QPrinter from the
 * settings and hand it to run. run clamps the page range, opens a painter and draws each page in
 * 96-dpi report units, scaled to the printer's resolution. An error from the printer choice stops
 * the job before any painting, while a warning is carried into the result.
 */
#include "printing.h"

#include "platform/report/render/pagepainter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace quandor::preview {

namespace {

// Empty, blank or any casing of "Default" means the system default printer; surrounding spaces are
// ignored.
bool isDefaultSetting(const QString& setting) {
    const QString s = setting.trimmed();
    return s.isEmpty() || s.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

// Prints the pages in range onto an open, configured printer.
PrintResult run(QPrinter& printer, const PrintDocument& doc, int from, int to) {
    PrintResult result;
    if (doc.pageCount <= 0) {
        result.error = QStringLiteral("Der Bericht hat keine Seiten.");
        return result;
    }
    // Zero or negative bounds mean first and last page. With 5 pages, from 0 and to 9 give 1..5.
    // From 4 and to 2 raise to to 4, so one page is printed.
    from = std::clamp(from <= 0 ? 1 : from, 1, doc.pageCount);
    to = std::clamp(to <= 0 ? doc.pageCount : to, from, doc.pageCount);
    printer.setFullPage(true);
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Bericht") : doc.title);
    // The first page's layout is set before painter.begin; later pages change it only just before
    // newPage.
    printer.setPageLayout(doc.pageLayout(from - 1));
    QPainter painter;
    if (!painter.begin(&printer)) {
        result.error = QStringLiteral("Der Drucker \"%1\" kann nicht angesprochen werden.")
                           .arg(printer.printerName());
        return result;
    }
    for (int i = from - 1; i < to; ++i) {
        if (i > from - 1) {
            printer.setPageLayout(doc.pageLayout(i));
            // Each further page gets its own paper before newPage. The zero-based index i equals
            // the one-based number of the last page that was printed, so the message names that
            // page.
            if (!printer.newPage()) {
                result.error = QStringLiteral("Der Druck wurde nach Seite %1 abgebrochen.").arg(i);
                painter.end();
                return result;
            }
        }
        painter.save();
        // Report units are pixels at 96 dpi, so a 1200-dpi printer gets scale 12.5. The
        // surrounding save and restore keep the scale from compounding from page to page.
        const double scale = printer.resolution() / 96.0;
        painter.scale(scale, scale);
        doc.paintPage(painter, i);
        painter.restore();
    }
    if (!painter.end()) {
        result.error = QStringLiteral("Der Druckauftrag konnte nicht übergeben werden.");
        return result;
    }
    // end can succeed while the printer still reports an error state, so both are checked.
    result.ok = printer.printerState() != QPrinter::Error;
    if (!result.ok)
        result.error = QStringLiteral("Der Druckauftrag konnte nicht übergeben werden.");
    return result;
}

void configure(QPrinter& printer, const QString& name, const PrintSettings& settings) {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    // Copy counts below one become one.
    printer.setCopyCount(std::max(1, settings.copies));
    printer.setCollateCopies(settings.collate);
    // Duplex is requested only when the named printer lists automatic duplex among its modes;
    // otherwise the printer's own setting stays.
    if (settings.duplex &&
        QPrinterInfo::printerInfo(name).supportedDuplexModes().contains(QPrinter::DuplexAuto))
        printer.setDuplex(QPrinter::DuplexAuto);
}

} // namespace

PrintDocument printDocumentOf(const pages::PreparedReport& report,
                              std::function<std::shared_ptr<const pages::Page>(int)> read) {
    // Without a reader, pages come from the report itself. The lambda captures the report by
    // reference, so the document must not outlive it.
    if (!read) read = [&report](int i) { return report.page(i); };
    PrintDocument doc;
    doc.title = report.info().title;
    doc.pageCount = report.pageCount();
    doc.pageLayout = [read](int i) { return render::pageLayout(*read(i)); };
    doc.paintPage = [read](QPainter& painter, int i) {
        render::PaintOptions options;
        // The paper is not painted white when printing.
        options.paperBackground = false;
        render::paintPage(painter, *read(i), options);
    };
    return doc;
}

PrinterChoice choosePrinter(const QString& setting, bool strict) {
    PrinterChoice choice;
    const QString fallback = QPrinterInfo::defaultPrinterName();
    if (!isDefaultSetting(setting)) {
        if (!QPrinterInfo::printerInfo(setting.trimmed()).isNull()) {
            choice.name = setting.trimmed();
            return choice;
        }
        if (strict) {
            choice.error =
                QStringLiteral("Der Drucker \"%1\" ist nicht vorhanden.").arg(setting.trimmed());
            return choice;
        }
        choice.warning = QStringLiteral("Der Drucker \"%1\" ist nicht vorhanden; es wird der "
                                        "Standarddrucker verwendet.")
                             .arg(setting.trimmed());
    }
    // With no default printer, any warning about the named printer is cleared so that only the
    // error remains.
    if (fallback.isEmpty()) {
        choice.warning.clear();
        choice.error = QStringLiteral("Es ist kein Drucker eingerichtet.");
        return choice;
    }
    choice.name = fallback;
    return choice;
}

PrintResult printDocument(const PrintDocument& doc, const PrintSettings& settings) {
    const PrinterChoice choice = choosePrinter(settings.printer, settings.strictPrinter);
    // A printer error returns ok = false with that error, and nothing is painted.
    if (!choice.error.isEmpty()) return {false, choice.error, {}};
    QPrinter printer(QPrinter::HighResolution);
    configure(printer, choice.name, settings);
    PrintResult result = run(printer, doc, settings.fromPage, settings.toPage);
    result.warning = choice.warning;
    return result;
}

PrintResult printDocumentWithDialog(const PrintDocument& doc, const PrintSettings& settings,
                                    QWidget* parent) {
    // Always non-strict: a missing named printer falls back to the default, which the user can
    // change in the dialog.
    const PrinterChoice choice = choosePrinter(settings.printer, false);
    if (!choice.error.isEmpty()) return {false, choice.error, {}};
    QPrinter printer(QPrinter::HighResolution);
    configure(printer, choice.name, settings);
    // Presetting the first page's layout makes the dialog show that page's paper.
    if (doc.pageCount > 0) printer.setPageLayout(doc.pageLayout(0));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    // At least 1 keeps the dialog's range valid for an empty document; run then reports that there
    // are no pages.
    dialog.setMinMax(1, std::max(1, doc.pageCount));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    // Cancelling returns a default result: ok false and an empty error.
    if (dialog.exec() != QDialog::Accepted) return {};
    int from = 0, to = 0;
    // All pages and selection leave 0 and 0, which run reads as the whole document. Current page
    // prints settings.fromPage when that is set, and otherwise the whole document.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage && settings.fromPage > 0) {
        from = to = settings.fromPage;
    }
    PrintResult result = run(printer, doc, from, to);
    result.warning = choice.warning;
    return result;
}

} // namespace quandor::preview
