#pragma once

#include "platform/report/pages/preparedreport.h"

#include <QIODevice>
#include <QString>
#include <functional>

namespace quandor::exporting {

// What the PDF writer cannot say itself: the author and an outline.
struct PdfAdditions {
    QString title, author, creator;
    // The entries below the root become the document outline; none when null or empty.
    const pages::OutlineNode* outline = nullptr;
    int pageCount = 0;
    // The height of a page's paper in points, as the writer set it (outline targets count
    // from the bottom of the page).
    std::function<double(int page)> pageHeight;
};

// Appends an incremental update to the PDF that Qt's writer put on `pdf` from offset
// `start` to its end: a new information dictionary, with an outline also an outline tree
// and a catalog that points at it, an xref section for these objects and a trailer that
// points at the previous one. Only the trailer, the xref section, the catalog and the page
// tree of Qt's output are read, each with a bounded read and checked. `pdf` is open for
// reading and writing and not sequential. Raises ExportError.
void appendPdfUpdate(QIODevice& pdf, qint64 start, const PdfAdditions& additions);

} // namespace quandor::exporting
