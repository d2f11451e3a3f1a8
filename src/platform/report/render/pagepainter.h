#pragma once

#include "platform/report/pages/preparedpage.h"

#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace quandor::render {

// A marked place on a page (a search hit), in report units.
struct Highlight {
    QRectF rect;
    bool current = false; // the hit the user is on
};

struct PaintOptions {
    bool paperBackground = true; // white paper under the page
    std::vector<Highlight> highlights;
};

class PagePainter;

// Draws prepared pages. The painter's unit is the report unit (pixels at 96 dpi) and its
// origin the top left corner of the paper; the caller scales to its device. Texts are drawn
// line by line as the engine broke them; nothing is wrapped here. Fonts are made once for
// all pages drawn through one renderer (the painter keeps its device meanwhile).
class PageRenderer {
  public:
    explicit PageRenderer(QPainter& painter);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;
    void paint(const pages::Page& page, const PaintOptions& options = {});

  private:
    QPainter& m_painter;
    std::unique_ptr<PagePainter> m_pages;
};

// One page through a renderer of its own.
void paintPage(QPainter& painter, const pages::Page& page, const PaintOptions& options = {});

// The paper of a page in report units, and as a page layout for printers and PDF writers.
QSizeF pageSize(const pages::Page& page);
// Printers take a standard paper within a few points of the page's; a PDF gets the exact size.
QPageLayout pageLayout(const pages::Page& page,
                       QPageSize::SizeMatchPolicy match = QPageSize::FuzzyMatch);

// The page as an image at `dpi` dots per inch.
QImage renderPage(const pages::Page& page, double dpi, const PaintOptions& options = {});

// Where `length` characters from `from` on line `line` of a text are drawn: the rectangle
// of a search hit. Measured like the drawing itself (tags of tagged texts do not count).
QRectF textRange(const pages::Text& text, int line, int from, int length);

// The lines of a text as a reader sees them (tags of tagged texts removed).
QStringList visibleLines(const pages::Text& text);

} // namespace quandor::render
