#pragma once

#include <QString>

namespace quandor {

class TfrxReport;
class TkbmMemTable;
class TkbmCSVStreamFormat;

// Six slots per report, kept in the report file as the variables SELECT0..5 (selection
// table) and SORT0..5 (sort table) of the category "Selektionen", as CSV texts.
inline constexpr int kSelectionSlots = 6;
inline const QString kSelectionCategory = QStringLiteral("Selektionen");
QString SelectVariableName(int slot); // slot 0..5: "SELECT0".."SELECT5"
QString SortVariableName(int slot);   // "SORT0".."SORT5"

// Empties the table, then loads the variable's text into it when the report has that variable
// (case ignored) and the text is not empty. Returns the text. A malformed text raises the
// table's error; the rows read before it stay.
QString LoadSelection(TfrxReport& report, const QString& variable, TkbmMemTable& table,
                      TkbmCSVStreamFormat& format);
// Writes the table as CSV text into the variable; a new variable goes to the end of the
// category "Selektionen" (or of the list when the report has no such category).
void StoreSelection(TfrxReport& report, const QString& variable, TkbmMemTable& table,
                    TkbmCSVStreamFormat& format);

} // namespace quandor
