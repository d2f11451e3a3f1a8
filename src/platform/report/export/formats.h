#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

#include <QString>
#include <functional>
#include <vector>

namespace quandor::exporting {

// One export filter as the preview's export menu offers it.
struct Format {
    QString id;        // "pdf", "html", ...
    QString caption;   // menu text
    QString extension; // default file extension, without the dot
    QString filter;    // file dialog filter
    std::function<void(const pages::PreparedReport&, const QString& fileName, const Progress&)> run;
};

// The export filters, in menu order.
const std::vector<Format>& formats();
const Format* findFormat(const QString& id);

} // namespace quandor::exporting
