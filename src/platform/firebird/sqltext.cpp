/*
 * Rewrites SQL text without a full parser. A tokenizer splits the text into words, quoted
 * literals, ":name" parameters, parentheses and other single characters, each tagged with its
 * parenthesis depth, and drops whitespace and comments. The public functions look only at
 * top-level (depth 0) words to find ORDER BY, WHERE and the keywords that end a where clause, then
 * splice the original text at the tokens' character offsets, so comments and spacing elsewhere
 * survive. Each of them tokenizes afresh; singleLine scans characters on its own.
 */
#include "platform/firebird/sqltext.h"

#include <vector>

namespace quandor::sqltext {

namespace {

enum class Kind { Word, Literal, Param, Open, Close, Other };

// start and end are half-open character offsets into the source; depth is taken before an opening
// parenthesis and after a closing one, so a matching pair carries the same outer depth.
struct Token {
    Kind kind;
    qsizetype start;
    qsizetype end;
    int depth;
    QString upper; // words only
};

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            while (i < n && s.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            // An unterminated block comment swallows the rest of the text.
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == u'\'' || c == u'"') {
            // A doubled quote stays inside the literal, e.g. 'it''s' is one token; double-quoted
            // identifiers are literals too, so keyword-like names in them are never matched. An
            // unterminated literal runs to the end.
            const qsizetype start = i++;
            while (i < n) {
                if (s.at(i) == c) {
                    if (i + 1 < n && s.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({Kind::Literal, start, i, depth, {}});
        } else if (c == u':' && i + 1 < n && isWordChar(s.at(i + 1))) {
            const qsizetype start = i++;
            while (i < n && isWordChar(s.at(i)))
                ++i;
            out.push_back({Kind::Param, start, i, depth, {}});
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(s.at(i)))
                ++i;
            // Keywords are compared on this upper-cased copy, so matching ignores case.
            out.push_back({Kind::Word, start, i, depth, s.mid(start, i - start).toUpper()});
        } else if (c == u'(') {
            out.push_back({Kind::Open, i, i + 1, depth++, {}});
            ++i;
        } else if (c == u')') {
            // A stray closing parenthesis clamps at zero instead of pushing later tokens below the
            // top level.
            depth = depth > 0 ? depth - 1 : 0;
            out.push_back({Kind::Close, i, i + 1, depth, {}});
            ++i;
        } else {
            out.push_back({Kind::Other, i, i + 1, depth, {}});
            ++i;
        }
    }
    return out;
}

// Depth 0 only, so keywords inside subqueries or parentheses never count.
bool isWord(const std::vector<Token>& t, size_t i, const char16_t* w) {
    return i < t.size() && t[i].kind == Kind::Word && t[i].depth == 0 && t[i].upper == w;
}

// Top-level keyword that ends a where clause (and so marks where one would be inserted);
// returns its token index or t.size().
size_t clauseEnd(const std::vector<Token>& t, size_t from, bool includeOrder = true) {
    for (size_t i = from; i < t.size(); ++i) {
        if (t[i].depth != 0 || t[i].kind != Kind::Word) continue;
        const QString& w = t[i].upper;
        if ((w == u"GROUP" || w == u"ORDER") && isWord(t, i + 1, u"BY")) {
            if (w == u"ORDER" && !includeOrder) continue;
            return i;
        }
        if (w == u"HAVING" || w == u"PLAN" || w == u"UNION" || w == u"ROWS") return i;
        if (w == u"FOR" && isWord(t, i + 1, u"UPDATE")) return i;
        if (w == u"WITH" && isWord(t, i + 1, u"LOCK")) return i;
    }
    return t.size();
}

// End of an order clause: ROWS, FOR UPDATE, WITH LOCK or the end of the text.
size_t orderEnd(const std::vector<Token>& t, size_t from) {
    for (size_t i = from; i < t.size(); ++i) {
        if (t[i].depth != 0 || t[i].kind != Kind::Word) continue;
        if (t[i].upper == u"ROWS") return i;
        if (t[i].upper == u"FOR" && isWord(t, i + 1, u"UPDATE")) return i;
        if (t[i].upper == u"WITH" && isWord(t, i + 1, u"LOCK")) return i;
    }
    return t.size();
}

// Index of the top-level ORDER of "ORDER BY" after the last UNION, or t.size().
size_t findOrder(const std::vector<Token>& t) {
    // A UNION resets the result, so only an ORDER BY after the last UNION is found.
    size_t found = t.size();
    for (size_t i = 0; i < t.size(); ++i) {
        if (isWord(t, i, u"UNION")) found = t.size();
        if (isWord(t, i, u"ORDER") && isWord(t, i + 1, u"BY")) found = i;
    }
    return found;
}

QString rtrim(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1).isSpace())
        --e;
    return s.left(e);
}

// E.g. "select * from t  ", "where x=1", " rows 5" gives "select * from t where x=1 rows 5":
// exactly one blank on each side, none when a side is empty.
QString joinAround(const QString& before, const QString& middle, const QString& after) {
    QString r = rtrim(before);
    if (!r.isEmpty()) r += u' ';
    r += middle;
    const QString a = after.trimmed();
    if (!a.isEmpty()) r += u' ' + a;
    return r;
}

} // namespace

// E.g. "select * from t where id = :ID and n = :N" gives "select * from t where id = ? and n = ?"
// with names ID, N; text between parameters is copied verbatim.
ParsedStatement parseParams(const QString& sql) {
    const auto t = tokenize(sql);
    ParsedStatement out;
    size_t limit = t.size();
    if (!t.empty() && t[0].kind == Kind::Word) {
        const QString& w = t[0].upper;
        // limit 0 makes the loop below find no parameter at all.
        if (w == u"CREATE" || w == u"ALTER" || w == u"RECREATE") limit = 0;
        if (w == u"EXECUTE" && t.size() > 1 && t[1].upper == u"BLOCK") {
            for (size_t i = 2; i < t.size(); ++i)
                if (isWord(t, i, u"AS")) {
                    // Only the header before the block's top-level AS is searched.
                    limit = i;
                    break;
                }
        }
    }
    qsizetype pos = 0;
    for (size_t i = 0; i < limit; ++i) {
        if (t[i].kind != Kind::Param) continue;
        out.sql += sql.mid(pos, t[i].start - pos);
        out.sql += u'?';
        out.names << sql.mid(t[i].start + 1, t[i].end - t[i].start - 1);
        pos = t[i].end;
    }
    out.sql += sql.mid(pos);
    return out;
}

QString orderClause(const QString& sql) {
    const auto t = tokenize(sql);
    const size_t o = findOrder(t);
    if (o == t.size()) return {};
    const size_t e = orderEnd(t, o + 2);
    // "order by" with nothing after it yields an empty clause.
    if (o + 2 >= e) return {};
    // From the first token after BY to the end of the last one before the stopping keyword, so
    // trailing blanks and comments are left out.
    const qsizetype from = t[o + 2].start;
    const qsizetype to = t[e - 1].end;
    return sql.mid(from, to - from);
}

QString setOrderClause(const QString& sql, const QString& clause) {
    const auto t = tokenize(sql);
    const size_t o = findOrder(t);
    const QString c = clause.trimmed();
    const QString part = c.isEmpty() ? QString() : QStringLiteral("order by ") + c;
    // Without an order clause the new one goes before ROWS, FOR UPDATE or WITH LOCK, or at the
    // end.
    if (o == t.size()) {
        if (part.isEmpty()) return sql;
        const size_t e = orderEnd(t, 0);
        const qsizetype at = e == t.size() ? sql.size() : t[e].start;
        return joinAround(sql.left(at), part, sql.mid(at));
    }
    const size_t e = orderEnd(t, o + 2);
    const qsizetype at = e == t.size() ? sql.size() : t[e].start;
    // Removal joins the text before ORDER and after the clause with a single blank.
    if (part.isEmpty()) return rtrim(rtrim(sql.left(t[o].start)) + u' ' + sql.mid(at).trimmed());
    return joinAround(sql.left(t[o].start), part, sql.mid(at));
}

QString addWhere(const QString& sql, const QString& condition) {
    const auto t = tokenize(sql);
    size_t w = t.size();
    for (size_t i = 0; i < t.size(); ++i) {
        // Only the first select of a union is searched; without a WHERE, clauseEnd stops at the
        // UNION, so the new where also lands in the first select.
        if (isWord(t, i, u"UNION")) break;
        if (isWord(t, i, u"WHERE")) {
            w = i;
            break;
        }
    }
    if (w == t.size()) {
        const size_t e = clauseEnd(t, 0);
        const qsizetype at = e == t.size() ? sql.size() : t[e].start;
        return joinAround(sql.left(at), QStringLiteral("where ") + condition, sql.mid(at));
    }
    const size_t e = clauseEnd(t, w + 1);
    const qsizetype at = e == t.size() ? sql.size() : t[e].start;
    bool hasOr = false;
    for (size_t i = w + 1; i < e; ++i)
        if (isWord(t, i, u"OR")) hasOr = true;
    QString head = rtrim(sql.left(at));
    // E.g. "where a=1 or b=2 order by c" with "x=3" gives "where (a=1 or b=2) and x=3 order by c".
    if (hasOr && w + 1 < e) {
        const qsizetype bodyStart = t[w + 1].start;
        head = sql.left(bodyStart) + u'(' + rtrim(sql.mid(bodyStart, at - bodyStart)) + u')';
    }
    return joinAround(head, QStringLiteral("and ") + condition, sql.mid(at));
}

QString singleLine(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    QChar quote;        // the quote of the literal we are in, or none
    bool block = false; // inside /* ... */
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\r' || c == u'\n') {
            // A CR LF pair becomes one blank; line breaks inside literals and block comments are
            // turned into blanks too, since this check comes first.
            if (c == u'\r' && i + 1 < n && sql.at(i + 1) == u'\n') ++i;
            out += u' ';
            continue;
        }
        if (!quote.isNull()) {
            // With 'it''s' the second quote closes the literal and the third opens it again.
            if (c == quote) quote = QChar(); // a doubled quote reopens at once
        } else if (block) {
            if (c == u'*' && i + 1 < n && sql.at(i + 1) == u'/') {
                out += QStringLiteral("*/");
                ++i;
                block = false;
                continue;
            }
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            out += QStringLiteral("/*");
            ++i;
            block = true;
            continue;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // Stops before the line break, which the next pass turns into a blank.
            while (i + 1 < n && sql.at(i + 1) != u'\r' && sql.at(i + 1) != u'\n')
                ++i;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace quandor::sqltext
