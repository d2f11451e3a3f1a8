/*
 * Turns lines marked up with a small set of tags and entities into lists of styled runs, and back
 * into plain text. parseTaggedLines keeps one style stack across all lines, so a tag opened on one
 * line still applies on later lines. Each tag is tried on a copy of the stack through applyTag and
 * is adopted only if it is recognised; otherwise its characters stay as text. stripTags runs the
 * same parser with a default style and joins each line's run texts.
 */
#include "taggedtext.h"

#include <QRegularExpression>

namespace quandor::render {

namespace {

// Finds the first color attribute anywhere in the tag, quoted or not: a six- or three-digit hex
// value or a word of letters. Returns an invalid colour when there is none or when QColor cannot
// parse it, so the caller keeps the inherited colour. For example, `font color='#f00'` captures
// "#f00".
QColor tagColor(const QString& tag) {
    static const QRegularExpression attr(
        QStringLiteral(R"(color\s*=\s*["']?\s*(#[0-9a-fA-F]{6}|#[0-9a-fA-F]{3}|[a-zA-Z]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = attr.match(tag);
    if (!m.hasMatch()) return {};
    QColor c = QColor::fromString(m.captured(1));
    return c.isValid() ? c : QColor();
}

// Applies one tag (without the angle brackets) to the style stack; false if unknown.
bool applyTag(const QString& tag, std::vector<TextRun>& stack) {
    // The name is the part before the first space, lowercased, so `<B>` gives "b" and `<font
    // color=red>` gives "font"; a leading slash marks a closing tag.
    const QString t = tag.trimmed().toLower();
    const bool closing = t.startsWith(QLatin1Char('/'));
    const QString name = (closing ? t.mid(1) : t).section(QLatin1Char(' '), 0, 0).trimmed();
    static const QStringList known = {QStringLiteral("b"),    QStringLiteral("i"),
                                      QStringLiteral("u"),    QStringLiteral("s"),
                                      QStringLiteral("font"), QStringLiteral("sub"),
                                      QStringLiteral("sup"),  QStringLiteral("br"),
                                      QStringLiteral("br/"),  QStringLiteral("strike")};
    if (!known.contains(name)) return false;
    // Break tags change no style, because the lines are already split where the breaks were.
    if (name.startsWith(QLatin1String("br"))) return true;
    if (closing) {
        // A closing tag pops whatever was pushed last, whatever its name. The bottom entry (the
        // base style) is never popped, so surplus closing tags are swallowed.
        if (stack.size() > 1) stack.pop_back();
        return true;
    }
    // An opening tag pushes a copy of the current top with one property changed, so nested styles
    // accumulate. A font tag without a usable colour still pushes, which keeps it balanced with
    // its closing tag.
    TextRun s = stack.back();
    s.text.clear();
    if (name == QLatin1String("b"))
        s.bold = true;
    else if (name == QLatin1String("i"))
        s.italic = true;
    else if (name == QLatin1String("u"))
        s.underline = true;
    else if (name == QLatin1String("s") || name == QLatin1String("strike"))
        s.strikeOut = true;
    else if (name == QLatin1String("sub"))
        s.baseline = -1;
    else if (name == QLatin1String("sup"))
        s.baseline = 1;
    else if (QColor c = tagColor(tag); c.isValid())
        s.color = c;
    stack.push_back(s);
    return true;
}

// Only these five names are known. Any other name yields an empty string, which the caller takes
// as a sign to keep the ampersand as text.
QString decodeEntity(const QString& name) {
    if (name == QLatin1String("lt")) return QStringLiteral("<");
    if (name == QLatin1String("gt")) return QStringLiteral(">");
    if (name == QLatin1String("amp")) return QStringLiteral("&");
    if (name == QLatin1String("quot")) return QStringLiteral("\"");
    if (name == QLatin1String("nbsp")) return QString(QChar(0xA0));
    return {};
}

} // namespace

std::vector<RunLine> parseTaggedLines(const QStringList& lines, const TextRun& base) {
    // The base style sits at the bottom of the stack; its text is cleared so that runs copied from
    // the stack start empty.
    std::vector<TextRun> stack{base};
    stack.back().text.clear();
    std::vector<RunLine> out;
    for (const QString& line : lines) {
        RunLine runs;
        QString pending;
        // Emits the collected characters as one run in the current top style. It is called before
        // every style change, so text in front of a tag keeps the old style.
        const auto flush = [&] {
            if (pending.isEmpty()) return;
            TextRun r = stack.back();
            r.text = pending;
            pending.clear();
            runs.push_back(std::move(r));
        };
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('<')) {
                const qsizetype end = line.indexOf(QLatin1Char('>'), i + 1);
                if (end > i) {
                    // The tag is applied to a copy, so an unknown tag leaves the stack untouched
                    // and falls through to add '<' as ordinary text; the rest of the tag then
                    // follows character by character.
                    std::vector<TextRun> next = stack;
                    if (applyTag(line.mid(i + 1, end - i - 1), next)) {
                        flush();
                        stack = std::move(next);
                        i = end;
                        continue;
                    }
                }
            } else if (c == QLatin1Char('&')) {
                const qsizetype end = line.indexOf(QLatin1Char(';'), i + 1);
                // At most five characters may stand between '&' and ';'. For "&nbsp;", end - i is
                // 5 and it is accepted; with a ';' further away the '&' stays literal.
                if (end > i && end - i <= 6) {
                    const QString decoded = decodeEntity(line.mid(i + 1, end - i - 1));
                    if (!decoded.isEmpty()) {
                        pending += decoded;
                        i = end;
                        continue;
                    }
                }
            }
            pending += c;
        }
        // Each line ends with a flush. A line without text still gives an empty RunLine, so the
        // output has one entry per input line.
        flush();
        out.push_back(std::move(runs));
    }
    return out;
}

QStringList stripTags(const QStringList& lines) {
    QStringList out;
    for (const RunLine& runs : parseTaggedLines(lines, TextRun{})) {
        QString text;
        for (const TextRun& r : runs)
            text += r.text;
        out << text;
    }
    return out;
}

} // namespace quandor::render
