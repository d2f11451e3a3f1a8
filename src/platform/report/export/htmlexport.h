#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

namespace quandor::exporting {

// One HTML file: each page a box of its paper size, each text positioned where it was
// printed (fixed width, no page background), graphics as inline SVG, pictures embedded as
// data URLs. Texts are escaped; tags of tagged texts become styled spans.
void exportHtml(const pages::PreparedReport& report, const QString& fileName,
                const Progress& progress = {});

} // namespace quandor::exporting
