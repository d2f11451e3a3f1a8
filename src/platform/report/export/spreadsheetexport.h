#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

namespace quandor::exporting {

// The texts as a worksheet (see Grid): numbers as numbers, background colours and bold
// kept, column widths from the report, a page break where each page began.
void exportXlsx(const pages::PreparedReport& report, const QString& fileName,
                const Progress& progress = {});

// The same as an XML spreadsheet (SpreadsheetML 2003), one file, background colours kept.
void exportSpreadsheetXml(const pages::PreparedReport& report, const QString& fileName,
                          const Progress& progress = {});

} // namespace quandor::exporting
