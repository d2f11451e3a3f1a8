/*
 * Renders each page of a prepared report to a PNG image at the given resolution and saves it
 * through saveFile, collecting the names written and reporting progress after each page. A report
 * with no pages writes nothing and returns an empty list.
 */
#include "imageexport.h"

#include "platform/report/render/pagepainter.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace quandor::exporting {

QStringList exportPng(const pages::PreparedReport& report, const QString& fileName, double dpi,
                      const Progress& progress) {
    const int count = report.pageCount();
    const QFileInfo info(fileName);
    QStringList written;
    try {
        for (int i = 0; i < count; ++i) {
            // Naming example: "out.png" with three pages gives "out_1.png", "out_2.png" and
            // "out_3.png" in the same directory; completeBaseName keeps everything before the last
            // dot.
            const QString name = count == 1
                                     ? fileName
                                     : info.path() + QLatin1Char('/') + info.completeBaseName() +
                                           QStringLiteral("_%1.png").arg(i + 1);
            const QImage image = render::renderPage(*report.page(i), dpi);
            saveFile(name, [&](QIODevice& out) {
                QImageWriter writer(&out, "png");
                // Throwing inside the save callback lets saveFile see the failure, and the catch
                // below then sees it too.
                if (!writer.write(image)) throw ExportError(writer.errorString());
            });
            written << name;
            step(progress, i + 1, count);
        }
    } catch (...) {
        // All pages or none: the pages written before an error or a cancel go again.
        for (const QString& file : written)
            QFile::remove(file);
        // The rethrow passes the original ExportError or EAbort on to the caller unchanged.
        throw;
    }
    return written;
}

} // namespace quandor::exporting
