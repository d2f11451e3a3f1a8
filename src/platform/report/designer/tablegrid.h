#pragma once

// Table objects as report files store them: the table holds its columns (Width) and rows
// (Height), each row its cells in column order; the table itself has only its corner, the
// cells no geometry at all.

#include "platform/report/model/component.h"

#include <QRectF>
#include <functional>
#include <vector>

namespace quandor::designer {

bool isTableObject(const TfrxComponent* object);
bool isTableCell(const TfrxComponent* object);
// The table a cell, row or column belongs to; nullptr for anything else.
TfrxComponent* tableOf(const TfrxComponent* object);

// The table's size: its columns' widths and its rows' heights added up.
QSizeF tableSize(const TfrxComponent& table);
// Every cell row by row, each with its rectangle relative to the table's corner.
struct TableCell {
    TfrxComponent* cell;
    QRectF rect;
    int row, column;
};
std::vector<TableCell> tableCells(const TfrxComponent& table);
// The cell `rows` and `columns` away from the given one, clamped to the table.
TfrxComponent* neighbourCell(const TfrxComponent& cell, int columns, int rows);

// Gives an empty table `columns` equal columns and `rows` equal rows filling `size`, each
// cell empty and framed; every part is named by `nameFor` from its class name. Lengths are
// written with the report's decimal separator.
void addTableGrid(TfrxComponent& table, int columns, int rows, QSizeF size, QChar separator,
                  const std::function<QString(const QString& className)>& nameFor);

} // namespace quandor::designer
