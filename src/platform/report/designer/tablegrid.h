#pragma once

// What only the designer does with table objects: finding a part's table, walking between
// cells and giving a new table its grid. Reading the grid is the model's (tableobject.h).

#include "platform/report/model/component.h"

#include <QSizeF>
#include <functional>

namespace quandor::designer {

bool isTableCell(const TfrxComponent* object);
// The table a cell, row or column belongs to; nullptr for anything else.
TfrxComponent* tableOf(const TfrxComponent* object);

// The cell `rows` and `columns` away from the given one, clamped to the table.
TfrxComponent* neighbourCell(const TfrxComponent& cell, int columns, int rows);

// Gives an empty table `columns` equal columns and `rows` equal rows filling `size`, each
// cell empty and framed; every part is named by `nameFor` from its class name. Lengths are
// written with the report's decimal separator.
void addTableGrid(TfrxComponent& table, int columns, int rows, QSizeF size, QChar separator,
                  const std::function<QString(const QString& className)>& nameFor);

} // namespace quandor::designer
