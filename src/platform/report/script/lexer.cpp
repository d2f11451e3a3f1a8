/*
 * Turns script source into tokens, one per call to next(), for the parser. Each call first skips
 * blanks and the three comment forms. It then reads a name or keyword, a decimal or hex number, a
 * quoted string joined with # char codes, a double-quoted string or an operator. The constructor
 * records where each line starts, so positionOf maps any offset to a line and column shifted by
 * the given first line and column; tokens and syntax errors both use it. seek and matchAngle let
 * the parser scan a <...> reference on its own and then resume reading behind it.
 */
#include "platform/report/script/lexer.h"

#include "platform/report/script/scripterror.h"

#include <QHash>
#include <algorithm>

namespace quandor {

// The message puts line and column in front of the reason, while reason, line and column are also
// kept separately for callers that want them apart.
EScriptSyntaxError::EScriptSyntaxError(const QString& reason, int line, int column)
    : Exception(QStringLiteral("Zeile %1, Spalte %2: %3").arg(line).arg(column).arg(reason)),
      m_reason(reason), m_line(line), m_column(column) {}

namespace script {

namespace {

// Built once, on first use. next() looks names up by their upper-case form, so "Begin", "BEGIN"
// and "begin" all give KwBegin; tokenName searches the table the other way round to name keyword
// tokens.
const QHash<QString, Tok>& keywords() {
    static const QHash<QString, Tok> table = {
        {QStringLiteral("AND"), Tok::KwAnd},
        {QStringLiteral("ARRAY"), Tok::KwArray},
        {QStringLiteral("BEGIN"), Tok::KwBegin},
        {QStringLiteral("CASE"), Tok::KwCase},
        {QStringLiteral("CONST"), Tok::KwConst},
        {QStringLiteral("DIV"), Tok::KwDiv},
        {QStringLiteral("DO"), Tok::KwDo},
        {QStringLiteral("DOWNTO"), Tok::KwDownto},
        {QStringLiteral("ELSE"), Tok::KwElse},
        {QStringLiteral("END"), Tok::KwEnd},
        {QStringLiteral("EXCEPT"), Tok::KwExcept},
        {QStringLiteral("EXIT"), Tok::KwExit},
        {QStringLiteral("FINALLY"), Tok::KwFinally},
        {QStringLiteral("FOR"), Tok::KwFor},
        {QStringLiteral("FUNCTION"), Tok::KwFunction},
        {QStringLiteral("IF"), Tok::KwIf},
        {QStringLiteral("IN"), Tok::KwIn},
        {QStringLiteral("IS"), Tok::KwIs},
        {QStringLiteral("MOD"), Tok::KwMod},
        {QStringLiteral("NIL"), Tok::KwNil},
        {QStringLiteral("NOT"), Tok::KwNot},
        {QStringLiteral("OF"), Tok::KwOf},
        {QStringLiteral("OR"), Tok::KwOr},
        {QStringLiteral("OUT"), Tok::KwOut},
        {QStringLiteral("PROCEDURE"), Tok::KwProcedure},
        {QStringLiteral("PROGRAM"), Tok::KwProgram},
        {QStringLiteral("RAISE"), Tok::KwRaise},
        {QStringLiteral("REPEAT"), Tok::KwRepeat},
        {QStringLiteral("SHL"), Tok::KwShl},
        {QStringLiteral("SHR"), Tok::KwShr},
        {QStringLiteral("THEN"), Tok::KwThen},
        {QStringLiteral("TO"), Tok::KwTo},
        {QStringLiteral("TRY"), Tok::KwTry},
        {QStringLiteral("UNTIL"), Tok::KwUntil},
        {QStringLiteral("USES"), Tok::KwUses},
        {QStringLiteral("VAR"), Tok::KwVar},
        {QStringLiteral("WHILE"), Tok::KwWhile},
        {QStringLiteral("WITH"), Tok::KwWith},
        {QStringLiteral("XOR"), Tok::KwXor},
    };
    return table;
}

// QChar::isLetter accepts any Unicode letter, so names may start with letters outside ASCII.
bool isIdentStart(QChar c) {
    return c == u'_' || c.isLetter();
}
// After the first character, any Unicode letter or number may follow, while isDigit below only
// takes ASCII 0-9 for number literals.
bool isIdentChar(QChar c) {
    return c == u'_' || c.isLetterOrNumber();
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(QChar c) {
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

Lexer::Lexer(const QString& source, int firstLine, int firstColumn)
    : m_src(source), m_firstLine(firstLine), m_firstColumn(firstColumn) {
    // The first line starts at offset 0, so positionOf finds an entry for every offset from 0 on.
    m_lineStarts.push_back(0);
    for (int i = 0; i < m_src.size(); ++i) {
        const QChar c = m_src[i];
        // "\r\n" counts as one break because only its '\n' opens a line; a lone '\r' or '\n'
        // counts on its own. The next line starts just behind the break, so "a\r\nb" gives line
        // starts 0 and 3.
        if (c == u'\n' || (c == u'\r' && !(i + 1 < m_src.size() && m_src[i + 1] == u'\n')))
            m_lineStarts.push_back(i + 1);
    }
}

void Lexer::seek(int offset) {
    // Only moves the read position; the next call to next() skips blanks and comments from there.
    m_pos = offset;
}

void Lexer::positionOf(int offset, int& line, int& column) const {
    // index of the last line start at or before offset
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    // upper_bound finds the first line start past the offset, and one before it is the line
    // holding the offset.
    const int index = static_cast<int>(it - m_lineStarts.begin()) - 1;
    line = m_firstLine + index;
    column = offset - m_lineStarts[index] + (index == 0 ? m_firstColumn : 1);
}

void Lexer::fail(const QString& reason, int offset) const {
    int line, column;
    // The error carries the place of the given offset, which callers set to where the bad token,
    // code or comment starts.
    positionOf(offset, line, column);
    throw EScriptSyntaxError(reason, line, column);
}

void Lexer::skipBlanksAndComments() {
    const int n = m_src.size();
    // Loops because blanks and comments may follow each other in any order; stops at the first
    // other character or at the end.
    while (m_pos < n) {
        const QChar c = m_src[m_pos];
        if (c.isSpace()) {
            ++m_pos;
        } else if (c == u'/' && m_pos + 1 < n && m_src[m_pos + 1] == u'/') {
            // A line comment stops before the line break, which the next turn then skips as a
            // blank.
            while (m_pos < n && m_src[m_pos] != u'\n' && m_src[m_pos] != u'\r')
                ++m_pos;
        } else if (c == u'{') {
            // A brace comment ends at the first '}'; comments do not nest, so "{ a { b } c }" ends
            // after b and leaves " c }" to be read.
            const int end = m_src.indexOf(u'}', m_pos + 1);
            if (end < 0) fail(QStringLiteral("Kommentar ohne Ende"), m_pos);
            m_pos = end + 1;
        } else if (c == u'(' && m_pos + 1 < n && m_src[m_pos + 1] == u'*') {
            const int end = m_src.indexOf(QStringLiteral("*)"), m_pos + 2);
            // An unclosed comment is reported at its opening, not at the end of the text.
            if (end < 0) fail(QStringLiteral("Kommentar ohne Ende"), m_pos);
            m_pos = end + 2;
        } else {
            break;
        }
    }
}

int Lexer::matchAngle(int offset) const {
    // Counts '<' and '>' from offset, which is the opening '<'; the match is the '>' that brings
    // the count back to zero. Example: "<SUM(<ds."F">)>" from 0 returns 15, just behind the last
    // character.
    int depth = 0;
    const int n = m_src.size();
    for (int i = offset; i < n; ++i) {
        const QChar c = m_src[i];
        // Quoted text in either quote kind is jumped over, so a '>' inside a field name does not
        // count; a quote with no partner gives -1.
        if (c == u'\'' || c == u'"') {
            const int end = m_src.indexOf(c, i + 1);
            if (end < 0) return -1;
            i = end;
        } else if (c == u'<') {
            ++depth;
        } else if (c == u'>') {
            if (--depth == 0) return i + 1;
        } else if (c == u'\n' || c == u'\r' || c == u';') {
            // A line break or ';' ends the search with -1, so a reference never spans lines or
            // statements.
            return -1;
        }
    }
    return -1;
}

Token Lexer::next() {
    skipBlanksAndComments();
    Token t;
    // Offset, line and column are taken after skipping, so they point at the token's first
    // character.
    t.offset = m_pos;
    positionOf(m_pos, t.line, t.column);
    const int n = m_src.size();
    // At the end of the text each further call returns End again.
    if (m_pos >= n) {
        t.kind = Tok::End;
        return t;
    }
    const int start = m_pos;
    const QChar c = m_src[m_pos];
    // Sets the kind and consumes len characters; used for one- and two-character operators.
    auto single = [&](Tok k, int len = 1) {
        t.kind = k;
        m_pos += len;
    };
    // A null QChar at the end of the text, which matches none of the two-character operators
    // below.
    const QChar c1 = m_pos + 1 < n ? m_src[m_pos + 1] : QChar();

    if (isIdentStart(c)) {
        while (m_pos < n && isIdentChar(m_src[m_pos]))
            ++m_pos;
        // System variables carry a trailing '#' (Page#, Line#); "#13" after a name is no
        // such mark but a char code that cannot follow a name anyway.
        if (m_pos < n && m_src[m_pos] == u'#' &&
            !(m_pos + 1 < n && (isDigit(m_src[m_pos + 1]) || m_src[m_pos + 1] == u'$')))
            ++m_pos;
        // text keeps the case as written; with its '#', "PAGE#" can never match a keyword.
        t.text = m_src.mid(start, m_pos - start);
        const auto kw = keywords().constFind(t.text.toUpper());
        t.kind = kw == keywords().constEnd() ? Tok::Ident : *kw;
    } else if (isDigit(c) || (c == u'$' && isHexDigit(c1))) {
        if (c == u'$') {
            ++m_pos;
            qint64 v = 0;
            while (m_pos < n && isHexDigit(m_src[m_pos])) {
                v = v * 16 + QString(m_src[m_pos]).toInt(nullptr, 16);
                // Hex values are limited to 32 unsigned bits: "$FFFFFFFF" gives 4294967295, one
                // more digit fails at the '$'.
                if (v > 0xFFFFFFFFLL) fail(QStringLiteral("Zahl zu groß"), start);
                ++m_pos;
            }
            t.kind = Tok::Integer;
            t.intValue = v;
        } else {
            bool isFloat = false;
            while (m_pos < n && isDigit(m_src[m_pos]))
                ++m_pos;
            // A '.' belongs to the number only when a digit follows, so "1..5" lexes as Integer 1,
            // DotDot, Integer 5.
            if (m_pos + 1 < n && m_src[m_pos] == u'.' && isDigit(m_src[m_pos + 1])) {
                isFloat = true;
                ++m_pos;
                while (m_pos < n && isDigit(m_src[m_pos]))
                    ++m_pos;
            }
            if (m_pos < n && (m_src[m_pos] == u'e' || m_src[m_pos] == u'E')) {
                int p = m_pos + 1;
                if (p < n && (m_src[p] == u'+' || m_src[p] == u'-')) ++p;
                // The exponent is taken only when at least one digit follows the optional sign:
                // "1e3" is Float 1000, while in "2e" the number ends before the 'e', which then
                // starts an identifier.
                if (p < n && isDigit(m_src[p])) {
                    isFloat = true;
                    m_pos = p;
                    while (m_pos < n && isDigit(m_src[m_pos]))
                        ++m_pos;
                }
            }
            const QString text = m_src.mid(start, m_pos - start);
            bool ok = false;
            if (!isFloat) {
                t.intValue = text.toLongLong(&ok);
                if (ok) {
                    t.kind = Tok::Integer;
                } else {
                    isFloat = true; // too big for 64 bits: read it as a float
                }
            }
            if (isFloat) {
                t.kind = Tok::Float;
                t.floatValue = text.toDouble(&ok);
                if (!ok) fail(QStringLiteral("Ungültige Zahl"), start);
            }
            // For both kinds text holds the number as written.
            t.text = text;
        }
    } else if (c == u'\'' || c == u'#') {
        // 'abc'#13#10'def' is one string
        QString value;
        // Joins quoted parts and char codes written without anything between them; any other
        // character, a blank included, ends the token.
        while (m_pos < n) {
            const QChar d = m_src[m_pos];
            if (d == u'\'') {
                ++m_pos;
                for (;;) {
                    // Single-quoted strings may not cross a line break; the error points at the
                    // token's start.
                    if (m_pos >= n || m_src[m_pos] == u'\n' || m_src[m_pos] == u'\r')
                        fail(QStringLiteral("Zeichenkette ohne Ende"), start);
                    if (m_src[m_pos] == u'\'') {
                        // A doubled quote inside the string stands for one quote: 'it''s' gives
                        // it's.
                        if (m_pos + 1 < n && m_src[m_pos + 1] == u'\'') {
                            value += u'\'';
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    value += m_src[m_pos++];
                }
            } else if (d == u'#') {
                const int codeStart = m_pos;
                ++m_pos;
                qint64 code = 0;
                int digits = 0;
                if (m_pos < n && m_src[m_pos] == u'$') {
                    ++m_pos;
                    // At most 8 digits are read; "#$" reads hex, a plain '#' reads decimal, so
                    // "#13" and "#$0D" both give code 13.
                    while (m_pos < n && isHexDigit(m_src[m_pos]) && digits < 8) {
                        code = code * 16 + QString(m_src[m_pos]).toInt(nullptr, 16);
                        ++m_pos;
                        ++digits;
                    }
                } else {
                    while (m_pos < n && isDigit(m_src[m_pos]) && digits < 8) {
                        code = code * 10 + (m_src[m_pos].unicode() - u'0');
                        ++m_pos;
                        ++digits;
                    }
                }
                // A code must fit one UTF-16 unit; above 0xFFFF, or with no digits after '#', the
                // token fails at the '#'.
                if (digits == 0 || code > 0xFFFF)
                    fail(QStringLiteral("Ungültiger Zeichencode"), codeStart);
                value += QChar(static_cast<char16_t>(code));
            } else {
                break;
            }
        }
        t.kind = Tok::String;
        t.text = value;
    } else if (c == u'"') {
        QString value;
        ++m_pos;
        // Double-quoted strings may span lines; only the end of the text is an error. A doubled "
        // stands for one.
        for (;;) {
            if (m_pos >= n) fail(QStringLiteral("Zeichenkette ohne Ende"), start);
            if (m_src[m_pos] == u'"') {
                if (m_pos + 1 < n && m_src[m_pos + 1] == u'"') {
                    value += u'"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            value += m_src[m_pos++];
        }
        // Kept as its own kind so the parser can take it as a field name after a dot.
        t.kind = Tok::DqString;
        t.text = value;
    } else {
        switch (c.unicode()) {
        case u'+':
            single(Tok::Plus);
            break;
        case u'-':
            single(Tok::Minus);
            break;
        case u'*':
            single(Tok::Star);
            break;
        case u'/':
            single(Tok::Slash);
            break;
        case u'=':
            single(Tok::Eq);
            break;
        case u'<':
            // "<>" always becomes NotEq, so it can never open an empty reference; "< >" with a
            // blank lexes as Less.
            if (c1 == u'>')
                single(Tok::NotEq, 2);
            else if (c1 == u'=')
                single(Tok::LessEq, 2);
            else
                single(Tok::Less);
            break;
        case u'>':
            if (c1 == u'=')
                single(Tok::GreaterEq, 2);
            else
                single(Tok::Greater);
            break;
        case u':':
            if (c1 == u'=')
                single(Tok::Assign, 2);
            else
                single(Tok::Colon);
            break;
        case u'(':
            single(Tok::LParen);
            break;
        case u')':
            single(Tok::RParen);
            break;
        case u'[':
            single(Tok::LBracket);
            break;
        case u']':
            single(Tok::RBracket);
            break;
        case u',':
            single(Tok::Comma);
            break;
        case u';':
            single(Tok::Semicolon);
            break;
        case u'.':
            // ".." is one token for case ranges; a single '.' serves members and ends a program
            // after "end".
            if (c1 == u'.')
                single(Tok::DotDot, 2);
            else
                single(Tok::Dot);
            break;
        case u'^':
            single(Tok::Caret);
            break;
        case u'@':
            single(Tok::At);
            break;
        default:
            // Any other character fails at its own offset.
            fail(QStringLiteral("Unerwartetes Zeichen '%1'").arg(c), m_pos);
        }
        // For operators text is the source slice of one or two characters.
        t.text = m_src.mid(start, m_pos - start);
    }
    // length counts source characters, quotes and doubled quotes included, so it can exceed the
    // length of text.
    t.length = m_pos - start;
    return t;
}

// Names a token kind for syntax error messages.
QString tokenName(Tok kind) {
    switch (kind) {
    case Tok::End:
        return QStringLiteral("Textende");
    case Tok::Ident:
        return QStringLiteral("Bezeichner");
    case Tok::Integer:
    case Tok::Float:
        return QStringLiteral("Zahl");
    case Tok::String:
    case Tok::DqString:
        return QStringLiteral("Zeichenkette");
    case Tok::Plus:
        return QStringLiteral("'+'");
    case Tok::Minus:
        return QStringLiteral("'-'");
    case Tok::Star:
        return QStringLiteral("'*'");
    case Tok::Slash:
        return QStringLiteral("'/'");
    case Tok::Eq:
        return QStringLiteral("'='");
    case Tok::NotEq:
        return QStringLiteral("'<>'");
    case Tok::Less:
        return QStringLiteral("'<'");
    case Tok::Greater:
        return QStringLiteral("'>'");
    case Tok::LessEq:
        return QStringLiteral("'<='");
    case Tok::GreaterEq:
        return QStringLiteral("'>='");
    case Tok::Assign:
        return QStringLiteral("':='");
    case Tok::LParen:
        return QStringLiteral("'('");
    case Tok::RParen:
        return QStringLiteral("')'");
    case Tok::LBracket:
        return QStringLiteral("'['");
    case Tok::RBracket:
        return QStringLiteral("']'");
    case Tok::Comma:
        return QStringLiteral("','");
    case Tok::Semicolon:
        return QStringLiteral("';'");
    case Tok::Colon:
        return QStringLiteral("':'");
    case Tok::Dot:
        return QStringLiteral("'.'");
    case Tok::DotDot:
        return QStringLiteral("'..'");
    case Tok::Caret:
        return QStringLiteral("'^'");
    case Tok::At:
        return QStringLiteral("'@'");
    default:
        break;
    }
    // Keywords are named by searching the table for the value and quoting the lower-case key, e.g.
    // KwBegin gives 'begin'; "?" for a value found nowhere.
    for (auto it = keywords().constBegin(); it != keywords().constEnd(); ++it)
        if (it.value() == kind) return QLatin1Char('\'') + it.key().toLower() + QLatin1Char('\'');
    return QStringLiteral("?");
}

} // namespace script
} // namespace quandor
