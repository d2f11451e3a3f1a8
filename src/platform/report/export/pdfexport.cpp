/*
 * Draws every page of a prepared report through Qt's PDF writer onto a device, then appends an
 * incremental update carrying the document information and, when asked, an outline. exportPdf
 * opens a temporary file for reading and writing because writePdf later reads Qt's output back
 * from the same device. writePdf remembers where Qt's bytes begin, so the update locates them
 * wherever the device stood. Write failures are checked on the device after each page and after
 * each phase.
 */
#include "pdfexport.h"

#include "pdfupdate.h"
#include "platform/report/render/pagepainter.h"
#include "savefile.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

namespace quandor::exporting {

namespace {

// Qt's PDF writer does not report failed writes; a file device remembers them.
void checkWritten(const QIODevice& device) {
    // qobject_cast yields null for devices that are not files, such as buffers, so their write
    // errors are not detected here.
    if (const auto* file = qobject_cast<const QFileDevice*>(&device);
        file && file->error() != QFileDevice::NoError)
        throw ExportError(file->errorString());
}

} // namespace

void writePdf(const pages::PreparedReport& report, QIODevice& device, const PdfOptions& options,
              const Progress& progress) {
    const int count = report.pageCount();
    // The device may already hold bytes before the PDF; appendPdfUpdate reads only from this
    // offset to the end.
    const qint64 start = device.pos();
    {
        QPdfWriter writer(&device);
        writer.setTitle(report.info().title);
        writer.setCreator(QStringLiteral("Quandor"));
        // Pages are drawn in units of 1/96 inch; a writer resolution of 1200 gives a scale of
        // 12.5.
        const double scale = writer.resolution() / 96.0;
        render::PaintOptions paint;
        paint.paperBackground = options.background;
        QPainter painter;
        std::optional<render::PageRenderer> renderer; // once the painter is on the writer
        for (int i = 0; i < count; ++i) {
            const std::shared_ptr<const pages::Page> page = report.page(i);
            // The layout is set before begin or newPage, so each PDF page takes the paper size and
            // orientation of its own report page.
            writer.setPageLayout(render::pageLayout(*page, QPageSize::ExactMatch));
            // The painter can start only once, on the first page, and the renderer needs the
            // started painter; later pages open with newPage instead.
            if (i == 0) {
                if (!painter.begin(&writer))
                    throw ExportError(QStringLiteral("Der PDF-Schreiber kann nicht starten."));
                renderer.emplace(painter);
            } else if (!writer.newPage()) {
                throw ExportError(
                    QStringLiteral("Seite %1 kann nicht angelegt werden.").arg(i + 1));
            }
            // Saving and restoring keeps the scale from compounding from page to page.
            painter.save();
            painter.scale(scale, scale);
            renderer->paint(*page, paint);
            painter.restore();
            checkWritten(device);
            step(progress, i + 1, count);
        }
        // With no pages the renderer is never created; beginning and ending the painter still
        // yields a document.
        if (count == 0 && !painter.begin(&writer)) // an empty report is one blank page
            throw ExportError(QStringLiteral("Der PDF-Schreiber kann nicht starten."));
        painter.end();
    }
    checkWritten(device);
    PdfAdditions additions;
    additions.title = report.info().title;
    additions.author = report.info().author;
    additions.creator = QStringLiteral("Quandor");
    if (options.outline) {
        additions.outline = &report.outline();
        additions.pageCount = count;
        // Qt sets the page box in whole points of the page layout.
        additions.pageHeight = [&report](int page) {
            return double(render::pageLayout(*report.page(page), QPageSize::ExactMatch)
                              .fullRectPoints()
                              .height());
        };
    }
    appendPdfUpdate(device, start, additions);
    checkWritten(device);
}

void exportPdf(const pages::PreparedReport& report, const QString& fileName,
               const PdfOptions& options, const Progress& progress) {
    // ReadWrite is needed because appendPdfUpdate seeks back and reads Qt's output; Truncate drops
    // any earlier content of the temporary file.
    saveFileByName(fileName, [&](const QString& temp) {
        QFile file(temp);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw ExportError(file.errorString());
        writePdf(report, file, options, progress);
        // Flushing surfaces buffered write failures before the callback returns.
        if (!file.flush()) throw ExportError(file.errorString());
    });
}

} // namespace quandor::exporting
