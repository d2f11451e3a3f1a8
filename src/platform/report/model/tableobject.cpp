/*
 * Places a table object's cells from the stored column widths and row heights. tableGrid first
 * walks the table's column children to fix each column's left edge and width. It then walks the
 * row children, putting each row's cells left to right below the rows above. The class tests
 * compare class names ignoring case.
 */
#include "platform/report/model/tableobject.h"

#include <algorithm>

namespace quandor {

namespace {

bool isClass(const TfrxComponent* object, QLatin1String className) {
    return object && object->className().compare(className, Qt::CaseInsensitive) == 0;
}

} // namespace

bool isTableObject(const TfrxComponent* object) {
    return isClass(object, QLatin1String("TfrxTableObject"));
}

bool isTableRow(const TfrxComponent* object) {
    return isClass(object, QLatin1String("TfrxTableRow"));
}

bool isTableColumn(const TfrxComponent* object) {
    return isClass(object, QLatin1String("TfrxTableColumn"));
}

bool isTableCellClass(const TfrxComponent* object) {
    return isClass(object, QLatin1String("TfrxTableCell"));
}

TableGrid tableGrid(const TfrxComponent& table) {
    std::vector<QRectF> columns; // left and width of each column, height 0
    double x = 0;
    for (const TfrxComponent* c : table.children())
        if (isTableColumn(c)) {
            // Clamping keeps later columns from moving left: widths 50, -10, 30 give left edges 0,
            // 50 and 50.
            const double width = std::max(0.0, c->width());
            columns.emplace_back(x, 0, width, 0);
            x += width;
        }
    TableGrid grid;
    double y = 0;
    int row = 0;
    for (const TfrxComponent* r : table.children()) {
        if (!isTableRow(r)) continue;
        const double height = std::max(0.0, r->height());
        const std::vector<TfrxComponent*> cells = r->children();
        // A row of 5 cells in a 3-column table places cells 0 to 2 and drops 3 and 4. A row of 2
        // cells leaves the third column without a cell.
        const size_t placed = std::min(cells.size(), columns.size());
        for (size_t i = 0; i < placed; ++i)
            grid.cells.push_back(
                {cells[i], QRectF(columns[i].left(), y, columns[i].width(), height), row, int(i)});
        y += height;
        ++row;
    }
    grid.size = QSizeF(x, y);
    return grid;
}

} // namespace quandor
