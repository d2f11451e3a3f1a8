/*
 * Turns a filled page into a prepared page by moving each printed object into exactly one prepared
 * item, one item per object and in the same order. Colours, fonts, pens, frames and fills are
 * converted into the page model's plain values along the way. The same item builder also draws a
 * design view, once a temporary printed object has been filled from the view's stored values.
 * Outline entries are attached separately, page by page, under one shared root.
 */
#include "platform/report/engine/pagewriter.h"

#include "platform/report/engine/memoformat.h"

#include <QHash>

namespace quandor {

// Colours are stored as 0x00BBGGRR. For example, 0x000080FF gives red 0xFF, green 0x80 and blue
// 0x00.
QRgb qrgbOf(int color) {
    if (color == clNone) return pages::kNoColor;
    // Negative values are system colours, and only their low byte picks one. Any low byte not
    // listed falls back to black.
    if (color < 0) {
        // the Windows system colours that report files use
        switch (color & 0xFF) {
        case 5:
            return qRgb(255, 255, 255); // window
        case 15:
            return qRgb(240, 240, 240); // button face
        case 16:
            return qRgb(160, 160, 160); // button shadow
        case 20:
            return qRgb(255, 255, 255); // 3-D light
        default:
            return qRgb(0, 0, 0); // texts
        }
    }
    return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

pages::Font pageFontOf(const TfrxFont& f) {
    pages::Font font;
    font.family = f.name;
    font.size = f.pointSize();
    font.bold = f.style & 1;
    font.italic = f.style & 2;
    font.underline = f.style & 4;
    font.strikeout = f.style & 8;
    return font;
}

namespace {

// Out-of-range frame styles are clamped to the nearest of 0 to 5, so the cast never produces a
// value outside that range.
pages::Pen penOf(const CompiledView& v) {
    pages::Pen pen;
    pen.width = v.frameWidth;
    pen.color = qrgbOf(v.frameColor);
    pen.style = static_cast<pages::PenStyle>(std::clamp(v.frameStyle, 0, 5));
    return pen;
}

pages::Frame frameOf(const CompiledView& v) {
    pages::Frame frame;
    // Only the low four bits of the frame type are kept, one bit per side.
    frame.sides = static_cast<std::uint8_t>(v.frameTyp & 15);
    frame.pen = penOf(v);
    return frame;
}

pages::Fill fillOf(int color) {
    pages::Fill fill;
    fill.color = qrgbOf(color);
    return fill;
}

// The lookup is case-insensitive because the style is lowered first. An unknown or empty style
// draws as a horizontal gradient.
pages::GradientStyle gradientOf(const QString& style) {
    static const QHash<QString, pages::GradientStyle> styles = {
        {QStringLiteral("gshorizontal"), pages::GradientStyle::Horizontal},
        {QStringLiteral("gsvertical"), pages::GradientStyle::Vertical},
        {QStringLiteral("gselliptic"), pages::GradientStyle::Elliptic},
        {QStringLiteral("gsrectangle"), pages::GradientStyle::Rectangle},
        {QStringLiteral("gsvertcenter"), pages::GradientStyle::VertCenter},
        {QStringLiteral("gshorizcenter"), pages::GradientStyle::HorizCenter},
    };
    return styles.value(style.toLower(), pages::GradientStyle::Horizontal);
}

// Names are compared without regard to case, and any other style draws the ordinary check mark.
pages::CheckMark markOf(const QString& style) {
    if (style.compare(QLatin1String("csCross"), Qt::CaseInsensitive) == 0)
        return pages::CheckMark::Cross;
    if (style.compare(QLatin1String("csLineCross"), Qt::CaseInsensitive) == 0)
        return pages::CheckMark::LineCross;
    if (style.compare(QLatin1String("csPlus"), Qt::CaseInsensitive) == 0)
        return pages::CheckMark::Plus;
    if (style.compare(QLatin1String("csMinus"), Qt::CaseInsensitive) == 0)
        return pages::CheckMark::Minus;
    return pages::CheckMark::Check;
}

// Constructs the chosen alternative directly inside the vector and returns it. The reference is
// valid only until `items` grows again.
template <typename T> T& added(std::vector<pages::Item>& items) {
    return std::get<T>(items.emplace_back(std::in_place_type<T>));
}

// Adds the item for `o` at the end of `items`, made in place (an item is large). Takes what the
// object holds (its lines, image, bar code text): the finished page is not read again.
void addItemOf(std::vector<pages::Item>& items, PrintedObject& o) {
    // Each case returns after adding its item. Subreports, placeholders and any kind outside the
    // listed ones fall through to the placeholder item after the switch.
    const CompiledView& v = *o.view;
    // An object with no band gets an empty band name.
    pages::Source source{v.name, o.band ? o.band->name : QString()};
    switch (o.kind) {
    case ViewKind::Memo: {
        auto& t = added<pages::Text>(items);
        t.rect = o.rect;
        // The object's lines, image and bar code text are moved out, so `o` must not be read for
        // them afterwards.
        t.lines = std::move(o.lines);
        t.font = pageFontOf(o.font);
        t.color = qrgbOf(o.font.color);
        t.hAlign = static_cast<pages::HAlign>(v.hAlign);
        t.vAlign = static_cast<pages::VAlign>(v.vAlign);
        t.rotation = v.rotation;
        t.wordWrap = v.wordWrap;
        t.htmlTags = v.allowHtml;
        t.pageCount = o.pageCount;
        t.frame = frameOf(v);
        t.fill = fillOf(o.fillColor);
        t.padding = QMarginsF(v.gapX, v.gapY, v.gapX, v.gapY);
        t.lineSpacing = v.lineSpacing;
        t.source = std::move(source);
        return;
    }
    case ViewKind::Line: {
        auto& l = added<pages::Line>(items);
        const QRectF& r = o.rect;
        // A diagonal runs from the top left to the bottom right corner. Otherwise the longer side
        // decides: a 200 × 1 rectangle gives a line along the top edge, a 1 × 200 one a line along
        // the left edge, and a square a horizontal one.
        if (v.diagonal)
            l.line = QLineF(r.topLeft(), r.bottomRight());
        else if (r.width() >= r.height())
            l.line = QLineF(r.left(), r.top(), r.right(), r.top());
        else
            l.line = QLineF(r.left(), r.top(), r.left(), r.bottom());
        l.pen = penOf(v);
        l.source = std::move(source);
        return;
    }
    case ViewKind::Shape: {
        auto& s = added<pages::Shape>(items);
        s.rect = o.rect;
        s.kind = static_cast<pages::ShapeKind>(v.shape);
        s.pen = penOf(v);
        s.fill = fillOf(o.fillColor);
        s.curve = v.curve;
        s.source = std::move(source);
        return;
    }
    case ViewKind::Gradient: {
        auto& s = added<pages::Shape>(items);
        s.rect = o.rect;
        // A gradient has no outline, only the two-colour fill.
        s.pen.color = pages::kNoColor;
        s.fill.color = qrgbOf(v.beginColor);
        s.fill.endColor = qrgbOf(v.endColor);
        s.fill.gradient = gradientOf(v.gradientStyle);
        s.source = std::move(source);
        return;
    }
    case ViewKind::Picture: {
        auto& p = added<pages::Picture>(items);
        p.rect = o.rect;
        p.image = std::move(o.image);
        p.stretch = v.stretched;
        p.keepAspect = v.keepAspectRatio;
        p.center = v.center;
        p.frame = frameOf(v);
        p.fill = fillOf(o.fillColor);
        p.source = std::move(source);
        return;
    }
    case ViewKind::BarCode: {
        auto& b = added<pages::Barcode>(items);
        b.rect = o.rect;
        b.modules.reserve(o.barcode.modules.size());
        // Modules are relative to the symbol's own corner and are shifted onto the sheet by the
        // object's top left.
        for (const QRectF& m : o.barcode.modules)
            b.modules.push_back(m.translated(o.rect.topLeft()));
        b.text = std::move(o.barcode.humanText);
        // The text strip takes up the bottom `textHeight` of the object's rectangle and is only
        // set when there is text to show.
        if (!b.text.isEmpty())
            b.textRect = QRectF(o.rect.left(), o.rect.bottom() - o.barcode.textHeight,
                                o.rect.width(), o.barcode.textHeight);
        b.font = pageFontOf(o.font);
        b.frame = frameOf(v);
        b.fill = fillOf(o.fillColor);
        b.source = std::move(source);
        return;
    }
    case ViewKind::CheckBox: {
        auto& c = added<pages::CheckBox>(items);
        c.rect = o.rect;
        c.checked = o.checked;
        // An unchecked box draws no mark, whatever its check style.
        c.mark = o.checked ? markOf(v.checkStyle) : pages::CheckMark::None;
        c.color = qrgbOf(v.checkColor);
        c.frame = frameOf(v);
        c.fill = fillOf(o.fillColor);
        c.source = std::move(source);
        return;
    }
    case ViewKind::Subreport:
    case ViewKind::Placeholder:
        break;
    }
    auto& p = added<pages::Placeholder>(items);
    p.rect = o.rect;
    p.className = v.className;
    p.source = std::move(source);
}

} // namespace

// The page is consumed: its objects give up their contents to the items.
pages::Page preparedPageOf(PrintedPage&& page, int totalPages) {
    const CompiledPage& d = *page.design;
    pages::Page out;
    out.paperWidth = d.paperWidth;
    out.paperHeight = d.paperHeight;
    out.orientation = d.landscape ? pages::Orientation::Landscape : pages::Orientation::Portrait;
    out.margins = QMarginsF(d.leftMargin, d.topMargin, d.rightMargin, d.bottomMargin);
    out.paperSize = d.paperSize;
    out.number = page.number;
    out.total = totalPages;
    out.designPage = d.name;
    // Each object adds exactly one item, so this reservation is exact.
    out.items.reserve(page.objects.size());
    for (PrintedObject& o : page.objects)
        addItemOf(out.items, o);
    return out;
}

// The temporary printed object points to `v`, and every field is copied from the view, so nothing
// is evaluated.
pages::Item designItemOf(const CompiledView& v, QPointF origin) {
    PrintedObject o;
    o.view = &v;
    o.kind = v.kind;
    o.rect = QRectF(origin.x() + v.left, origin.y() + v.top, v.width, v.height);
    o.font = v.font;
    o.fillColor = v.fillColor;
    o.checked = v.checked;
    o.image = v.image;
    if (v.kind == ViewKind::Memo) {
        o.text = v.text;
        const TextMetrics& metrics = TextMetrics::of(o.font, v.lineSpacing);
        o.lineHeight = metrics.lineHeight();
        // Rotated by 90 or 270, the text runs along the view's height. For example, a width of 100
        // with gapX 2 leaves 96 for the lines.
        const bool sideways = v.rotation == 90 || v.rotation == 270;
        const double room = (sideways ? v.height : v.width) - 2 * v.gapX;
        // Tags are stripped before measuring. Word wrap is off for auto-width memos, so their
        // paragraphs stay whole.
        o.lines = metrics.breakLines(v.allowHtml ? stripSimpleTags(v.text) : v.text, room,
                                     v.wordWrap && !v.autoWidth);
    } else if (v.kind == ViewKind::BarCode) {
        o.barcode = encodeBarcode(v.barType, v.sampleText, v.width, v.height, v.showText);
    }
    std::vector<pages::Item> items;
    addItemOf(items, o);
    // The vector always holds exactly the one item `addItemOf` added.
    return std::move(items.front());
}

void addOutline(pages::OutlineNode& root, const PrintedPage& page, int pageIndex) {
    for (const PrintedPage::OutlineEntry& e : page.outline) {
        pages::OutlineNode* parent = &root;
        // The walk descends through the last child at each level and stops early where no children
        // exist. An entry at level 2 under a last top-level entry without children is therefore
        // added as that entry's child.
        for (int level = 0; level < e.level && !parent->children.empty(); ++level)
            parent = &parent->children.back();
        parent->children.push_back({e.text, pageIndex, e.top, {}});
    }
}

} // namespace quandor
