#include "pdfexport.h"

#include "pdfinfo.h"
#include "platform/report/render/pagepainter.h"
#include "savefile.h"

#include <QPainter>
#include <QPdfWriter>

namespace quandor::exporting {

void writePdf(const pages::PreparedReport& report, QIODevice& device, const PdfOptions& options,
              const Progress& progress) {
    const int count = report.pageCount();
    TailRecorder out(device);
    {
        QPdfWriter writer(&out);
        writer.setTitle(report.info().title);
        writer.setCreator(QStringLiteral("Quandor"));
        const double scale = writer.resolution() / 96.0;
        render::PaintOptions paint;
        paint.paperBackground = options.background;
        QPainter painter;
        for (int i = 0; i < count; ++i) {
            const std::shared_ptr<const pages::Page> page = report.page(i);
            writer.setPageLayout(render::pageLayout(*page));
            if (i == 0) {
                if (!painter.begin(&writer))
                    throw ExportError(QStringLiteral("Der PDF-Schreiber kann nicht starten."));
            } else if (!writer.newPage()) {
                throw ExportError(
                    QStringLiteral("Seite %1 kann nicht angelegt werden.").arg(i + 1));
            }
            painter.save();
            painter.scale(scale, scale);
            render::paintPage(painter, *page, paint);
            painter.restore();
            if (out.failed()) throw ExportError(out.errorString());
            step(progress, i + 1, count);
        }
        if (count == 0 && !painter.begin(&writer)) // an empty report is one blank page
            throw ExportError(QStringLiteral("Der PDF-Schreiber kann nicht starten."));
        painter.end();
    }
    if (out.failed()) throw ExportError(out.errorString());
    const QByteArray info = pdfInfoUpdate(out.tail(), out.written(), report.info().title,
                                          report.info().author, QStringLiteral("Quandor"));
    writeAll(out, info);
    if (out.failed()) throw ExportError(out.errorString());
}

void exportPdf(const pages::PreparedReport& report, const QString& fileName,
               const PdfOptions& options, const Progress& progress) {
    saveFile(fileName, [&](QIODevice& device) { writePdf(report, device, options, progress); });
}

} // namespace quandor::exporting
