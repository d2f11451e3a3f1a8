#include "textlayout.h"

#include "fonts.h"

#include <algorithm>
#include <cmath>

namespace quandor::render {

namespace {

constexpr double kPointsToUnits = 96.0 / 72.0;
constexpr double kScriptScale = 0.66; // sub- and superscript size

int styleBits(bool bold, bool italic, bool underline, bool strikeOut) {
    return (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0);
}

} // namespace

const FontCache::Entry& FontCache::get(const QString& family, double pixelHeight, bool bold,
                                       bool italic, bool underline, bool strikeOut) {
    const Key key{family, pixelHeight, styleBits(bold, italic, underline, strikeOut)};
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        QFont font = reportFont(family, pixelHeight, bold, italic, underline, strikeOut, m_device);
        // QPaintDevice is not const-correct in QFontMetricsF's constructor.
        QFontMetricsF metrics(font, const_cast<QPaintDevice*>(m_device));
        it = m_entries.emplace(key, Entry{font, metrics}).first;
    }
    return it->second;
}

QSizeF textArea(const pages::Text& text) {
    const QRectF inner = text.rect.marginsRemoved(text.padding);
    const int quarter = ((text.rotation % 360) + 360) % 360;
    if (quarter == 90 || quarter == 270) return {inner.height(), inner.width()};
    return inner.size();
}

std::vector<LaidLine> layoutText(const pages::Text& text, QSizeF area, FontCache& fonts) {
    const pages::Font& f = text.font;
    const double px = f.size * kPointsToUnits;
    const FontCache::Entry& base =
        fonts.get(f.family, px, f.bold, f.italic, f.underline, f.strikeout);
    TextRun baseStyle;
    baseStyle.bold = f.bold;
    baseStyle.italic = f.italic;
    baseStyle.underline = f.underline;
    baseStyle.strikeOut = f.strikeout;

    std::vector<RunLine> runLines;
    if (text.htmlTags) {
        runLines = parseTaggedLines(text.lines, baseStyle);
    } else {
        runLines.reserve(text.lines.size());
        for (const QString& line : text.lines) {
            TextRun r = baseStyle;
            r.text = line;
            runLines.push_back({r});
        }
    }

    const double lineHeight = base.metrics.height();
    const double n = double(runLines.size());
    const double total = n * lineHeight + std::max(0.0, n - 1) * text.lineSpacing;
    double y = 0;
    if (text.vAlign == pages::VAlign::Center)
        y = (area.height() - total) / 2;
    else if (text.vAlign == pages::VAlign::Bottom)
        y = area.height() - total;

    const bool measure = text.hAlign != pages::HAlign::Left || !text.wordWrap ||
                         std::any_of(runLines.begin(), runLines.end(),
                                     [](const RunLine& l) { return l.size() > 1; });
    std::vector<LaidLine> out;
    out.reserve(runLines.size());
    for (size_t i = 0; i < runLines.size(); ++i) {
        LaidLine line;
        line.top = y;
        line.height = lineHeight;
        line.baseline = y + base.metrics.ascent();
        double width = 0;
        int spaces = 0;
        for (const TextRun& r : runLines[i]) {
            LaidRun laid;
            laid.text = r.text;
            const double size = r.baseline != 0 ? px * kScriptScale : px;
            laid.font = &fonts.get(f.family, size, r.bold, r.italic, r.underline, r.strikeOut);
            laid.color = r.color.isValid() ? r.color.rgba() : text.color;
            laid.x = width;
            // A left-aligned wrapped text was broken to fit its width by the engine: measuring
            // it again would only cost time (the widest cost of drawing a long report).
            laid.width = measure ? laid.font->metrics.horizontalAdvance(r.text) : 0;
            if (r.baseline > 0)
                laid.baselineShift = -base.metrics.ascent() * 0.4;
            else if (r.baseline < 0)
                laid.baselineShift = base.metrics.descent() * 0.8;
            width += laid.width;
            spaces += int(r.text.count(QLatin1Char(' ')));
            line.runs.push_back(std::move(laid));
        }
        double shift = 0;
        const double free = area.width() - width;
        switch (text.hAlign) {
        case pages::HAlign::Right:
            shift = free;
            break;
        case pages::HAlign::Center:
            shift = free / 2;
            break;
        case pages::HAlign::Block:
            // Justified: every line but the last fills the width through its spaces.
            if (i + 1 < runLines.size() && spaces > 0 && free > 0) {
                const double extra = free / spaces;
                double x = 0;
                for (LaidRun& r : line.runs) {
                    r.x = x;
                    r.wordSpacing = extra;
                    r.width += extra * r.text.count(QLatin1Char(' '));
                    x += r.width;
                }
            }
            break;
        case pages::HAlign::Left:
            break;
        }
        for (LaidRun& r : line.runs)
            r.x += shift;
        out.push_back(std::move(line));
        y += lineHeight + text.lineSpacing;
    }
    return out;
}

} // namespace quandor::render
