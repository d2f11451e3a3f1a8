/*
 * Writes the prepared pages as one self-contained HTML file. Each page becomes a fixed-size div:
 * lines, shapes, barcodes and check boxes are first drawn into an SVG layer at the page origin,
 * then texts, pictures and placeholders follow as absolutely positioned elements, which paint
 * above the graphics. Pictures are embedded as base64 data URIs, so no side files are written.
 * Pages are written and reported to progress one at a time.
 */
#include "htmlexport.h"

#include "platform/report/render/pagepainter.h"
#include "platform/report/render/taggedtext.h"
#include "savefile.h"

#include <QColor>

namespace quandor::exporting {

namespace {

// Two fixed decimals, e.g. 12.5 becomes "12.50"; every coordinate and size passes through here.
QString num(double v) {
    return QString::number(v, 'f', 2);
}
// QColor::name yields #rrggbb, so alpha is dropped; transparency is decided by visible() instead.
QString css(QRgb c) {
    return QColor::fromRgba(c).name();
}
// A fully transparent color counts as absent: no background, no border, fill "none".
bool visible(QRgb c) {
    return qAlpha(c) != 0;
}

// Empty when the side is not set or the pen is transparent; Solid, Double and Dot map to their CSS
// names and every other style to dashed.
QString border(const pages::Frame& f, pages::Frame::Side side, const char* name) {
    if (!(f.sides & side) || !visible(f.pen.color)) return {};
    return QStringLiteral("border-%1:%2px %3 %4;")
        .arg(QString::fromLatin1(name), num(f.pen.width),
             f.pen.style == pages::PenStyle::Solid    ? QStringLiteral("solid")
             : f.pen.style == pages::PenStyle::Double ? QStringLiteral("double")
             : f.pen.style == pages::PenStyle::Dot    ? QStringLiteral("dotted")
                                                      : QStringLiteral("dashed"),
             css(f.pen.color));
}

// Chooses the MIME type from the leading bytes of the image data; anything unrecognised is
// labelled octet-stream.
QString mimeOf(const QByteArray& image) {
    if (image.startsWith("\x89PNG")) return QStringLiteral("image/png");
    if (image.startsWith("\xFF\xD8")) return QStringLiteral("image/jpeg");
    if (image.startsWith("BM")) return QStringLiteral("image/bmp");
    if (image.startsWith("GIF8")) return QStringLiteral("image/gif");
    return QStringLiteral("application/octet-stream");
}

// Absolute box in the page's pixel space, relative to the page div, which is the positioned
// parent.
QString box(const QRectF& r) {
    return QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px;")
        .arg(num(r.left()), num(r.top()), num(r.width()), num(r.height()));
}

// One absolutely positioned div per text: box, padding in CSS order top right bottom left, font,
// color, alignment, fill, frame sides, rotation and vertical alignment, then one inner div per
// line with styled spans.
QString textHtml(const pages::Text& t) {
    render::TextRun base;
    QString style =
        QStringLiteral("position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre;") +
        box(t.rect) +
        QStringLiteral("padding:%1px %2px %3px %4px;")
            .arg(num(t.padding.top()), num(t.padding.right()), num(t.padding.bottom()),
                 num(t.padding.left())) +
        QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
            .arg(t.font.family.toHtmlEscaped(), num(t.font.size), css(t.color));
    if (t.font.bold) style += QStringLiteral("font-weight:bold;");
    if (t.font.italic) style += QStringLiteral("font-style:italic;");
    // Only one decoration is written; when both underline and strikeout are set, underline wins.
    if (t.font.underline || t.font.strikeout)
        style += QStringLiteral("text-decoration:%1;")
                     .arg(t.font.underline ? QStringLiteral("underline")
                                           : QStringLiteral("line-through"));
    // Indexed by hAlign as an int, so the order of this array has to match pages::HAlign.
    static const char* aligns[] = {"left", "right", "center", "justify"};
    style += QStringLiteral("text-align:%1;").arg(QString::fromLatin1(aligns[int(t.hAlign)]));
    if (visible(t.fill.color)) style += QStringLiteral("background:%1;").arg(css(t.fill.color));
    style += border(t.frame, pages::Frame::Left, "left") +
             border(t.frame, pages::Frame::Right, "right") +
             border(t.frame, pages::Frame::Top, "top") +
             border(t.frame, pages::Frame::Bottom, "bottom");
    // Whole turns are skipped; the angle is negated before going to CSS rotate, which turns
    // clockwise for positive angles.
    if (t.rotation % 360 != 0) style += QStringLiteral("transform:rotate(%1deg);").arg(-t.rotation);
    // Top needs no rule; any other alignment turns the box into a column flexbox, Center giving
    // center and every other value flex-end.
    if (t.vAlign != pages::VAlign::Top)
        style += QStringLiteral("display:flex;flex-direction:column;justify-content:%1;")
                     .arg(t.vAlign == pages::VAlign::Center ? QStringLiteral("center")
                                                            : QStringLiteral("flex-end"));
    QString body;
    // Tagged texts are split into styled runs by parseTaggedLines; plain texts become one unstyled
    // run per line, so both feed the same loop.
    const std::vector<render::RunLine> lines =
        t.htmlTags ? render::parseTaggedLines(t.lines, base) : [&] {
            std::vector<render::RunLine> plain;
            for (const QString& l : t.lines)
                plain.push_back({render::TextRun{l}});
            return plain;
        }();
    for (size_t i = 0; i < lines.size(); ++i) {
        body += QStringLiteral("<div>");
        for (const render::TextRun& r : lines[i]) {
            // A run with no attribute is written as escaped text without a span; a raised or
            // lowered baseline also shrinks the run to 70 percent.
            QString span;
            if (r.bold) span += QStringLiteral("font-weight:bold;");
            if (r.italic) span += QStringLiteral("font-style:italic;");
            if (r.underline) span += QStringLiteral("text-decoration:underline;");
            if (r.strikeOut) span += QStringLiteral("text-decoration:line-through;");
            if (r.color.isValid()) span += QStringLiteral("color:%1;").arg(r.color.name());
            if (r.baseline != 0)
                span += QStringLiteral("vertical-align:%1;font-size:70%;")
                            .arg(r.baseline > 0 ? QStringLiteral("super") : QStringLiteral("sub"));
            body += span.isEmpty() ? r.text.toHtmlEscaped()
                                   : QStringLiteral("<span style=\"%1\">%2</span>")
                                         .arg(span, r.text.toHtmlEscaped());
        }
        body += QStringLiteral("</div>");
    }
    return QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, body);
}

QString stroke(const pages::Pen& p) {
    return QStringLiteral("stroke=\"%1\" stroke-width=\"%2\"").arg(css(p.color), num(p.width));
}

QString fill(const pages::Fill& f) {
    return visible(f.color) ? QStringLiteral("fill=\"%1\"").arg(css(f.color))
                            : QStringLiteral("fill=\"none\"");
}

// Renders the graphic items as SVG elements; texts, pictures and placeholders yield an empty
// string here and are written as HTML by exportHtml.
QString svgItem(const pages::Item& item) {
    if (const auto* l = std::get_if<pages::Line>(&item))
        return QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" %5/>\n")
            .arg(num(l->line.x1()), num(l->line.y1()), num(l->line.x2()), num(l->line.y2()),
                 stroke(l->pen));
    if (const auto* s = std::get_if<pages::Shape>(&item)) {
        const QRectF& r = s->rect;
        // Centre and half sizes of the box, e.g. a 40 by 20 box at (10,10) gives cx 30, cy 20, rx
        // 20, ry 10.
        if (s->kind == pages::ShapeKind::Ellipse)
            return QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" %5 %6/>\n")
                .arg(num(r.center().x()), num(r.center().y()), num(r.width() / 2),
                     num(r.height() / 2), fill(s->fill), stroke(s->pen));
        // Corner radius is the curve only for RoundRectangle and 0, square corners, for other
        // shapes.
        return QStringLiteral(
                   "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6 %7/>\n")
            .arg(num(r.left()), num(r.top()), num(r.width()), num(r.height()),
                 num(s->kind == pages::ShapeKind::RoundRectangle ? s->curve : 0), fill(s->fill),
                 stroke(s->pen));
    }
    // Each module is a rect that takes the group's fill color.
    if (const auto* b = std::get_if<pages::Barcode>(&item)) {
        QString out = QStringLiteral("<g fill=\"%1\">").arg(css(b->color));
        for (const QRectF& m : b->modules)
            out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                       .arg(num(m.left()), num(m.top()), num(m.width()), num(m.height()));
        return out + QStringLiteral("</g>\n");
    }
    if (const auto* c = std::get_if<pages::CheckBox>(&item)) {
        QString out = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                     "fill=\"none\" stroke=\"black\"/>")
                          .arg(num(c->rect.left()), num(c->rect.top()), num(c->rect.width()),
                               num(c->rect.height()));
        // A marked box gets an X from corner to corner, inset by 3 on each side; the outline is
        // always black, only the mark uses the item color.
        if (c->mark != pages::CheckMark::None) {
            const QRectF r = c->rect.adjusted(3, 3, -3, -3);
            out += QStringLiteral(
                       "<path d=\"M%1 %2 L%3 %4 M%1 %4 L%3 %2\" stroke=\"%5\" stroke-width=\"2\"/>")
                       .arg(num(r.left()), num(r.top()), num(r.right()), num(r.bottom()),
                            css(c->color));
        }
        return out + QLatin1Char('\n');
    }
    return {};
}

} // namespace

void exportHtml(const pages::PreparedReport& report, const QString& fileName,
                const Progress& progress) {
    saveFile(fileName, [&](QIODevice& out) {
        // Page background, centring and the absolute SVG layer are set once in the stylesheet; the
        // title is escaped before insertion.
        writeAll(
            out,
            QStringLiteral(
                "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta "
                "charset=\"utf-8\">\n<title>%1</title>\n"
                "<style>body{background:#888;margin:0;padding:10px}"
                ".page{position:relative;background:#fff;margin:0 auto 10px auto;overflow:hidden}"
                ".page svg{position:absolute;left:0;top:0}</style>\n</head>\n<body>\n")
                .arg(report.info().title.toHtmlEscaped())
                .toUtf8());
        const int count = report.pageCount();
        for (int p = 0; p < count; ++p) {
            const auto page = report.page(p);
            // The same size sets the page div and its SVG layer, so both coordinate spaces
            // coincide.
            const QSizeF size = render::pageSize(*page);
            QString html =
                QStringLiteral("<div class=\"page\" style=\"width:%1px;height:%2px\">\n<svg "
                               "width=\"%1\" height=\"%2\">\n")
                    .arg(num(size.width()), num(size.height()));
            // First pass draws only graphic items; svgItem returns nothing for the rest.
            for (const pages::Item& item : page->items)
                html += svgItem(item);
            html += QStringLiteral("</svg>\n");
            // HTML items come after the closed SVG, so they paint on top of the graphics.
            for (const pages::Item& item : page->items) {
                if (const auto* t = std::get_if<pages::Text>(&item))
                    html += textHtml(*t);
                else if (const auto* pic = std::get_if<pages::Picture>(&item))
                    html += QStringLiteral("<img style=\"position:absolute;%1\" "
                                           "src=\"data:%2;base64,%3\" alt=\"\">\n")
                                .arg(box(pic->rect), mimeOf(pic->image),
                                     QString::fromLatin1(pic->image.toBase64()));
                else if (const auto* ph = std::get_if<pages::Placeholder>(&item))
                    html +=
                        QStringLiteral(
                            "<div style=\"position:absolute;%1border:1px dashed #888\">%2</div>\n")
                            .arg(box(ph->rect), ph->source.object.toHtmlEscaped());
            }
            html += QStringLiteral("</div>\n");
            writeAll(out, html.toUtf8());
            // Progress counts pages, one step after each page is written.
            step(progress, p + 1, count);
        }
        writeAll(out, "</body>\n</html>\n");
    });
}

} // namespace quandor::exporting
