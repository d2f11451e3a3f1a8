/*
 * Lays the text items of all prepared pages out as a table in two passes. The first pass collects
 * every text with its page, top, left and width and gathers the distinct left edges; the second
 * sorts by page and top, opens a row whenever the page changes or the top moves more than kSnap,
 * and places each text in the column its left edge snaps to. Progress reaches half after
 * collecting and the whole at the end.
 */
#include "grid.h"

#include "platform/report/render/pagepainter.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace quandor::exporting {

namespace {

constexpr double kSnap = 2.0; // report units within which edges count as the same

// Index of the value within kSnap of `x`, adding it when there is none.
int snapIndex(std::vector<double>& values, double x) {
    // values stays sorted; lower_bound on x - kSnap finds the smallest value that could be in
    // range, e.g. with {10, 50}, x 51 finds 50 and returns 1, while x 60 finds nothing and is
    // inserted at index 2.
    auto it = std::lower_bound(values.begin(), values.end(), x - kSnap);
    if (it != values.end() && std::abs(*it - x) <= kSnap) return int(it - values.begin());
    return int(values.insert(it, x) - values.begin());
}

} // namespace

Grid buildGrid(const pages::PreparedReport& report, const Progress& progress) {
    struct Placed {
        int page;
        double top, left, width;
        GridCell cell;
    };
    std::vector<Placed> placed;
    std::vector<double> lefts;
    const int count = report.pageCount();
    for (int p = 0; p < count; ++p) {
        const auto page = report.page(p);
        for (const pages::Item& item : page->items) {
            const auto* t = std::get_if<pages::Text>(&item);
            if (!t) continue;
            GridCell cell;
            cell.text = render::visibleLines(*t).join(QLatin1Char('\n'));
            cell.background = t->fill.color;
            cell.bold = t->font.bold;
            placed.push_back({p, t->rect.top(), t->rect.left(), t->rect.width(), std::move(cell)});
            // Only the edge is recorded here; the column index is fixed in the second pass against
            // the complete list.
            snapIndex(lefts, t->rect.left());
        }
        step(progress, p + 1, count * 2);
    }
    Grid grid;
    // Every left already has a value within kSnap in this list, so snapIndex below always finds
    // one and never inserts, and columnWidths keeps the same length.
    grid.columnLefts = lefts;
    grid.columnWidths.assign(lefts.size(), 0);
    // Tops within kSnap compare equal, and the stable sort keeps them in collection order.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.page != b.page ? a.page < b.page : a.top < b.top - kSnap;
    });
    // A top far from any real one, together with rowPage -1, forces a new row for the first item.
    double rowTop = -1e9;
    int rowPage = -1;
    for (Placed& p : placed) {
        // Distance is measured from the row's first top, not from the previous item.
        if (p.page != rowPage || std::abs(p.top - rowTop) > kSnap) {
            if (p.page != rowPage) grid.pageStarts.push_back(int(grid.rows.size()));
            grid.rows.push_back({p.page, {}});
            rowTop = p.top;
            rowPage = p.page;
        }
        p.cell.column = snapIndex(grid.columnLefts, p.left);
        grid.columnWidths[size_t(p.cell.column)] =
            std::max(grid.columnWidths[size_t(p.cell.column)], p.width);
        auto& cells = grid.rows.back().cells;
        // cells stays ordered by column; a second text snapping to an occupied column is appended
        // after a space.
        const auto at = std::lower_bound(cells.begin(), cells.end(), p.cell.column,
                                         [](const GridCell& c, int col) { return c.column < col; });
        if (at != cells.end() && at->column == p.cell.column)
            at->text += QLatin1Char(' ') + p.cell.text; // two texts in one cell
        else
            cells.insert(at, std::move(p.cell));
    }
    step(progress, count * 2, count * 2);
    return grid;
}

// Accepts an optional minus, then 0, a number with dot thousands groups or plain digits, then
// optional comma decimals; e.g. "1.234,50" becomes "1234.50" and 1234.5, while "1.23" and "007"
// fail.
std::optional<double> parseNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^-?(0|[1-9]\d{0,2}(\.\d{3})*|[1-9]\d*)(,\d+)?$)"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    QString plain = t;
    plain.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace quandor::exporting
