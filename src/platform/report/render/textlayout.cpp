/*
 * Positions the lines of a text object, plain or tagged, within its area without breaking them.
 * FontCache builds each font and its metrics once per family, pixel size and style bits, and each
 * entry memoises text widths. layoutText takes the text's own font from the cache, which sets
 * every line's height and ascent, and takes one font per tagged run. Lines are measured only when
 * alignment or multiple runs need widths; each line is then shifted for its alignment or spread
 * for justification. Laid runs point into the cache's entries, so the FontCache must outlive the
 * layout.
 */
#include "textlayout.h"

#include "fonts.h"

#include <algorithm>
#include <cmath>

namespace quandor::render {

namespace {

// Font sizes are in points; multiplying by 96/72 gives pixels at 96 per inch, so 9 pt becomes 12
// px.
constexpr double kPointsToUnits = 96.0 / 72.0;
constexpr double kScriptScale = 0.66; // sub- and superscript size

// Packs the four style flags into one int for the cache key: bold 1, italic 2, underline 4,
// strikeout 8. For example, bold italic gives 3.
int styleBits(bool bold, bool italic, bool underline, bool strikeOut) {
    return (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0);
}

} // namespace

const FontCache::Entry& FontCache::get(const QString& family, double pixelHeight, bool bold,
                                       bool italic, bool underline, bool strikeOut) {
    // The pixel height is compared as an exact double, so sizes that differ only by rounding get
    // separate entries.
    const Key key{family, pixelHeight, styleBits(bold, italic, underline, strikeOut)};
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        QFont font = reportFont(family, pixelHeight, bold, italic, underline, strikeOut, m_device);
        // QPaintDevice is not const-correct in QFontMetricsF's constructor.
        QFontMetricsF metrics(font, const_cast<QPaintDevice*>(m_device));
        // std::map does not move its nodes on insert and entries are never erased, so references
        // returned here stay valid for the cache's lifetime.
        it = m_entries.emplace(key, Entry{font, metrics}).first;
    }
    return it->second;
}

double FontCache::Entry::width(const QString& text) const {
    constexpr qsizetype kKept = 4096;
    if (const auto it = widths.constFind(text); it != widths.constEnd()) return *it;
    // When 4096 widths are stored, the whole table is dropped rather than evicting single entries.
    // This bounds memory at the cost of measuring again.
    if (widths.size() >= kKept) widths.clear();
    const double w = metrics.horizontalAdvance(text);
    widths.insert(text, w);
    return w;
}

const FontCache::Entry& textFont(const pages::Text& text, FontCache& fonts) {
    const pages::Font& f = text.font;
    // This uses the same point-to-pixel conversion as layoutText, so the base entry is the same
    // cache entry as a tagged run in the text's own style.
    return fonts.get(f.family, f.size * kPointsToUnits, f.bold, f.italic, f.underline, f.strikeout);
}

double firstLineTop(const pages::Text& text, double areaHeight, size_t count, double lineHeight) {
    const double n = double(count);
    // The block height counts spacing only between lines. For 3 lines of 20 with spacing 4, the
    // total is 3*20 + 2*4 = 68, and centring in 100 gives a top of 16. With no lines the max keeps
    // the total at 0. An overflowing text gets a negative top.
    const double total = n * lineHeight + std::max(0.0, n - 1) * text.lineSpacing;
    if (text.vAlign == pages::VAlign::Center) return (areaHeight - total) / 2;
    if (text.vAlign == pages::VAlign::Bottom) return areaHeight - total;
    return 0;
}

bool measuresLines(const pages::Text& text) {
    return text.hAlign != pages::HAlign::Left || !text.wordWrap;
}

double alignShift(pages::HAlign align, double free) {
    switch (align) {
    case pages::HAlign::Right:
        return free;
    case pages::HAlign::Center:
        return free / 2;
    case pages::HAlign::Left:
    case pages::HAlign::Block:
        break;
    }
    return 0;
}

QSizeF textArea(const pages::Text& text) {
    const QRectF inner = text.rect.marginsRemoved(text.padding);
    // Normalises any rotation into 0..359, so -90 becomes 270; only exact quarter turns swap width
    // and height.
    const int quarter = ((text.rotation % 360) + 360) % 360;
    if (quarter == 90 || quarter == 270) return {inner.height(), inner.width()};
    return inner.size();
}

std::vector<LaidLine> layoutText(const pages::Text& text, QSizeF area, FontCache& fonts) {
    const pages::Font& f = text.font;
    const double px = f.size * kPointsToUnits;
    const FontCache::Entry& base = textFont(text, fonts);
    TextRun baseStyle;
    baseStyle.bold = f.bold;
    baseStyle.italic = f.italic;
    baseStyle.underline = f.underline;
    baseStyle.strikeOut = f.strikeout;

    // Plain texts are one run per line in the text's style; tagged texts are parsed.
    std::vector<RunLine> tagged;
    // `tagged` stays empty for plain text, so the any_of below only ever looks at tagged lines.
    if (text.htmlTags) tagged = parseTaggedLines(text.lines, baseStyle);
    const size_t count = text.htmlTags ? tagged.size() : size_t(text.lines.size());

    // Every line takes its height and ascent from the base font, even when its runs use other
    // sizes.
    const double lineHeight = base.metrics.height();
    double y = firstLineTop(text, area.height(), count, lineHeight);

    // Tagged lines with several runs are measured even when left-aligned and wrapped, because each
    // run's x is the sum of the widths before it.
    const bool measure =
        measuresLines(text) ||
        std::any_of(tagged.begin(), tagged.end(), [](const RunLine& l) { return l.size() > 1; });
    std::vector<LaidLine> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        LaidLine line;
        line.top = y;
        line.height = lineHeight;
        line.baseline = y + base.metrics.ascent();
        double width = 0;
        int spaces = 0;
        const auto place = [&](const QString& runText, const FontCache::Entry& font, QRgb color,
                               int baseline) {
            LaidRun laid;
            laid.text = runText;
            laid.font = &font;
            laid.color = color;
            laid.x = width;
            // An unmeasured run gets width 0, so every run's x stays 0. Only single-run lines are
            // left unmeasured.
            laid.width = measure ? font.width(runText) : 0;
            // Superscript is raised by 40% of the base ascent and subscript lowered by 80% of the
            // base descent. The run's smaller font is chosen separately, from px * kScriptScale.
            if (baseline > 0)
                laid.baselineShift = -base.metrics.ascent() * 0.4;
            else if (baseline < 0)
                laid.baselineShift = base.metrics.descent() * 0.8;
            width += laid.width;
            spaces += int(runText.count(QLatin1Char(' ')));
            line.runs.push_back(std::move(laid));
        };
        if (!text.htmlTags) {
            place(text.lines[qsizetype(i)], base, text.color, 0);
        } else {
            line.runs.reserve(tagged[i].size());
            for (const TextRun& r : tagged[i]) {
                // Script runs are drawn at 66% size; a 12 px text gets 7.92 px sub- and
                // superscripts.
                const double size = r.baseline != 0 ? px * kScriptScale : px;
                place(r.text, fonts.get(f.family, size, r.bold, r.italic, r.underline, r.strikeOut),
                      r.color.isValid() ? r.color.rgba() : text.color, r.baseline);
            }
        }
        // `free` is negative when the line is wider than the area; right and centre shifts then
        // move the line left past the area's start.
        const double free = area.width() - width;
        const double shift = alignShift(text.hAlign, free);
        if (text.hAlign == pages::HAlign::Block) {
            // Justified: every line but the last fills the width through its spaces.
            if (i + 1 < count && spaces > 0 && free > 0) {
                const double extra = free / spaces;
                double x = 0;
                for (LaidRun& r : line.runs) {
                    r.x = x;
                    r.wordSpacing = extra;
                    r.width += extra * r.text.count(QLatin1Char(' '));
                    x += r.width;
                }
            }
        }
        for (LaidRun& r : line.runs)
            r.x += shift;
        out.push_back(std::move(line));
        // Spacing is added after every line, matching the total used by firstLineTop.
        y += lineHeight + text.lineSpacing;
    }
    return out;
}

} // namespace quandor::render
