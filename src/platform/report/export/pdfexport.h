#pragma once

#include "platform/report/export/progress.h"
#include "platform/report/pages/preparedreport.h"

#include <QIODevice>
#include <QString>

namespace quandor::exporting {

struct PdfOptions {
    bool background = false; // white paper under each page
    bool outline = false;    // the prepared outline as the document outline
};

// The prepared report as a PDF: one PDF page per page with its paper size and orientation,
// texts as text in embedded font subsets (searchable, copyable), title and author from the
// document information. Written through a temporary file; raises ExportError or EAbort.
void exportPdf(const pages::PreparedReport& report, const QString& fileName,
               const PdfOptions& options = {}, const Progress& progress = {});

// The same onto a device open for reading and writing that is not sequential (a file, a
// buffer): the document information and the outline are added after Qt's writer is done.
void writePdf(const pages::PreparedReport& report, QIODevice& device,
              const PdfOptions& options = {}, const Progress& progress = {});

} // namespace quandor::exporting
