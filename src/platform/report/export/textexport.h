#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

#include <QStringList>

namespace quandor::exporting {

// A page laid out on a grid of character cells: each text goes to the cell of its top left
// corner (aligned inside its width), lines and frames become "-", "|" and "+", nothing
// overwrites a text. Trailing blanks are cut; empty lines and leading blanks are kept.
struct CharGrid {
    double cellWidth = 9.6; // report units per column (10 characters per inch)
    double cellHeight = 16; // report units per row (6 lines per inch)
    bool borders = true;
};
QStringList pageAsText(const pages::Page& page, const CharGrid& grid);

// Plain text in page layout: UTF-8, CR LF line ends, a form feed between pages.
void exportText(const pages::PreparedReport& report, const QString& fileName,
                const Progress& progress = {});

// Dot-matrix output: the same layout on the printer's grid (`cpi` characters per inch, 6
// lines per inch), in the printer's 8-bit code page (Latin-1, "?" for what it lacks), no
// escape sequences (model 0), a form feed after each page.
QByteArray dotMatrixBytes(const pages::PreparedReport& report, int cpi,
                          const Progress& progress = {});
void exportDotMatrix(const pages::PreparedReport& report, const QString& fileName, int cpi,
                     const Progress& progress = {});

// Sends bytes unchanged to a raw CUPS queue (lp -o raw); an error text when it failed.
QString printRaw(const QString& queue, const QByteArray& bytes, const QString& title);

} // namespace quandor::exporting
