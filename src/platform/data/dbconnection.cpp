/*
 * Adds lookup of result columns by name to every statement: ColumnIndex scans Columns() ignoring
 * case and returns the first match, and Value(name) raises EDatabaseError for an unknown name.
 */
#include "platform/data/dbconnection.h"

namespace quandor {

int TDbStatement::ColumnIndex(const QString& name) const {
    const auto& columns = Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

Variant TDbStatement::Value(const QString& columnName) const {
    const int i = ColumnIndex(columnName);
    if (i < 0) throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(columnName));
    return Value(i);
}

} // namespace quandor
