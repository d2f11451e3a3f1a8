/*
 * Turns a prepared report into a spreadsheet in two formats, both built from the same Grid
 * returned by buildGrid. exportXlsx hands a temporary path to libxlsxwriter through
 * saveFileByName, while exportSpreadsheetXml streams SpreadsheetML text through saveFile. Both
 * write a cell as a number when parseNumber accepts its text and as a string otherwise. Both share
 * one format or style per pair of background colour and bold. A fully transparent background
 * counts as none, so such a cell gets a format only when it is bold.
 */
#include "spreadsheetexport.h"

#include "grid.h"
#include "savefile.h"

#include <QColor>
#include <QFile>
#include <map>
#include <xlsxwriter.h>

namespace quandor::exporting {

namespace {

constexpr double kUnitsPerCharacter = 7.0; // spreadsheet column width unit at 96 dpi

// Falls back to "Bericht" when there is no title, replaces each character that sheet names do not
// allow with an underscore, and cuts the result to 31 characters; "Q1/Q2 [x]" becomes "Q1_Q2 _x_".
QString sheetName(const pages::PreparedReport& report) {
    QString name = report.info().title.isEmpty() ? QStringLiteral("Bericht") : report.info().title;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, QLatin1Char('_'));
    return name.left(31);
}

} // namespace

void exportXlsx(const pages::PreparedReport& report, const QString& fileName,
                const Progress& progress) {
    // The grid, and the progress it reports, is finished before saveFileByName is called, so the
    // layout work never runs while the target is open.
    const Grid grid = buildGrid(report, progress);
    saveFileByName(fileName, [&](const QString& temp) {
        lxw_workbook* book = workbook_new(QFile::encodeName(temp).constData());
        if (!book)
            throw ExportError(QStringLiteral("Die Arbeitsmappe kann nicht angelegt werden."));
        lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName(report).toUtf8().constData());
        // Format cache keyed by background, or 0 when unfilled, and bold, so equal-looking cells
        // share one workbook format.
        std::map<std::pair<QRgb, bool>, lxw_format*> formats;
        const auto formatFor = [&](const GridCell& cell) -> lxw_format* {
            const bool filled = qAlpha(cell.background) != 0;
            // Plain cells get no format at all, and the cache is never touched for them.
            if (!filled && !cell.bold) return nullptr;
            auto& f = formats[{filled ? cell.background : 0, cell.bold}];
            if (!f) {
                f = workbook_add_format(book);
                if (filled) {
                    // The mask drops the alpha byte and leaves 0xRRGGBB.
                    format_set_bg_color(f, cell.background & 0xFFFFFF);
                    format_set_pattern(f, LXW_PATTERN_SOLID);
                }
                if (cell.bold) format_set_bold(f);
            }
            return f;
        };
        // Converts widths from report units to character widths: 70 units gives 10.
        for (size_t c = 0; c < grid.columnWidths.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                 grid.columnWidths[c] / kUnitsPerCharacter, nullptr);
        lxw_error error = LXW_NO_ERROR;
        // The outer condition and the inner break together stop writing at the first failing cell,
        // and that error is kept for the report after closing.
        for (size_t r = 0; r < grid.rows.size() && error == LXW_NO_ERROR; ++r) {
            for (const GridCell& cell : grid.rows[r].cells) {
                lxw_format* format = formatFor(cell);
                if (const auto number = parseNumber(cell.text))
                    error = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(cell.column),
                                                   *number, format);
                else
                    error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(cell.column),
                                                   cell.text.toUtf8().constData(), format);
                if (error != LXW_NO_ERROR) break;
            }
        }
        std::vector<lxw_row_t> breaks;
        // The first page start is skipped because the first page needs no break before it. With
        // pageStarts {0, 40, 85} the array becomes {40, 85, 0}. At most 1022 breaks are taken,
        // leaving room for the terminating 0.
        for (size_t i = 1; i < grid.pageStarts.size() && breaks.size() < 1022; ++i)
            breaks.push_back(lxw_row_t(grid.pageStarts[i]));
        breaks.push_back(0);
        // A size of 1 means only the terminator, so a one-page report sets no breaks.
        if (breaks.size() > 1) worksheet_set_h_pagebreaks(sheet, breaks.data());
        // The workbook is closed even after a write error so it is released. The first write error
        // is reported in preference to a close error.
        const lxw_error closed = workbook_close(book);
        if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR)
            throw ExportError(
                QString::fromUtf8(lxw_strerror(error != LXW_NO_ERROR ? error : closed)));
    });
}

void exportSpreadsheetXml(const pages::PreparedReport& report, const QString& fileName,
                          const Progress& progress) {
    // Styles are numbered from 1 in order of first appearance: a bold cell, then a grey-filled
    // cell, then a bold cell again gives two styles, s1 and s2. emplace leaves the existing number
    // in place for a repeated key.
    const Grid grid = buildGrid(report, progress);
    // One style per background colour and weight, named by its index.
    std::map<std::pair<QRgb, bool>, int> styles;
    for (const GridRow& row : grid.rows)
        for (const GridCell& cell : row.cells)
            if (qAlpha(cell.background) != 0 || cell.bold)
                styles.emplace(std::pair{qAlpha(cell.background) ? cell.background : 0, cell.bold},
                               int(styles.size()) + 1);
    saveFile(fileName, [&](QIODevice& out) {
        QString head = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application "
            "progid=\"Excel.Sheet\"?>\n"
            "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
            "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Styles>\n");
        // Styles are emitted in key order, not number order; the IDs still match because each cell
        // looks up its key below.
        for (const auto& [key, id] : styles) {
            head += QStringLiteral("<Style ss:ID=\"s%1\">").arg(id);
            if (key.second) head += QStringLiteral("<Font ss:Bold=\"1\"/>");
            if (qAlpha(key.first))
                head += QStringLiteral("<Interior ss:Color=\"%1\" ss:Pattern=\"Solid\"/>")
                            .arg(QColor::fromRgba(key.first).name());
            head += QStringLiteral("</Style>\n");
        }
        head += QStringLiteral("</Styles>\n<Worksheet ss:Name=\"%1\">\n<Table>\n")
                    .arg(sheetName(report).toHtmlEscaped());
        // SpreadsheetML widths are in points, 72 to the inch, so report units at 96 per inch are
        // scaled by 0.75: 100 units gives "75.00".
        for (double w : grid.columnWidths)
            head += QStringLiteral("<Column ss:Width=\"%1\"/>\n")
                        .arg(QString::number(w * 0.75, 'f', 2));
        writeAll(out, head.toUtf8());
        for (const GridRow& row : grid.rows) {
            QString xml = QStringLiteral("<Row>");
            // next is the column an unindexed cell would fall into. ss:Index is 1-based and is
            // written only after a gap: cells in columns 0 and 3 give the second one ss:Index="4".
            int next = 0;
            for (const GridCell& cell : row.cells) {
                xml += QStringLiteral("<Cell");
                if (cell.column != next)
                    xml += QStringLiteral(" ss:Index=\"%1\"").arg(cell.column + 1);
                // The key is built the same way as when collecting, so an unfilled, non-bold cell
                // finds no style and gets no StyleID.
                const auto style =
                    styles.find({qAlpha(cell.background) ? cell.background : 0, cell.bold});
                if (style != styles.end())
                    xml += QStringLiteral(" ss:StyleID=\"s%1\"").arg(style->second);
                const auto number = parseNumber(cell.text);
                // Numbers use up to 15 significant digits; text is HTML-escaped for the XML
                // content.
                xml += number ? QStringLiteral("><Data ss:Type=\"Number\">%1</Data></Cell>")
                                    .arg(QString::number(*number, 'g', 15))
                              : QStringLiteral("><Data ss:Type=\"String\">%1</Data></Cell>")
                                    .arg(cell.text.toHtmlEscaped());
                next = cell.column + 1;
            }
            xml += QStringLiteral("</Row>\n");
            writeAll(out, xml.toUtf8());
        }
        writeAll(out, "</Table>\n</Worksheet>\n</Workbook>\n");
    });
}

} // namespace quandor::exporting
