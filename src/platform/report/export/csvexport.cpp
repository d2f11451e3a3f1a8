/*
 * Writes the grid of the prepared pages as semicolon-separated records, one per grid row, each
 * padded to the full column count.
 */
#include "csvexport.h"

#include "grid.h"
#include "savefile.h"

namespace quandor::exporting {

namespace {

// Fields containing a separator, quote or line break are quoted with inner quotes doubled, e.g.
// a"b becomes "a""b"; all other text passes through.
QString field(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

void exportCsv(const pages::PreparedReport& report, const QString& fileName,
               const Progress& progress) {
    const Grid grid = buildGrid(report, progress);
    saveFile(fileName, [&](QIODevice& out) {
        writeAll(out, "\xEF\xBB\xBF");
        QString line;
        for (const GridRow& row : grid.rows) {
            line.clear();
            int column = 0;
            for (const GridCell& cell : row.cells) {
                // Skipped columns become extra separators; cells in columns 0 and 2 give "x;;y".
                for (; column < cell.column; ++column)
                    line += QLatin1Char(';');
                line += field(cell.text);
            }
            // Pads up to the last column, so with four columns "x;;y" becomes "x;;y;".
            for (; column < int(grid.columnLefts.size()) - 1; ++column)
                line += QLatin1Char(';');
            line += QStringLiteral("\r\n");
            writeAll(out, line.toUtf8());
        }
    });
}

} // namespace quandor::exporting
