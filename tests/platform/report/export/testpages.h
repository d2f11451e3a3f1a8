#pragma once

#include "platform/report/pages/preparedreport.h"

#include <QRectF>
#include <QString>
#include <QStringList>

namespace quandor::testpages {

// Runs a reader tool; its standard output, or nothing with a failure noted when it fails.
QByteArray runTool(const QString& program, const QStringList& args);
bool haveTool(const QString& program);

// A text primitive with the usual defaults.
pages::Text text(const QRectF& rect, const QStringList& lines,
                 const QString& family = QStringLiteral("Arial"), double points = 10);

// Bar code modules made by libzint, placed in `rect` (symbology: EAN-13 or QR).
pages::Barcode barcode(const QRectF& rect, int symbology, const QString& data);

// A small invoice-like report: two pages (A4 portrait, A5 landscape), texts in several
// scripts, alignments, a tagged text, a table with frames, lines, shapes, a picture and a
// check box; title and author set.
pages::PreparedReport sampleReport();

// A list report: a header and `rows` rows of four columns, 40 rows per A4 page.
pages::PreparedReport listReport(int rows);

// Unicode NFKC with white space collapsed: how texts are compared with what readers see.
QString normalized(const QString& text);

// The outline of a PDF as qpdf reads it (after its check): one line per entry, indented by
// level, with the page (from 1) and the top of the target in points.
QStringList outlineOf(const QString& pdf);

// A word as pdftotext -bbox reads it: its box in points, its text normalized.
struct PdfWord {
    QRectF box;
    QString text;
};
// The words of each page of a PDF.
std::vector<std::vector<PdfWord>> pdfWords(const QString& pdf);

} // namespace quandor::testpages
