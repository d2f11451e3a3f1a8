/*
 * Colours report script text one block (line) at a time. Keywords, numbers and <…> references are
 * painted first by regular expressions. A left-to-right scan then paints strings and comments over
 * them, so code-like text inside those keeps the string or comment format. The block state carries
 * an unfinished { } or (* *) comment into the next line. When that state changes,
 * QSyntaxHighlighter rehighlights the following lines.
 */
#include "platform/report/designer/panels/scripthighlighter.h"

#include "platform/report/script/lexer.h"

#include <QStringList>

namespace quandor {

namespace {

// Block states: inside a { } or a (* *) comment that goes on in the next line.
enum State { Normal = -1, InBrace = 1, InParenStar = 2 };

// The keywords as the script's lexer knows them.
QStringList keywordList() {
    QStringList words;
    // This loop depends on the keyword tokens lying contiguously from KwAnd to KwXor in Tok.
    for (int k = static_cast<int>(script::Tok::KwAnd); k <= static_cast<int>(script::Tok::KwXor);
         ++k) {
        QString name = script::tokenName(static_cast<script::Tok>(k));
        // Quotes around the token name are removed, and escaping keeps any special characters
        // literal in the alternation.
        name.remove(QLatin1Char('\''));
        words << QRegularExpression::escape(name);
    }
    return words;
}

} // namespace

ScriptHighlighter::ScriptHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      m_keywords(QStringLiteral("\\b(%1)\\b").arg(keywordList().join(QLatin1Char('|'))),
                 QRegularExpression::CaseInsensitiveOption) {
    m_keyword.setFontWeight(QFont::Bold);
    m_keyword.setForeground(QColor(0x00, 0x00, 0x80));
    m_comment.setForeground(QColor(0x00, 0x80, 0x00));
    m_comment.setFontItalic(true);
    m_string.setForeground(QColor(0x80, 0x00, 0x80));
    m_number.setForeground(QColor(0x00, 0x60, 0xA0));
    m_reference.setForeground(QColor(0xA0, 0x40, 0x00));
}

void ScriptHighlighter::highlightBlock(const QString& text) {
    static const QRegularExpression number(QStringLiteral("\\b\\d+(\\.\\d+)?([eE][+-]?\\d+)?\\b"));
    // A "<" followed by a letter or underscore, then anything but <, >, ; or a newline, up to ">".
    // So "a < b" stays uncoloured.
    static const QRegularExpression reference(QStringLiteral("<[A-Za-z_][^<>;\\n]*>"));
    for (auto it = m_keywords.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(m.capturedStart(), m.capturedLength(), m_keyword);
    }
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(m.capturedStart(), m.capturedLength(), m_number);
    }
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(m.capturedStart(), m.capturedLength(), m_reference);
    }

    // strings and comments last, in reading order, so that each hides what looks like code
    const int n = text.size();
    int i = 0;
    // The first block reports -1, which equals Normal.
    int state = previousBlockState();
    // Formats from i through the end marker, or to the line end when it is missing. It moves i
    // past the formatted span and returns whether the marker was found.
    auto closeComment = [&](int from, const QString& end) {
        const int e = text.indexOf(end, from);
        const int stop = e < 0 ? n : e + end.size();
        setFormat(i, stop - i, m_comment);
        i = stop;
        return e >= 0;
    };
    // A comment left open by the previous line continues from column 0. If it is still open, the
    // whole line is comment and the state passes on.
    if (state == InBrace && !closeComment(0, QStringLiteral("}"))) {
        setCurrentBlockState(InBrace);
        return;
    }
    if (state == InParenStar && !closeComment(0, QStringLiteral("*)"))) {
        setCurrentBlockState(InParenStar);
        return;
    }
    setCurrentBlockState(Normal);
    while (i < n) {
        const QChar c = text[i];
        // A // comment takes the rest of the line and never carries over, so the state stays
        // Normal.
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            setFormat(i, n - i, m_comment);
            return;
        }
        if (c == u'{') {
            if (!closeComment(i + 1, QStringLiteral("}"))) {
                setCurrentBlockState(InBrace);
                return;
            }
            continue;
        }
        if (c == u'(' && i + 1 < n && text[i + 1] == u'*') {
            if (!closeComment(i + 2, QStringLiteral("*)"))) {
                setCurrentBlockState(InParenStar);
                return;
            }
            continue;
        }
        if (c == u'\'' || c == u'"') {
            // The string runs to the next matching quote. An unclosed string colours the rest of
            // the line and does not carry into the next one.
            const int e = text.indexOf(c, i + 1);
            const int stop = e < 0 ? n : e + 1;
            setFormat(i, stop - i, m_string);
            i = stop;
            continue;
        }
        ++i;
    }
}

} // namespace quandor
