/*
 * Keeps a selection table's rows in a report variable as CSV-formatted text. StoreSelection writes
 * the table into the variable, adding it under kSelectionCategory when absent. LoadSelection reads
 * the text back into the table.
 */
#include "app/savedselections.h"

#include "platform/data/csvformat.h"
#include "platform/data/memtable.h"
#include "platform/report/model/report.h"

namespace quandor {

// Slot 3 gives SELECT3, and SortVariableName gives SORT3.
QString SelectVariableName(int slot) {
    return QStringLiteral("SELECT") + QString::number(slot);
}

QString SortVariableName(int slot) {
    return QStringLiteral("SORT") + QString::number(slot);
}

QString LoadSelection(TfrxReport& report, const QString& variable, TkbmMemTable& table,
                      TkbmCSVStreamFormat& format) {
    // The table is always opened and emptied, so a missing variable or empty text leaves it empty
    // and returns an empty string.
    if (!table.Active()) table.Open();
    table.EmptyTable();
    TfrxVariables& variables = report.Variables();
    if (variables.IndexOf(variable) < 0) return QString();
    const QString text = variables.Value(variable);
    if (!text.isEmpty()) table.LoadFromText(text, format);
    return text;
}

void StoreSelection(TfrxReport& report, const QString& variable, TkbmMemTable& table,
                    TkbmCSVStreamFormat& format) {
    TfrxVariables& variables = report.Variables();
    if (variables.IndexOf(variable) < 0)
        variables.AddVariable(kSelectionCategory, variable, QString());
    variables.SetValue(variable, table.SaveToText(format));
}

} // namespace quandor
