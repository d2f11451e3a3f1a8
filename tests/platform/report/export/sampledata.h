#pragma once

#include "platform/report/engine/reportengine.h"
#include "platform/report/model/report.h"

#include <QStringList>

namespace quandor::testpages {

// The report files of the shared samples (the one that is no report left out).
QStringList sampleReportFiles();

// Data for a report file without its database: for each dataset name the file uses, a
// dataset with the fields its expressions, bands and views name and `rows` rows of numbers;
// names the report does not declare are answered by the host with 1.
void addGeneratedData(const TfrxReport& report, ReportEngineOptions& options, int rows = 3);

} // namespace quandor::testpages
