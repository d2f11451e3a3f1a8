#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

#include <QString>
#include <vector>

namespace quandor::exporting {

// The texts of the prepared pages as a table, for the spreadsheet and CSV exports: every
// distinct left edge is a column, every distinct top a row, pages one below the other.
struct GridCell {
    int column = 0;
    QString text; // lines joined with "\n", tags removed
    QRgb background = pages::kNoColor;
    bool bold = false;
};
struct GridRow {
    int page = 0;
    std::vector<GridCell> cells; // by column, ascending
};
struct Grid {
    std::vector<double> columnLefts; // report units
    std::vector<double> columnWidths;
    std::vector<GridRow> rows;
    std::vector<int> pageStarts; // index of each page's first row
};

Grid buildGrid(const pages::PreparedReport& report, const Progress& progress);

// A German number as the report printed it ("1.234,50", "-12", "3,5") or nothing.
std::optional<double> parseNumber(const QString& text);

} // namespace quandor::exporting
