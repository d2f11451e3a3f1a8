#include "platform/report/engine/memoformat.h"

#include "platform/report/pages/preparedpage.h"

#include <QHash>
#include <QRegularExpression>
#include <memory>

namespace quandor {

namespace {

// The page count to come is measured as two digits: no font has a glyph for its mark, and
// looking for one through every fallback font costs more than the rest of the memo.
const QString& countStandIn() {
    static const QString digits = QStringLiteral("00");
    return digits;
}

} // namespace

QString formatMemoValue(const Variant& value, const InlineFormat& format, bool hideZeros) {
    if (value.isNullOrUnassigned()) return {};
    if (hideZeros && value.isNumeric() && value.toDouble() == 0) return {};
    if (format.kind != InlineFormat::Kind::None) return format.apply(value);
    return value.toString();
}

QFont qfontOf(const TfrxFont& f) {
    QFont font(f.name);
    font.setPixelSize(std::max(1, std::abs(f.height)));
    font.setBold(f.style & 1);
    font.setItalic(f.style & 2);
    font.setUnderline(f.style & 4);
    font.setStrikeOut(f.style & 8);
    return font;
}

TextMetrics::TextMetrics(const TfrxFont& font, double lineSpacing)
    : m_font(qfontOf(font)), m_metrics(m_font), m_lineHeight(m_metrics.height() + lineSpacing) {
    m_advances.fill(-1);
}

const TextMetrics& TextMetrics::of(const TfrxFont& font, double lineSpacing) {
    struct Entry {
        QString name;
        int height, style;
        double lineSpacing;
        std::unique_ptr<TextMetrics> metrics;
    };
    // kept for the process and never destroyed: fonts must not outlive the application. A
    // report uses a handful of fonts, and memos ask for theirs on every row.
    static auto* cache = new std::vector<Entry>;
    for (const Entry& e : *cache)
        if (e.height == font.height && e.style == font.style && e.lineSpacing == lineSpacing &&
            e.name == font.name)
            return *e.metrics;
    cache->push_back({font.name, font.height, font.style, lineSpacing,
                      std::make_unique<TextMetrics>(font, lineSpacing)});
    return *cache->back().metrics;
}

bool TextMetrics::clearlyFits(QStringView text, double width) const {
    // The advances of single characters, added up, are what shaping gives but for kerning;
    // with a margin for kerning that widens, a text this narrow fits without being shaped.
    double sum = 0;
    for (const QChar c : text) {
        const bool mark = c.unicode() == pages::kPageCountMark; // two digits, see above
        const char16_t u = mark ? u'0' : c.unicode();
        if (u >= m_advances.size()) return false;
        float& advance = m_advances[u];
        if (advance < 0) advance = static_cast<float>(m_metrics.horizontalAdvance(QChar(u)));
        sum += mark ? 2 * advance : advance;
    }
    return sum * 1.02 + 0.5 <= width;
}

double TextMetrics::width(const QString& text) const {
    return advance(m_metrics, text);
}

double TextMetrics::advance(const QFontMetricsF& metrics, const QString& text) {
    if (!text.contains(QChar(pages::kPageCountMark))) return metrics.horizontalAdvance(text);
    return metrics.horizontalAdvance(
        QString(text).replace(QChar(pages::kPageCountMark), countStandIn()));
}

QStringList TextMetrics::breakLines(const QString& text, double width, bool wordWrap) const {
    // most memos print one short line: no copies, no shaping
    if (!text.contains(u'\n') && !text.contains(u'\r') &&
        (!wordWrap || width <= 0 || clearlyFits(text, width)))
        return QStringList{text};
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    QStringList paragraphs = normal.split(u'\n');
    // a trailing line end (common in older files) adds no empty line
    if (paragraphs.size() > 1 && paragraphs.back().isEmpty()) paragraphs.removeLast();
    if (!wordWrap || width <= 0) return paragraphs;
    const QFontMetricsF& fm = m_metrics;
    QStringList lines;
    for (const QString& p : paragraphs) {
        if (clearlyFits(p, width) || advance(fm, p) <= width) {
            lines << p;
            continue;
        }
        QString line;
        int i = 0;
        while (i < p.size()) {
            // next word with the blanks in front of it
            int j = i;
            while (j < p.size() && p[j].isSpace())
                ++j;
            while (j < p.size() && !p[j].isSpace())
                ++j;
            const QString word = p.mid(i, j - i);
            if (advance(fm, line + word) <= width) {
                line += word;
                i = j;
                continue;
            }
            if (!line.isEmpty()) {
                lines << line;
                line.clear();
                while (i < p.size() && p[i].isSpace())
                    ++i; // blanks end the line
                continue;
            }
            // a word wider than the line: break it where it must
            int k = i + 1;
            while (k < j && advance(fm, p.mid(i, k - i + 1)) <= width)
                ++k;
            lines << p.mid(i, k - i);
            i = k;
        }
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

namespace {

const QRegularExpression& simpleTag() {
    static const QRegularExpression tag(QStringLiteral("</?(b|i|u|s|sub|sup|font)(\\s[^>]*)?>"),
                                        QRegularExpression::CaseInsensitiveOption);
    return tag;
}

// Style bits of tagged text: 1 bold, 2 italic, 4 underline, 8 strike-out, 16 sub or sup.
struct TagStyle {
    int depth[5] = {};
    int bits(int base) const {
        int b = base;
        for (int k = 0; k < 5; ++k)
            if (depth[k] > 0) b |= 1 << k;
        return b;
    }
    void apply(const QString& name, bool closing) {
        static const QHash<QString, int> bit = {
            {QStringLiteral("b"), 0}, {QStringLiteral("i"), 1},   {QStringLiteral("u"), 2},
            {QStringLiteral("s"), 3}, {QStringLiteral("sub"), 4}, {QStringLiteral("sup"), 4}};
        const auto it = bit.constFind(name.toLower());
        if (it == bit.constEnd()) return; // font: colour only
        depth[*it] = std::max(0, depth[*it] + (closing ? -1 : 1));
    }
};

// What a tagged text is made of: tags (no width), and characters with their width.
struct Unit {
    QString raw;
    double width = 0;
    bool space = false;
};

} // namespace

const QFontMetricsF& TextMetrics::styled(int styleBits) const {
    auto it = m_styled.find(styleBits);
    if (it == m_styled.end()) {
        QFont f = m_font;
        if (styleBits & 1) f.setBold(true);
        if (styleBits & 2) f.setItalic(true);
        if (styleBits & 4) f.setUnderline(true);
        if (styleBits & 8) f.setStrikeOut(true);
        if (styleBits & 16) f.setPixelSize(std::max(1, qRound(f.pixelSize() * 0.66)));
        it = m_styled.insert(styleBits, QFontMetricsF(f));
    }
    return *it;
}

QStringList TextMetrics::breakTaggedLines(const QString& text, double width, bool wordWrap) const {
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression entity(QStringLiteral("&(lt|gt|amp|quot|nbsp);"));
    QString normal = text;
    normal.replace(lineBreak, QStringLiteral("\n"));
    QStringList paragraphs = breakLines(normal, 0, false);
    if (!wordWrap || width <= 0) return paragraphs;
    const int base = (m_font.bold() ? 1 : 0) | (m_font.italic() ? 2 : 0) |
                     (m_font.underline() ? 4 : 0) | (m_font.strikeOut() ? 8 : 0);
    TagStyle style;
    QStringList lines;
    for (const QString& p : paragraphs) {
        std::vector<Unit> units;
        for (qsizetype i = 0; i < p.size();) {
            const QChar c = p[i];
            if (c == u'<') {
                const auto m = simpleTag().match(p, i, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
                if (m.hasMatch()) {
                    style.apply(m.captured(1), p[i + 1] == u'/');
                    units.push_back({m.captured(0), 0, false});
                    i = m.capturedEnd();
                    continue;
                }
            }
            QString raw(c), shown(c);
            if (c == u'&') {
                const auto m = entity.match(p, i, QRegularExpression::NormalMatch,
                                            QRegularExpression::AnchorAtOffsetMatchOption);
                if (m.hasMatch()) {
                    raw = m.captured(0);
                    const QString name = m.captured(1);
                    shown = name == u"lt"     ? QStringLiteral("<")
                            : name == u"gt"   ? QStringLiteral(">")
                            : name == u"amp"  ? QStringLiteral("&")
                            : name == u"quot" ? QStringLiteral("\"")
                                              : QStringLiteral(" ");
                }
            }
            units.push_back({raw, advance(styled(style.bits(base)), shown), c.isSpace()});
            i += raw.size();
        }
        const qsizetype first = lines.size();
        QString line;
        double lineWidth = 0;
        bool lineHasText = false;
        size_t i = 0;
        while (i < units.size()) {
            // next word with the blanks in front of it
            size_t j = i;
            double w = 0;
            while (j < units.size() && units[j].space)
                w += units[j++].width;
            while (j < units.size() && !units[j].space)
                w += units[j++].width;
            if (lineWidth + w <= width || w == 0) {
                for (size_t k = i; k < j; ++k)
                    line += units[k].raw;
                lineWidth += w;
                lineHasText = lineHasText || w > 0;
                i = j;
                continue;
            }
            if (lineHasText) {
                lines << line;
                line.clear();
                lineWidth = 0;
                lineHasText = false;
                while (i < units.size() && units[i].space)
                    ++i; // blanks end the line
                continue;
            }
            // a word wider than the line: break it where it must, one character at least
            bool placed = false;
            while (i < j &&
                   (!placed || units[i].width == 0 || lineWidth + units[i].width <= width)) {
                line += units[i].raw;
                lineWidth += units[i].width;
                placed = placed || units[i].width > 0;
                ++i;
            }
            lines << line;
            line.clear();
            lineWidth = 0;
            lineHasText = false;
        }
        // tags after the last text close it on its line
        if (!lineHasText && lines.size() > first)
            lines.back() += line;
        else
            lines << line;
    }
    return lines;
}

QString stripSimpleTags(const QString& text) {
    QString out = text;
    out.remove(simpleTag());
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

} // namespace quandor
