#pragma once

// Table objects as report files store them: the table has only its corner (Left, Top), its
// columns their Width, its rows their Height, and each row holds its cells in column order,
// memos without geometry of their own.

#include "platform/report/model/component.h"

#include <QRectF>
#include <vector>

namespace quandor {

// By class name; false for nullptr.
bool isTableObject(const TfrxComponent* object);
bool isTableRow(const TfrxComponent* object);
bool isTableColumn(const TfrxComponent* object);
bool isTableCellClass(const TfrxComponent* object);

struct TableCell {
    TfrxComponent* cell;
    QRectF rect; // from the table's corner
    int row, column;
};
struct TableGrid {
    QSizeF size; // the columns' widths and the rows' heights added up
    // Every cell row by row: right of the columns before it, below the rows above it, as
    // wide as its column and as high as its row. Cells beyond the last column have no place;
    // negative lengths count as 0.
    std::vector<TableCell> cells;
};
TableGrid tableGrid(const TfrxComponent& table);

} // namespace quandor
