/*
 * Lays report pages out on a grid of character cells and turns the result into plain text,
 * dot-matrix printer bytes or a raw print job. pageAsText places every text item first and marks
 * its cells. Lines and text frames are drawn afterwards and go round those cells, and the page's
 * lines are then trimmed. writePages runs pageAsText page by page and reports progress. exportText
 * and dotMatrixBytes differ in grid, encoding and where the form feed goes, and printRaw pipes
 * finished bytes to the lp command.
 */
#include "textexport.h"

#include "platform/report/render/pagepainter.h"
#include "savefile.h"

#include <QProcess>
#include <cmath>

namespace quandor::exporting {

namespace {

// Character canvas for one page: m_lines holds one blank-filled string per row and m_taken flags
// cells holding text. Rule characters never replace a flagged cell, and text writes ignore what
// was there before.
class CharPage {
  public:
    CharPage(const pages::Page& page, const CharGrid& grid) : m_grid(grid) {
        const QSizeF size = render::pageSize(page);
        // Rows and columns are rounded up so the whole page fits: a width of 100 units at 9.6 per
        // column gives 11 columns.
        m_columns = int(std::ceil(size.width() / grid.cellWidth));
        m_lines = std::vector<QString>(size_t(std::ceil(size.height() / grid.cellHeight)),
                                       QString(m_columns, QLatin1Char(' ')));
        // One flag per cell in row-major order, matching index().
        m_taken.assign(m_lines.size() * size_t(m_columns), false);
    }
    // Rounds to the nearest cell: x = 14.4 at 9.6 per column gives 1.5, which lround makes column
    // 2.
    int col(double x) const { return int(std::lround(x / m_grid.cellWidth)); }
    int row(double y) const { return int(std::lround(y / m_grid.cellHeight)); }

    // A character of a line or frame; crossings become "+", text cells stay.
    void rule(int r, int c, QChar ch) {
        if (!inside(r, c) || m_taken[index(r, c)]) return;
        QChar& at = m_lines[size_t(r)][c];
        // An equal character stays as it is, while '-' meeting '|' or '+' becomes '+'.
        at = (at != QLatin1Char(' ') && at != ch) ? QLatin1Char('+') : ch;
    }
    void hline(int r, int c0, int c1) {
        for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
            rule(r, c, QLatin1Char('-'));
    }
    void vline(int c, int r0, int r1) {
        for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
            rule(r, c, QLatin1Char('|'));
    }
    // Text is clipped one character at a time, so a line partly off the page keeps its visible
    // part.
    void text(int r, int c, const QString& s) {
        for (int i = 0; i < s.size(); ++i)
            if (inside(r, c + i)) {
                m_lines[size_t(r)][c + i] = s[i];
                m_taken[index(r, c + i)] = true;
            }
    }
    // Drops trailing blanks of every row and then trailing empty rows; blank rows between content
    // stay.
    QStringList lines() const {
        QStringList out;
        for (const QString& l : m_lines) {
            qsizetype end = l.size();
            while (end > 0 && l[end - 1] == QLatin1Char(' '))
                --end;
            out << l.left(end);
        }
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

  private:
    bool inside(int r, int c) const {
        return r >= 0 && r < int(m_lines.size()) && c >= 0 && c < m_columns;
    }
    size_t index(int r, int c) const { return size_t(r) * size_t(m_columns) + size_t(c); }

    CharGrid m_grid;
    int m_columns = 0;
    std::vector<QString> m_lines;
    std::vector<bool> m_taken;
};

// Places the frame outside the text's cells. A rect from 0 to 96 at 9.6 per column gives left 0
// and right 9 for the text, so the vertical rules fall at columns -1, which is clipped, and 10.
// Top is the row above the text and bottom the first row below it.
void frame(CharPage& page, const QRectF& r, const pages::Frame& f) {
    const int left = page.col(r.left()), right = page.col(r.right()) - 1;
    const int top = page.row(r.top()) - 1, bottom = page.row(r.bottom());
    if (f.sides & pages::Frame::Top) page.hline(top, left, right);
    if (f.sides & pages::Frame::Bottom) page.hline(bottom, left, right);
    if (f.sides & pages::Frame::Left) page.vline(left - 1, top, bottom);
    if (f.sides & pages::Frame::Right) page.vline(right + 1, top, bottom);
}

} // namespace

QStringList pageAsText(const pages::Page& page, const CharGrid& grid) {
    CharPage out(page, grid);
    // Texts first, so that rules drawn afterwards keep off them.
    for (const pages::Item& item : page.items) {
        const auto* t = std::get_if<pages::Text>(&item);
        if (!t) continue;
        const QStringList lines = render::visibleLines(*t);
        // A text narrower than half a cell still gets one column, so alignment arithmetic never
        // works with zero width.
        const int c0 = out.col(t->rect.left()), width = std::max(1, out.col(t->rect.right()) - c0);
        int r = out.row(t->rect.top());
        // Spare rows go below for top, above for bottom and are halved for centre: a box of 5 rows
        // with 2 lines leaves 3 free, so bottom starts 3 rows down and centre 1.
        if (t->vAlign != pages::VAlign::Top) {
            const int rows = std::max(1, out.row(t->rect.bottom()) - r);
            const int free = std::max(0, rows - int(lines.size()));
            r += t->vAlign == pages::VAlign::Bottom ? free : free / 2;
        }
        for (const QString& line : lines) {
            const int len = int(line.size());
            int c = c0;
            if (t->hAlign == pages::HAlign::Right)
                c = c0 + width - len;
            else if (t->hAlign == pages::HAlign::Center)
                c = c0 + (width - len) / 2;
            // A line wider than its box keeps its alignment position: right or centre alignment
            // lets it overhang to the left by at most the excess, and left alignment starts it at
            // c0.
            out.text(r++, std::max(c, c0 - std::max(0, len - width)), line);
        }
    }
    // Without borders, only text appears on the page.
    if (!grid.borders) return out.lines();
    for (const pages::Item& item : page.items) {
        if (const auto* l = std::get_if<pages::Line>(&item)) {
            // A line counts as horizontal when its height is under half a cell, else as vertical
            // when its width is under half a cell; diagonal lines are not drawn.
            if (std::abs(l->line.dy()) < grid.cellHeight / 2)
                out.hline(out.row(l->line.y1()), out.col(l->line.x1()), out.col(l->line.x2()));
            else if (std::abs(l->line.dx()) < grid.cellWidth / 2)
                out.vline(out.col(l->line.x1()), out.row(l->line.y1()), out.row(l->line.y2()));
        } else if (const auto* t = std::get_if<pages::Text>(&item)) {
            frame(out, t->rect, t->frame);
        }
    }
    return out.lines();
}

namespace {

// The report as lines of text, pages separated by a form feed; `cellWidth` sets the grid.
template <typename Sink>
void writePages(const pages::PreparedReport& report, const CharGrid& grid, const Progress& progress,
                Sink sink) {
    const int count = report.pageCount();
    for (int p = 0; p < count; ++p) {
        sink(pageAsText(*report.page(p), grid), p);
        step(progress, p + 1, count);
    }
}

} // namespace

void exportText(const pages::PreparedReport& report, const QString& fileName,
                const Progress& progress) {
    saveFile(fileName, [&](QIODevice& out) {
        writePages(report, CharGrid{}, progress, [&](const QStringList& lines, int page) {
            // The form feed goes before every page but the first, so the file does not end with
            // one.
            QByteArray bytes = page > 0 ? QByteArray("\f") : QByteArray();
            for (const QString& l : lines)
                bytes += l.toUtf8() + "\r\n";
            writeAll(out, bytes);
        });
    });
}

QByteArray dotMatrixBytes(const pages::PreparedReport& report, int cpi, const Progress& progress) {
    CharGrid grid;
    // cpi values below 1 are treated as 1. At 12 cpi a column is 8 units, and 16 units per row is
    // 6 lines per inch at 96 units per inch.
    grid.cellWidth = 96.0 / std::max(cpi, 1);
    grid.cellHeight = 16;
    QByteArray bytes;
    writePages(report, grid, progress, [&](const QStringList& lines, int) {
        for (const QString& l : lines) {
            for (const QChar c : l)
                bytes += c.unicode() < 256 ? char(c.unicode()) : '?';
            bytes += "\r\n";
        }
        // Unlike exportText, a form feed follows every page including the last, so the printer
        // ejects each sheet.
        bytes += '\f';
    });
    return bytes;
}

void exportDotMatrix(const pages::PreparedReport& report, const QString& fileName, int cpi,
                     const Progress& progress) {
    // All bytes are built before saveFile is called, so the target is opened only once layout and
    // progress are complete.
    const QByteArray bytes = dotMatrixBytes(report, cpi, progress);
    saveFile(fileName, [&](QIODevice& out) { writeAll(out, bytes); });
}

QString printRaw(const QString& queue, const QByteArray& bytes, const QString& title) {
    QProcess lp;
    // -d selects the queue, -o raw passes the bytes unchanged and -t sets the job title, which
    // falls back to "Bericht".
    lp.start(QStringLiteral("lp"),
             {QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw"),
              QStringLiteral("-t"), title.isEmpty() ? QStringLiteral("Bericht") : title});
    if (!lp.waitForStarted(10000))
        return QStringLiteral("Der Druckbefehl lp kann nicht gestartet werden.");
    lp.write(bytes);
    // Closing stdin tells lp the job data is complete; without it lp would wait for more input
    // until the timeout.
    lp.closeWriteChannel();
    // A crash, a non-zero exit or no finish within 60 seconds all count as failure, reported with
    // lp's error output.
    if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        return QStringLiteral("Der Drucker \"%1\" hat den Auftrag nicht angenommen: %2")
            .arg(queue, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed());
    // An empty string means the job was accepted.
    return {};
}

} // namespace quandor::exporting
