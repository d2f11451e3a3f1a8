/*
 * Finds the table that owns a cell, row or column, steps between cells and gives a new table its
 * parts. Columns and rows sit directly under the table and cells under a row, so tableOf climbs
 * one or two parents, and the other functions build on it.
 */
#include "platform/report/designer/tablegrid.h"

#include "platform/report/model/tableobject.h"

#include <algorithm>

namespace quandor::designer {

bool isTableCell(const TfrxComponent* object) {
    // A cell-class object outside a row under a table does not count as a table cell.
    return isTableCellClass(object) && tableOf(object);
}

TfrxComponent* tableOf(const TfrxComponent* object) {
    if (!object) return nullptr;
    TfrxComponent* p = object->parent();
    // A cell climbs from its row to the table; a row or column stops at its own parent; anything
    // else has no table.
    if (isTableRow(p) && !isTableRow(object) && !isTableColumn(object))
        p = p->parent(); // a cell
    else if (!isTableRow(object) && !isTableColumn(object))
        return nullptr;
    return isTableObject(p) ? p : nullptr;
}

TfrxComponent* neighbourCell(const TfrxComponent& cell, int columns, int rows) {
    const TfrxComponent* table = tableOf(&cell);
    if (!table) return nullptr;
    const std::vector<TableCell> cells = tableGrid(*table).cells;
    auto at = std::find_if(cells.begin(), cells.end(),
                           [&](const TableCell& c) { return c.cell == &cell; });
    if (at == cells.end()) return nullptr;
    // The row is clamped between 0 and the last listed cell's row.
    const int row = std::clamp(at->row + rows, 0, cells.back().row);
    // the row's cells, then the wanted column of them or its last
    const TableCell* found = nullptr;
    // Each cell of the target row replaces the previous pick while its column is at most the
    // wanted one. So the row's first cell is kept when the wanted column is negative, and the last
    // one when it is past the end. For example, with columns 0, 1 and 2 and a wanted column of 5,
    // the result is column 2.
    for (const TableCell& c : cells)
        if (c.row == row && (!found || c.column <= at->column + columns)) found = &c;
    return found ? found->cell : nullptr;
}

void addTableGrid(TfrxComponent& table, int columns, int rows, QSizeF size, QChar separator,
                  const std::function<QString(const QString& className)>& nameFor) {
    const TfrxClassRegistry& registry = TfrxClassRegistry::instance();
    // Creates the part through the registry, names it by its class and returns the child now owned
    // by `parent`.
    auto part = [&](TfrxComponent& parent, const QString& className) {
        auto object = registry.create(className);
        object->setName(nameFor(className));
        return parent.insertChild(std::move(object));
    };
    // attributes in the order the files write them
    const QString width = frxFormatFloat(size.width() / columns, separator);
    for (int c = 0; c < columns; ++c) {
        TfrxComponent* column = part(table, QStringLiteral("TfrxTableColumn"));
        column->setProp(QStringLiteral("Width"), width);
        column->setProp(QStringLiteral("MinWidth"), QStringLiteral("0"));
        column->setProp(QStringLiteral("MaxWidth"), width);
    }
    const QString height = frxFormatFloat(size.height() / rows, separator);
    for (int r = 0; r < rows; ++r) {
        TfrxComponent* row = part(table, QStringLiteral("TfrxTableRow"));
        row->setProp(QStringLiteral("MinHeight"), QStringLiteral("0"));
        row->setProp(QStringLiteral("MaxHeight"), QStringLiteral("0"));
        row->setProp(QStringLiteral("Height"), height);
        for (int c = 0; c < columns; ++c) {
            TfrxComponent* cell = part(*row, QStringLiteral("TfrxTableCell"));
            cell->setProp(QStringLiteral("Restrictions"), QStringLiteral("8"));
            cell->setProp(QStringLiteral("Frame.Typ"), QStringLiteral("15"));
            cell->setProp(QStringLiteral("Text"), QString());
        }
    }
}

} // namespace quandor::designer
