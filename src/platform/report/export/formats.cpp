/*
 * Lists the export filters in menu order, each with id, caption, default extension, file dialog
 * filter and a runner of one shared signature. Filters without options are adapted by plain(); the
 * others read their settings from ExportChoices or bind a fixed extra argument.
 */
#include "formats.h"

#include "csvexport.h"
#include "htmlexport.h"
#include "imageexport.h"
#include "pdfexport.h"
#include "rtfexport.h"
#include "spreadsheetexport.h"
#include "textexport.h"

namespace quandor::exporting {

namespace {

using Plain = void (*)(const pages::PreparedReport&, const QString&, const Progress&);

// A filter without options.
auto plain(Plain run) {
    // The adapter drops the ExportChoices argument and forwards report, file name and progress
    // unchanged.
    return [run](const pages::PreparedReport& r, const QString& f, const ExportChoices&,
                 const Progress& p) { run(r, f, p); };
}

} // namespace

const std::vector<Format>& formats() {
    // Built once on first call and returned by reference, so pointers from findFormat stay valid
    // for the rest of the program. PDF is the only entry that reads the user's choices; the two
    // dot-matrix entries differ only in the fixed argument 10 or 12.
    static const std::vector<Format> list = {
        {QStringLiteral("pdf"), QStringLiteral("PDF-Datei..."), QStringLiteral("pdf"),
         QStringLiteral("PDF-Dateien (*.pdf)"),
         [](const pages::PreparedReport& r, const QString& f, const ExportChoices& c,
            const Progress& p) { exportPdf(r, f, c.pdf, p); }},
        {QStringLiteral("html"), QStringLiteral("HTML-Datei..."), QStringLiteral("html"),
         QStringLiteral("HTML-Dateien (*.html *.htm)"), plain(exportHtml)},
        {QStringLiteral("xlsx"), QStringLiteral("Excel-Tabelle (XLSX)..."), QStringLiteral("xlsx"),
         QStringLiteral("Excel-Tabellen (*.xlsx)"), plain(exportXlsx)},
        {QStringLiteral("xml"), QStringLiteral("XML-Tabelle (Excel 2003)..."),
         QStringLiteral("xml"), QStringLiteral("XML-Tabellen (*.xml)"),
         plain(exportSpreadsheetXml)},
        {QStringLiteral("rtf"), QStringLiteral("RTF-Datei..."), QStringLiteral("rtf"),
         QStringLiteral("RTF-Dateien (*.rtf)"), plain(exportRtf)},
        {QStringLiteral("txt"), QStringLiteral("Textdatei..."), QStringLiteral("txt"),
         QStringLiteral("Textdateien (*.txt)"), plain(exportText)},
        {QStringLiteral("csv"), QStringLiteral("CSV-Datei..."), QStringLiteral("csv"),
         QStringLiteral("CSV-Dateien (*.csv)"), plain(exportCsv)},
        {QStringLiteral("dotmatrix10"), QStringLiteral("Nadeldrucker, 10 Zeichen/Zoll..."),
         QStringLiteral("prn"), QStringLiteral("Druckdateien (*.prn);;Alle Dateien (*)"),
         [](const pages::PreparedReport& r, const QString& f, const ExportChoices&,
            const Progress& p) { exportDotMatrix(r, f, 10, p); }},
        {QStringLiteral("dotmatrix12"), QStringLiteral("Nadeldrucker, 12 Zeichen/Zoll..."),
         QStringLiteral("prn"), QStringLiteral("Druckdateien (*.prn);;Alle Dateien (*)"),
         [](const pages::PreparedReport& r, const QString& f, const ExportChoices&,
            const Progress& p) { exportDotMatrix(r, f, 12, p); }},
        {QStringLiteral("png"), QStringLiteral("PNG-Bilder (je Seite)..."), QStringLiteral("png"),
         QStringLiteral("PNG-Bilder (*.png)"),
         [](const pages::PreparedReport& r, const QString& f, const ExportChoices&,
            const Progress& p) { exportPng(r, f, 150, p); }},
    };
    return list;
}

// Linear search with an exact, case-sensitive id match; an unknown id gives nullptr.
const Format* findFormat(const QString& id) {
    for (const Format& f : formats())
        if (f.id == id) return &f;
    return nullptr;
}

} // namespace quandor::exporting
