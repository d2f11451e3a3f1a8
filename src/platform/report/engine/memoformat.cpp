#include "platform/report/engine/memoformat.h"

#include <QHash>
#include <QRegularExpression>
#include <memory>

namespace quandor {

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
    : m_font(qfontOf(font)), m_metrics(m_font), m_lineHeight(m_metrics.height() + lineSpacing) {}

const TextMetrics& TextMetrics::of(const TfrxFont& font, double lineSpacing) {
    // kept for the process and never destroyed: fonts must not outlive the application
    static auto* cache = new QHash<QString, std::shared_ptr<TextMetrics>>;
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(font.name)
                            .arg(font.height)
                            .arg(font.style)
                            .arg(lineSpacing);
    auto it = cache->find(key);
    if (it == cache->end())
        it = cache->insert(key, std::make_shared<TextMetrics>(font, lineSpacing));
    return **it;
}

double TextMetrics::width(const QString& text) const {
    return m_metrics.horizontalAdvance(text);
}

QStringList TextMetrics::breakLines(const QString& text, double width, bool wordWrap) const {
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
        if (fm.horizontalAdvance(p) <= width) {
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
            if (fm.horizontalAdvance(line + word) <= width) {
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
            while (k < j && fm.horizontalAdvance(p.mid(i, k - i + 1)) <= width)
                ++k;
            lines << p.mid(i, k - i);
            i = k;
        }
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

QString stripSimpleTags(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("</?(b|i|u|s|sub|sup|font)(\\s[^>]*)?>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.remove(tag);
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

} // namespace quandor
