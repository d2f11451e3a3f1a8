#include "formats.h"

#include "imageexport.h"
#include "pdfexport.h"

namespace quandor::exporting {

const std::vector<Format>& formats() {
    static const std::vector<Format> list = {
        {QStringLiteral("pdf"), QStringLiteral("PDF-Datei..."), QStringLiteral("pdf"),
         QStringLiteral("PDF-Dateien (*.pdf)"),
         [](const pages::PreparedReport& r, const QString& f, const Progress& p) {
             exportPdf(r, f, {}, p);
         }},
        {QStringLiteral("png"), QStringLiteral("PNG-Bilder (je Seite)..."), QStringLiteral("png"),
         QStringLiteral("PNG-Bilder (*.png)"),
         [](const pages::PreparedReport& r, const QString& f, const Progress& p) {
             exportPng(r, f, 150, p);
         }},
    };
    return list;
}

const Format* findFormat(const QString& id) {
    for (const Format& f : formats())
        if (f.id == id) return &f;
    return nullptr;
}

} // namespace quandor::exporting
