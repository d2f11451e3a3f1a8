#pragma once

// Memo texts: values formatted for display, and text broken into the lines a memo shows.
// Lines are measured with the font at 96 dpi, the unit of report geometry.

#include "platform/report/model/objects.h"
#include "platform/report/script/script.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <array>

namespace quandor {

// The value as a memo prints it: its format (inline or the memo's display format), empty for
// a zero when zeros are hidden.
QString formatMemoValue(const Variant& value, const InlineFormat& format, bool hideZeros);

QFont qfontOf(const TfrxFont& font);

struct TextMetrics {
    explicit TextMetrics(const TfrxFont& font, double lineSpacing = 2);
    // One per font and line spacing for the process: memos measure every row.
    static const TextMetrics& of(const TfrxFont& font, double lineSpacing);
    double lineHeight() const { return m_lineHeight; }
    double width(const QString& text) const;
    // Breaks at line ends, and with word wrap wherever a line is wider than the width
    // (between words; inside a word that alone is too wide).
    QStringList breakLines(const QString& text, double width, bool wordWrap) const;
    // The same for a text with simple tags (b, i, u, s, sub, sup, font; br breaks the line):
    // each part is measured in its style, and the lines keep their tags, a tag opened on one
    // line staying open on the next.
    QStringList breakTaggedLines(const QString& text, double width, bool wordWrap) const;

  private:
    const QFontMetricsF& styled(int styleBits) const;
    // The width of a text as shaping gives it; a page count mark counts as two digits.
    static double advance(const QFontMetricsF& metrics, const QString& text);
    // True when the text is narrower than the width by a safe margin, found without shaping
    // (characters of the Latin ranges only).
    bool clearlyFits(QStringView text, double width) const;

    QFont m_font;
    QFontMetricsF m_metrics;
    double m_lineHeight;
    mutable QHash<int, QFontMetricsF> m_styled;
    mutable std::array<float, 0x250> m_advances; // of single characters, -1 until measured
};

// The text without the simple tags a memo with AllowHTMLTags understands (b, i, u, sub,
// sup, font), with &lt; &gt; &amp; decoded.
QString stripSimpleTags(const QString& text);

} // namespace quandor
