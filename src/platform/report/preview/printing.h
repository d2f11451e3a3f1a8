#pragma once

#include "platform/report/pages/preparedreport.h"

#include <QPageLayout>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace quandor::preview {

// What a print run needs of a document: its pages, their paper, and how to draw one with a
// painter whose unit is the report unit (pixels at 96 dpi) and whose origin is the top left
// corner of the paper.
struct PrintDocument {
    QString title;
    int pageCount = 0;
    std::function<QPageLayout(int index)> pageLayout;
    std::function<void(QPainter& painter, int index)> paintPage;
};

struct PrintSettings {
    // The report's printer setting: "Default" (or empty) is the system's default printer,
    // any other text the name of a CUPS queue.
    QString printer = QStringLiteral("Default");
    // A named printer that does not exist: true fails (callers that print without asking
    // must not print elsewhere), false takes the default printer and warns.
    bool strictPrinter = true;
    int copies = 1;
    bool collate = true;
    int fromPage = 0; // 1-based; 0 = from the first page
    int toPage = 0;   // 1-based; 0 = to the last page
    bool duplex = false;
};

struct PrintResult {
    bool ok = false;
    QString error;   // why nothing (or not everything) was printed
    QString warning; // printed, but not as asked (another printer)
};

// The printer a setting names; an empty name with an error when there is none to use.
struct PrinterChoice {
    QString name;
    QString warning;
    QString error;
};
PrinterChoice choosePrinter(const QString& setting, bool strict);

// Prints without a dialog; returns whether the job reached the print system.
PrintResult printDocument(const PrintDocument& doc, const PrintSettings& settings);

// Shows the printer dialog (printer, copies, page range, collation) preset from the
// settings, then prints; a cancelled dialog returns ok = false with an empty error.
PrintResult printDocumentWithDialog(const PrintDocument& doc, const PrintSettings& settings,
                                    QWidget* parent);

// A prepared report as a print document: its pages with their own paper.
// `read` reads a page (the report's own reading without it).
PrintDocument printDocumentOf(const pages::PreparedReport& report,
                              std::function<std::shared_ptr<const pages::Page>(int)> read = {});

// Prints a prepared report without a dialog: the call for report runs and print jobs.
inline PrintResult printReport(const pages::PreparedReport& report, const PrintSettings& settings) {
    return printDocument(printDocumentOf(report), settings);
}

} // namespace quandor::preview
