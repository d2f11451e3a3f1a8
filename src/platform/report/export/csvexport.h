#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

namespace quandor::exporting {

// The texts as rows and columns (see Grid), separated by ";" as German spreadsheets read
// them, UTF-8 with byte order mark, CR LF line ends, fields quoted where needed.
void exportCsv(const pages::PreparedReport& report, const QString& fileName,
               const Progress& progress = {});

} // namespace quandor::exporting
