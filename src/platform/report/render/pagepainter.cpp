/*
 * Draws the primitives of prepared pages onto a QPainter whose unit is the 96-dpi report unit.
 * PageRenderer owns a PagePainter that visits each page item by type and draws fills, texts,
 * lines, shapes, pictures, barcodes, check boxes and placeholders, mostly with a frame on top.
 * Search highlights are drawn over all items. PagePainter remembers the last font it set on the
 * painter, and startPage clears that record because the painter state is restored after each page.
 * The file also turns pages into paper sizes and page layouts, renders a page to an image, and
 * locates a character range of a text on a 96-dpi measuring image.
 */
#include "pagepainter.h"

#include "textlayout.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVarLengthArray>
#include <cmath>

namespace quandor::render {

using namespace quandor::pages;

namespace {

// Only a fully transparent colour counts as invisible; any nonzero alpha is drawn.
bool visible(QRgb color) {
    return qAlpha(color) != 0;
}

QPen qtPen(const Pen& pen) {
    // Negative widths become 0, which Qt draws as a cosmetic line one device pixel wide.
    QPen p(QColor::fromRgba(pen.color), std::max(pen.width, 0.0));
    // Flat caps end strokes exactly at their end points, so they do not extend past them.
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    switch (pen.style) {
    case PenStyle::Dash:
        p.setStyle(Qt::DashLine);
        break;
    case PenStyle::Dot:
        p.setStyle(Qt::DotLine);
        break;
    case PenStyle::DashDot:
        p.setStyle(Qt::DashDotLine);
        break;
    case PenStyle::DashDotDot:
        p.setStyle(Qt::DashDotDotLine);
        break;
    // Double is stroked solid here; drawLine draws its two strokes.
    case PenStyle::Solid:
    case PenStyle::Double:
        break;
    }
    return p;
}

// A line, drawn twice beside itself for the double style.
void drawLine(QPainter& painter, const QLineF& line, const Pen& pen) {
    if (!visible(pen.color) || line.isNull()) return;
    if (pen.style != PenStyle::Double) {
        painter.setPen(qtPen(pen));
        painter.drawLine(line);
        return;
    }
    Pen thin = pen;
    // Each of the two strokes is a third of the pen width, at least 0.3; a width of 3 gives two
    // strokes of 1 unit.
    thin.width = std::max(pen.width / 3, 0.3);
    painter.setPen(qtPen(thin));
    const QLineF normal = line.normalVector().unitVector();
    // The strokes sit one full pen width either side of the line, along its unit normal; a
    // horizontal line of width 3 gets strokes 3 units above and below it.
    const QPointF offset = (normal.p2() - normal.p1()) * pen.width;
    painter.drawLine(line.translated(-offset));
    painter.drawLine(line.translated(offset));
}

// A linear gradient from `a` to `b`; centred: the end colour in the middle, back to start.
QBrush linear(QPointF a, QPointF b, const QColor& start, const QColor& end, bool centred) {
    QLinearGradient g(a, b);
    g.setColorAt(0, start);
    // Centred gradients run start at 0, end at 0.5 and start again at 1.
    g.setColorAt(centred ? 0.5 : 1, end);
    if (centred) g.setColorAt(1, start);
    return g;
}

QBrush brush(const Fill& fill, const QRectF& r) {
    const QColor start = QColor::fromRgba(fill.color);
    const QColor end = QColor::fromRgba(fill.endColor);
    switch (fill.gradient) {
    case GradientStyle::None:
        return visible(fill.color) ? QBrush(start) : QBrush();
    case GradientStyle::Horizontal:
        return linear(r.topLeft(), r.topRight(), start, end, false);
    case GradientStyle::Vertical:
        return linear(r.topLeft(), r.bottomLeft(), start, end, false);
    case GradientStyle::HorizCenter:
        return linear(r.topLeft(), r.topRight(), start, end, true);
    case GradientStyle::VertCenter:
        return linear(r.topLeft(), r.bottomLeft(), start, end, true);
    case GradientStyle::Elliptic:
    case GradientStyle::Rectangle: {
        // Elliptic and Rectangle both become a radial gradient from the end colour at the centre
        // to the start colour at half the diagonal, so the corners reach the start colour. A 60 x
        // 80 rectangle gets radius 50.
        QRadialGradient g(r.center(), std::hypot(r.width(), r.height()) / 2);
        g.setColorAt(0, end);
        g.setColorAt(1, start);
        return g;
    }
    }
    // Reached only for a gradient value outside the listed ones; it yields an empty brush.
    return {};
}

void fillRect(QPainter& painter, const QRectF& r, const Fill& fill) {
    // Painting is skipped only when no colour would show; a gradient with a transparent start but
    // a visible end is still drawn.
    if (!visible(fill.color) && !(fill.gradient != GradientStyle::None && visible(fill.endColor)))
        return;
    painter.fillRect(r, brush(fill, r));
}

void drawFrame(QPainter& painter, const QRectF& r, const Frame& frame) {
    // The shadow is two strips, one along the right edge and one along the bottom edge, each
    // shifted down or right by its width.
    if (frame.shadowWidth > 0 && visible(frame.shadowColor)) {
        const double s = frame.shadowWidth;
        const QColor c = QColor::fromRgba(frame.shadowColor);
        painter.fillRect(QRectF(r.right(), r.top() + s, s, r.height()), c);
        painter.fillRect(QRectF(r.left() + s, r.bottom(), r.width() - s, s), c);
    }
    // Each side is drawn only if its bit is set in sides.
    if (frame.sides & Frame::Top) drawLine(painter, {r.topLeft(), r.topRight()}, frame.pen);
    if (frame.sides & Frame::Bottom)
        drawLine(painter, {r.bottomLeft(), r.bottomRight()}, frame.pen);
    if (frame.sides & Frame::Left) drawLine(painter, {r.topLeft(), r.bottomLeft()}, frame.pen);
    if (frame.sides & Frame::Right) drawLine(painter, {r.topRight(), r.bottomRight()}, frame.pen);
}

} // namespace

// Draws the primitives of pages; one per renderer.
class PagePainter {
  public:
    // The font cache is built for the painter's current device, so its fonts are sized for that
    // device's resolution.
    explicit PagePainter(QPainter& painter) : m_painter(painter), m_fonts(painter.device()) {}

    void draw(const Text& t) {
        // The fill is drawn first, then the text, then the frame last, so the text never covers
        // the frame.
        fillRect(m_painter, t.rect, t.fill);
        // drawPlain handles most texts. Only tagged, rotated or justified texts are laid out in
        // runs here.
        if (!t.lines.isEmpty() && !drawPlain(t)) {
            const QSizeF area = textArea(t);
            const std::vector<LaidLine> lines = layoutText(t, area, m_fonts);
            const bool rotated = t.rotation % 360 != 0;
            // Half a unit of tolerance keeps rounding from clipping text that fits. The check
            // covers the first line's top, the last line's bottom, and the first and last run of
            // every line.
            const bool overflows =
                !lines.empty() &&
                (lines.front().top < -0.5 ||
                 lines.back().top + lines.back().height > area.height() + 0.5 ||
                 std::any_of(lines.begin(), lines.end(), [&](const LaidLine& l) {
                     return !l.runs.empty() &&
                            (l.runs.front().x < -0.5 ||
                             l.runs.back().x + l.runs.back().width > area.width() + 0.5);
                 }));
            // Painter state is saved only when a rotation or clip is added.
            if (rotated || overflows) {
                m_painter.save();
                // IntersectClip keeps any clip the caller already set.
                if (overflows) m_painter.setClipRect(t.rect, Qt::IntersectClip);
            }
            const QRectF inner = t.rect.marginsRemoved(t.padding);
            QPointF origin = inner.topLeft();
            if (rotated) {
                m_painter.translate(inner.center());
                m_painter.rotate(-t.rotation);
                // Rotation is about the inner rectangle's centre, and the laid area is centred on
                // it; an area of 100 x 20 starts at (-50, -10).
                origin = QPointF(-area.width() / 2, -area.height() / 2);
            }
            for (const LaidLine& line : lines) {
                for (const LaidRun& run : line.runs) {
                    if (run.text.isEmpty()) continue;
                    // Justified runs carry extra word spacing in a copy of the font. m_font is
                    // cleared because the painter no longer holds a cached entry.
                    if (run.wordSpacing != 0) {
                        QFont spaced = run.font->font;
                        spaced.setWordSpacing(run.wordSpacing);
                        m_painter.setFont(spaced);
                        m_font = nullptr;
                    } else {
                        useFont(*run.font);
                    }
                    useTextColor(run.color);
                    m_painter.drawText(origin + QPointF(run.x, line.baseline + run.baselineShift),
                                       run.text);
                }
            }
            // The restore brings back the font from before the save, so the remembered font is
            // cleared.
            if (rotated || overflows) {
                m_painter.restore();
                m_font = nullptr;
            }
        }
        drawFrame(m_painter, t.rect, t.frame);
    }

    void draw(const Line& l) { drawLine(m_painter, l.line, l.pen); }

    void draw(const Shape& s) {
        const QRectF r = s.rect;
        QPainterPath path;
        switch (s.kind) {
        case ShapeKind::Rectangle:
            path.addRect(r);
            break;
        case ShapeKind::RoundRectangle:
            // curve is passed to Qt as the absolute x and y corner radius in report units.
            path.addRoundedRect(r, s.curve, s.curve);
            break;
        case ShapeKind::Ellipse:
            path.addEllipse(r);
            break;
        case ShapeKind::Triangle:
            // The triangle points up: its apex is at the top centre and its base along the bottom.
            path.addPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(),
                                       r.bottomLeft(), QPointF(r.center().x(), r.top())}));
            break;
        case ShapeKind::Diamond:
            path.addPolygon(
                QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                           QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y()),
                           QPointF(r.center().x(), r.top())}));
            break;
        case ShapeKind::Diagonal1:
            // Diagonals are only a line, with no fill or outline path.
            drawLine(m_painter, {r.bottomLeft(), r.topRight()}, s.pen);
            return;
        case ShapeKind::Diagonal2:
            drawLine(m_painter, {r.topLeft(), r.bottomRight()}, s.pen);
            return;
        }
        // The fill goes first, then the outline over it with no brush.
        m_painter.fillPath(path, brush(s.fill, r));
        if (visible(s.pen.color)) {
            m_painter.setPen(qtPen(s.pen));
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawPath(path);
        }
    }

    void draw(const Picture& p) {
        fillRect(m_painter, p.rect, p.fill);
        // Image bytes are decoded on every draw; data that does not decode draws only the fill and
        // frame.
        QImage image = QImage::fromData(p.image);
        if (!image.isNull()) {
            // Image sizes count at 96 dpi when the file does not say otherwise.
            QSizeF size(image.width(), image.height());
            // A resolution stored in the file converts pixels to report units. 600 pixels at 300
            // dpi (about 11811 dots per metre) become 192 units.
            if (image.dotsPerMeterX() > 0)
                size.setWidth(image.width() * 96.0 / (image.dotsPerMeterX() * 0.0254));
            if (image.dotsPerMeterY() > 0)
                size.setHeight(image.height() * 96.0 / (image.dotsPerMeterY() * 0.0254));
            // Stretching without aspect fills the rectangle; with aspect it fits inside and keeps
            // the proportions.
            if (p.stretch)
                size =
                    p.keepAspect ? size.scaled(p.rect.size(), Qt::KeepAspectRatio) : p.rect.size();
            QPointF at = p.rect.topLeft();
            // Pictures are centred when asked, and always when stretched with aspect kept, so the
            // empty bands are even.
            if (p.center || (p.stretch && p.keepAspect))
                at = p.rect.center() - QPointF(size.width() / 2, size.height() / 2);
            m_painter.save();
            // The clip keeps unstretched images that are larger than the rectangle inside it.
            m_painter.setClipRect(p.rect, Qt::IntersectClip);
            m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
            m_painter.drawImage(QRectF(at, size), image);
            m_painter.restore();
        }
        drawFrame(m_painter, p.rect, p.frame);
    }

    void draw(const Barcode& b) {
        fillRect(m_painter, b.rect, b.fill);
        const QColor c = QColor::fromRgba(b.color);
        for (const QRectF& m : b.modules)
            m_painter.fillRect(m, c);
        if (!b.text.isEmpty() && !b.textRect.isEmpty()) {
            // The barcode font size is in points and becomes report units; 9 pt gives 12 units.
            const auto& f = m_fonts.get(b.font.family, b.font.size * 96.0 / 72.0, b.font.bold,
                                        b.font.italic, b.font.underline, b.font.strikeout);
            useFont(f);
            m_painter.setPen(c);
            const double w = f.metrics.horizontalAdvance(b.text);
            // Centred in its strip, but never below the object (a strip lower than the font).
            const double y =
                std::min(b.textRect.center().y() + (f.metrics.ascent() - f.metrics.descent()) / 2,
                         b.rect.bottom() - f.metrics.descent());
            m_painter.drawText(QPointF(b.textRect.center().x() - w / 2, y), b.text);
        }
        drawFrame(m_painter, b.rect, b.frame);
    }

    void draw(const CheckBox& c) {
        fillRect(m_painter, c.rect, c.fill);
        // The mark is inset by 20% of the box on each side. A 20 x 20 box gives a 12 x 12 mark
        // area and a pen width of 2.
        const QRectF r = c.rect.adjusted(c.rect.width() * 0.2, c.rect.height() * 0.2,
                                         -c.rect.width() * 0.2, -c.rect.height() * 0.2);
        QPen pen(QColor::fromRgba(c.color), std::max(1.0, std::min(r.width(), r.height()) / 6));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        switch (c.mark) {
        case CheckMark::None:
            break;
        case CheckMark::Check:
            m_painter.drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()),
                                              QPointF(r.left() + r.width() * 0.4, r.bottom()),
                                              QPointF(r.right(), r.top())}));
            break;
        case CheckMark::Cross:
            m_painter.drawLine(r.topLeft(), r.bottomRight());
            m_painter.drawLine(r.bottomLeft(), r.topRight());
            break;
        case CheckMark::LineCross:
            // LineCross reaches the full box corners, unlike Cross, which uses the inset area.
            m_painter.drawLine(c.rect.topLeft(), c.rect.bottomRight());
            m_painter.drawLine(c.rect.bottomLeft(), c.rect.topRight());
            break;
        case CheckMark::Plus:
            m_painter.drawLine(QPointF(r.center().x(), r.top()),
                               QPointF(r.center().x(), r.bottom()));
            m_painter.drawLine(QPointF(r.left(), r.center().y()),
                               QPointF(r.right(), r.center().y()));
            break;
        case CheckMark::Minus:
            m_painter.drawLine(QPointF(r.left(), r.center().y()),
                               QPointF(r.right(), r.center().y()));
            break;
        }
        drawFrame(m_painter, c.rect, c.frame);
    }

    void draw(const Placeholder& p) {
        // A light grey box with a dashed outline shows the source object, when set, above the
        // class name.
        m_painter.fillRect(p.rect, QColor(245, 245, 245));
        QPen pen(QColor(128, 128, 128), 1, Qt::DashLine);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(p.rect);
        // The placeholder font is fixed at 11 units, whatever the page's texts use.
        useFont(m_fonts.get(QStringLiteral("Arial"), 11, false, false, false, false));
        m_painter.drawText(p.rect, Qt::AlignCenter | Qt::TextWordWrap,
                           p.source.object.isEmpty()
                               ? p.className
                               : p.source.object + QStringLiteral("\n") + p.className);
    }

    // The painter's state is saved and restored around each page.
    void startPage() { m_font = nullptr; }

  private:
    // A text in its own style, not rotated or justified (nearly every text of a long report):
    // each line drawn at its point as the layout would place it, without the layout's run
    // lists. False for the others.
    bool drawPlain(const Text& t) {
        // Tagged, rotated and block-aligned texts need the run layout; false sends them back to
        // draw's layout path.
        if (t.htmlTags || t.rotation % 360 != 0 || t.hAlign == HAlign::Block) return false;
        const FontCache::Entry& font = textFont(t, m_fonts);
        const QRectF inner = t.rect.marginsRemoved(t.padding);
        const qsizetype count = t.lines.size();
        const double lineHeight = font.metrics.height();
        // Lines are spaced by the font height plus lineSpacing. With height 14 and spacing 2, the
        // third line sits 32 units below the first.
        const double step = lineHeight + t.lineSpacing;
        const double top = firstLineTop(t, inner.height(), size_t(count), lineHeight);
        // When lines are not measured, width is taken as 0. Each line then gets the shift for the
        // full inner width, and only its left edge is checked.
        const bool measure = measuresLines(t);
        // Up to 8 line offsets are kept without a heap allocation.
        QVarLengthArray<double, 8> x(count);
        bool overflows = top < -0.5 || top + (count - 1) * step + lineHeight > inner.height() + 0.5;
        for (qsizetype i = 0; i < count; ++i) {
            const double width = measure ? font.width(t.lines[i]) : 0;
            x[i] = alignShift(t.hAlign, inner.width() - width);
            overflows = overflows || x[i] < -0.5 || x[i] + width > inner.width() + 0.5;
        }
        if (overflows) {
            m_painter.save();
            m_painter.setClipRect(t.rect, Qt::IntersectClip);
        }
        useFont(font);
        useTextColor(t.color);
        // The first baseline is the block's top plus the ascent; line i adds i steps.
        const double baseline = inner.top() + top + font.metrics.ascent();
        for (qsizetype i = 0; i < count; ++i)
            if (!t.lines[i].isEmpty())
                m_painter.drawText(QPointF(inner.left() + x[i], baseline + i * step), t.lines[i]);
        if (overflows) {
            m_painter.restore();
            m_font = nullptr;
        }
        return true;
    }

    // Setting a font or pen costs even when it is the same; texts in a row mostly share both.
    void useFont(const FontCache::Entry& font) {
        // If the entry is the one last set, the painter already has that font.
        if (m_font == &font) return;
        m_painter.setFont(font.font);
        m_font = &font;
    }
    void useTextColor(QRgb color) {
        const QPen& pen = m_painter.pen();
        // A NoPen painter gets a pen even when the colour matches, since drawText strokes with the
        // current pen.
        if (pen.style() == Qt::NoPen || pen.color().rgba() != color)
            m_painter.setPen(QColor::fromRgba(color));
    }

    QPainter& m_painter;
    FontCache m_fonts;
    const FontCache::Entry* m_font = nullptr; // the font set last, while the painter has it
};

QSizeF pageSize(const pages::Page& page) {
    // Paper width and height are in millimetres and are converted to report units.
    return {pages::mmToUnits(page.paperWidth), pages::mmToUnits(page.paperHeight)};
}

QPageLayout pageLayout(const pages::Page& page, QPageSize::SizeMatchPolicy match) {
    // The paper is given already oriented; Qt wants the portrait size and an orientation.
    const bool landscape = page.orientation == pages::Orientation::Landscape;
    // Landscape pages store width and height already swapped, so they are swapped back; landscape
    // 297 x 210 becomes portrait 210 x 297 plus the Landscape flag.
    const QSizeF mm = landscape ? QSizeF(page.paperHeight, page.paperWidth)
                                : QSizeF(page.paperWidth, page.paperHeight);
    // Margins are zero; the page is drawn edge to edge, and the print path sets full-page mode.
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), match),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

PageRenderer::PageRenderer(QPainter& painter)
    : m_painter(painter), m_pages(std::make_unique<PagePainter>(painter)) {}

PageRenderer::~PageRenderer() = default;

void PageRenderer::paint(const pages::Page& page, const PaintOptions& options) {
    // The save and restore around each page keep render hints and other state changes from
    // reaching the caller.
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    if (options.paperBackground)
        m_painter.fillRect(QRectF(QPointF(0, 0), pageSize(page)), Qt::white);
    // The remembered font is reset because the previous page's restore took the font away from the
    // painter.
    m_pages->startPage();
    // Items are drawn in list order, each over the ones before it; std::visit picks the draw
    // overload for each primitive's type.
    for (const pages::Item& item : page.items)
        std::visit([&](const auto& primitive) { m_pages->draw(primitive); }, item);
    for (const Highlight& h : options.highlights)
        m_painter.fillRect(h.rect, h.current ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 110));
    m_painter.restore();
}

void paintPage(QPainter& painter, const pages::Page& page, const PaintOptions& options) {
    // A temporary renderer, so fonts are cached for this one page only.
    PageRenderer(painter).paint(page, options);
}

QImage renderPage(const pages::Page& page, double dpi, const PaintOptions& options) {
    // A4 (210 x 297 mm) at 150 dpi is 793.7 x 1122.5 units, scaled to 1240.2 x 1753.9 pixels and
    // rounded up to 1241 x 1754.
    const QSizeF size = pageSize(page) * (dpi / 96.0);
    QImage image(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    // The image records its resolution; 96 dpi rounds to 3780 dots per metre.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    // The painter maps report units to image pixels, as paintPage expects.
    painter.scale(dpi / 96.0, dpi / 96.0);
    paintPage(painter, page, options);
    return image;
}

namespace {

// Measuring happens on an image of 96 dpi, where one device pixel is one report unit.
const QPaintDevice* measureDevice() {
    static const QImage device = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 3780 dots per metre is 96 dpi, so reportFont's point sizes give glyphs of exactly the
        // requested unit height.
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return &device;
}

} // namespace

QStringList visibleLines(const pages::Text& text) {
    return text.htmlTags ? stripTags(text.lines) : text.lines;
}

QRectF textRange(const pages::Text& text, int line, int from, int length) {
    // A fresh cache on the measuring device makes the result independent of the device the page is
    // drawn on.
    FontCache fonts(measureDevice());
    const std::vector<LaidLine> lines = layoutText(text, textArea(text), fonts);
    // A line outside the layout falls back to the whole text rectangle.
    if (line < 0 || size_t(line) >= lines.size()) return text.rect;
    const LaidLine& l = lines[size_t(line)];
    // Walk the runs, counting visible characters, to the start and end of the range.
    double x0 = 0, x1 = 0;
    bool started = false;
    int pos = 0;
    for (const LaidRun& r : l.runs) {
        const int n = int(r.text.size());
        // from and length count visible characters across the line's runs. With runs "Ab" and
        // "cde", from 3 and length 2 start after "c" in the second run and end after "e".
        if (!started && from <= pos + n) {
            x0 = r.x + r.font->metrics.horizontalAdvance(r.text.left(from - pos));
            started = true;
        }
        if (started && from + length <= pos + n) {
            x1 = r.x + r.font->metrics.horizontalAdvance(r.text.left(from + length - pos));
            break;
        }
        // If the range runs past the last run, x1 stays at the end of the line.
        pos += n;
        x1 = r.x + r.font->metrics.horizontalAdvance(r.text);
    }
    const QRectF inner = text.rect.marginsRemoved(text.padding);
    // Rotated texts return their whole rectangle, because the offsets run along unrotated lines.
    if (text.rotation % 360 != 0) return text.rect;
    // The width is at least one unit, so an empty range still shows.
    return QRectF(inner.left() + x0, inner.top() + l.top, std::max(x1 - x0, 1.0), l.height);
}

} // namespace quandor::render
