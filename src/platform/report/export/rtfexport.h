#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

namespace quandor::exporting {

// RTF as the page looks (WYSIWYG): one section per page with its paper size, each text in
// a frame positioned on the page, fonts and colours kept.
void exportRtf(const pages::PreparedReport& report, const QString& fileName,
               const Progress& progress = {});

} // namespace quandor::exporting
