#pragma once

// Turns a page the band engine filled into a prepared page: colours, fonts, frames and fills
// resolved into the plain values renderers draw.

#include "platform/report/engine/printedpage.h"
#include "platform/report/pages/preparedreport.h"

namespace quandor {

// 0x00BBGGRR of report files (negative: system colours, 536870911: none) as a QRgb.
QRgb qrgbOf(int color);
pages::Font pageFontOf(const TfrxFont& font);

// The page's objects give up their contents to the prepared page.
pages::Page preparedPageOf(PrintedPage&& page, int totalPages);
// A view as the designer draws it at `origin` (its band's corner on the sheet): texts as
// written, bar codes from their sample text, pictures from the file; nothing is evaluated.
pages::Item designItemOf(const CompiledView& view, QPointF origin);
// Adds the page's outline entries under the outline root (levels nest below the last entry
// of the level above).
void addOutline(pages::OutlineNode& root, const PrintedPage& page, int pageIndex);

} // namespace quandor
