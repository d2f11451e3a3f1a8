#pragma once

// A page while the band engine fills it: the views as they print, with their place on the
// sheet and their content resolved. The page writer turns a finished one into a prepared page.

#include "platform/report/engine/barcode.h"
#include "platform/report/engine/compiledreport.h"

#include <QRectF>

namespace quandor {

struct PrintedObject {
    const CompiledView* view = nullptr;
    const CompiledBand* band = nullptr;
    ViewKind kind = ViewKind::Placeholder;
    QRectF rect;            // pixels at 96 dpi from the sheet's top left corner
    QString text;           // memo text as printed (tags kept when AllowHTMLTags)
    QStringList lines;      // the text broken into the memo's lines
    bool pageCount = false; // the text holds marks where the page count goes
    TfrxFont font;
    int fillColor = clNone;
    double lineHeight = 0;
    bool checked = false;
    QByteArray image;
    BarcodeSymbol barcode;
};

struct PrintedPage {
    const CompiledPage* design = nullptr;
    int number = 0; // Page#: counts from 1, restarts where a group resets page numbers
    std::vector<PrintedObject> objects;
    struct OutlineEntry {
        QString text;
        int level = 0;
        double top = 0;
    };
    std::vector<OutlineEntry> outline;
};

} // namespace quandor
