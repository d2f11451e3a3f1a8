#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

#include <QString>
#include <QStringList>

namespace quandor::exporting {

// One PNG per page at `dpi`. A one-page report goes to `fileName` itself; more pages go to
// "<name>_<page>.png" beside it (page numbers from 1). Returns the files written.
QStringList exportPng(const pages::PreparedReport& report, const QString& fileName,
                      double dpi = 150, const Progress& progress = {});

} // namespace quandor::exporting
