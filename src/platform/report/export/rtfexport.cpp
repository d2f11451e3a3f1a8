/*
 * Writes a prepared report as RTF in two passes over its pages. The first pass gathers each
 * distinct font family and text colour into lists, and their positions become the font and colour
 * numbers. The second pass streams one section per page through saveFile, with the page size and
 * orientation, and places every text item in an absolutely positioned frame. Non-text items such
 * as lines are not written, and the header is complete before the first page is written.
 */
#include "rtfexport.h"

#include "platform/report/render/pagepainter.h"
#include "savefile.h"

#include <QStringList>
#include <cmath>

namespace quandor::exporting {

namespace {

int twips(double units) {
    return int(std::lround(units * 15.0));
} // 1440 per inch, 96 units per inch

QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            out += '\\' + QByteArray(1, char(u));
        else if (u == '\t')
            out += "\\tab ";
        else if (u < 128)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'3f"; // fallback "?" for old readers
    }
    return out;
}

} // namespace

void exportRtf(const pages::PreparedReport& report, const QString& fileName,
               const Progress& progress) {
    // Font and colour tables are collected first: texts refer to them by number.
    QStringList fonts;
    QList<QRgb> colors;
    const int count = report.pageCount();
    for (int p = 0; p < count; ++p)
        for (const pages::Item& item : report.page(p)->items)
            if (const auto* t = std::get_if<pages::Text>(&item)) {
                // A family or colour is kept once, at its first appearance, so the number a text
                // refers to is its position in these lists.
                if (!fonts.contains(t->font.family)) fonts << t->font.family;
                if (!colors.contains(t->color)) colors << t->color;
            }
    saveFile(fileName, [&](QIODevice& out) {
        QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < fonts.size(); ++i)
            head += "{\\f" + QByteArray::number(i) + "\\fnil " + escaped(fonts[i]) + ";}";
        // \colortbl starts with an empty entry, so the first collected colour is number 1, which
        // is why texts below use indexOf plus one.
        head += "}\n{\\colortbl;";
        for (QRgb c : colors)
            head += "\\red" + QByteArray::number(qRed(c)) + "\\green" +
                    QByteArray::number(qGreen(c)) + "\\blue" + QByteArray::number(qBlue(c)) + ';';
        head += "}\n";
        // The info group is written only when there is a title, and the author then goes in even
        // if it is empty.
        if (!report.info().title.isEmpty())
            head += "{\\info{\\title " + escaped(report.info().title) + "}{\\author " +
                    escaped(report.info().author) + "}}\n";
        writeAll(out, head);
        for (int p = 0; p < count; ++p) {
            const auto page = report.page(p);
            const QSizeF size = render::pageSize(*page);
            // \sect ends the previous page's section, so it is left out before the first page.
            // Each section sets its own paper size in twips with zero margins, so frame positions
            // are measured from the paper edge.
            QByteArray rtf = p > 0 ? "\\sect" : "";
            rtf += "\\sectd\\pgwsxn" + QByteArray::number(twips(size.width())) + "\\pghsxn" +
                   QByteArray::number(twips(size.height())) +
                   "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0";
            if (page->orientation == pages::Orientation::Landscape) rtf += "\\lndscpsxn";
            rtf += '\n';
            for (const pages::Item& item : page->items) {
                const auto* t = std::get_if<pages::Text>(&item);
                if (!t) continue;
                static const char* aligns[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
                // Frames are anchored to the page with \pvpg and \phpg. The negative \absh makes
                // the height exact rather than a minimum. \fs gets the font size doubled and
                // rounded, so 10.5 gives 21.
                rtf += "{\\pard\\pvpg\\phpg\\posx" + QByteArray::number(twips(t->rect.left())) +
                       "\\posy" + QByteArray::number(twips(t->rect.top())) + "\\absw" +
                       QByteArray::number(twips(t->rect.width())) + "\\absh-" +
                       QByteArray::number(twips(t->rect.height())) + aligns[int(t->hAlign)] +
                       "\\f" + QByteArray::number(fonts.indexOf(t->font.family)) + "\\fs" +
                       QByteArray::number(int(std::lround(t->font.size * 2))) + "\\cf" +
                       QByteArray::number(colors.indexOf(t->color) + 1);
                if (t->font.bold) rtf += "\\b";
                if (t->font.italic) rtf += "\\i";
                if (t->font.underline) rtf += "\\ul";
                rtf += ' ';
                // Each visible line is joined with \line, so the text breaks where it broke on the
                // page instead of rewrapping.
                const QStringList lines = render::visibleLines(*t);
                for (int i = 0; i < lines.size(); ++i)
                    rtf += (i > 0 ? "\\line " : "") + escaped(lines[i]);
                rtf += "\\par}\n";
            }
            writeAll(out, rtf);
            // Progress advances once per finished page, with the pages done and the total.
            step(progress, p + 1, count);
        }
        writeAll(out, "}\n");
    });
}

} // namespace quandor::exporting
