#pragma once

#include "platform/report/export/pdfexport.h"
#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

#include <QString>
#include <functional>
#include <vector>

namespace quandor::exporting {

// What the user chose for the filters that have options.
struct ExportChoices {
    PdfOptions pdf;
};

// One export filter as the preview's export menu offers it.
struct Format {
    QString id;        // "pdf", "html", ...
    QString caption;   // menu text
    QString extension; // default file extension, without the dot
    QString filter;    // file dialog filter
    std::function<void(const pages::PreparedReport&, const QString& fileName, const ExportChoices&,
                       const Progress&)>
        run;
};

// The export filters, in menu order.
const std::vector<Format>& formats();
const Format* findFormat(const QString& id);

} // namespace quandor::exporting
