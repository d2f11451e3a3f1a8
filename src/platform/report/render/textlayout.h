#pragma once

#include "platform/report/pages/preparedpage.h"
#include "taggedtext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <map>
#include <tuple>
#include <vector>

class QPaintDevice;

namespace quandor::render {

// Fonts made once per painter device and reused for every text of the same face and size.
class FontCache {
  public:
    explicit FontCache(const QPaintDevice* device) : m_device(device) {}
    struct Entry {
        QFont font;
        QFontMetricsF metrics;
        // The width of a text in this font. Reports repeat their texts (amounts, dates,
        // names), and measuring shapes the text each time: widths are kept, a bounded number.
        double width(const QString& text) const;
        mutable QHash<QString, double> widths;
    };
    const Entry& get(const QString& family, double pixelHeight, bool bold, bool italic,
                     bool underline, bool strikeOut);

  private:
    using Key = std::tuple<QString, double, int>;
    const QPaintDevice* m_device;
    std::map<Key, Entry> m_entries;
};

// One styled piece of a laid-out line: where it starts, how wide it is, its font.
struct LaidRun {
    QString text;
    const FontCache::Entry* font = nullptr;
    QRgb color = 0;
    double x = 0;
    double width = 0;         // 0 when not measured (left-aligned, wrapped, one style)
    double baselineShift = 0; // up is negative
    double wordSpacing = 0;   // extra per space (justified lines)
};

struct LaidLine {
    std::vector<LaidRun> runs;
    double baseline = 0;
    double top = 0;
    double height = 0;
};

// Places the lines of a text inside an area of `area` size (origin at its top left):
// alignment, line spacing, styled runs of tagged texts. No line is broken here.
std::vector<LaidLine> layoutText(const pages::Text& text, QSizeF area, FontCache& fonts);

// The font of a text's own style.
const FontCache::Entry& textFont(const pages::Text& text, FontCache& fonts);
// Where the first of `count` lines starts in an area `areaHeight` high (vertical alignment).
double firstLineTop(const pages::Text& text, double areaHeight, size_t count, double lineHeight);
// Whether lines are measured to be placed: a left-aligned wrapped text was broken to fit its
// width by the engine, measuring it again would only cost time.
bool measuresLines(const pages::Text& text);
// How far a line moves right with `free` room beside it (justified lines are spread instead).
double alignShift(pages::HAlign align, double free);

// The text's area inside its rectangle before rotation: padding removed, and width and
// height exchanged for a quarter turn.
QSizeF textArea(const pages::Text& text);

} // namespace quandor::render
