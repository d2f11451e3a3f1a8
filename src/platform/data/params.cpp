/*
 * Holds the parameters of an SQL statement and finds the :name references in its text.
 * FindSQLParams scans the text once, skipping quoted literals and both comment styles. ParseSQL
 * can rebuild the parameter list from those references and replaces each reference with a
 * positional ?. Parameters are found by name without regard to case.
 */
#include "platform/data/params.h"

namespace quandor {

void TParam::SetValue(const Variant& value) {
    // An unassigned value is stored as Null.
    m_value = value.isUnassigned() ? Variant::Null() : value;
}

void TParam::set(const Variant& v, TFieldType type) {
    m_value = v;
    // Only a parameter without a type yet takes the given one.
    if (DataType == ftUnknown) DataType = type;
}

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

} // namespace

// Each reference records its name, the colon's offset and its length including the colon: "id =
// :Id" gives Id at 5 with length 3. An unclosed literal or block comment runs to the end of the
// text.
std::vector<TSQLParamRef> FindSQLParams(const QString& sql) {
    std::vector<TSQLParamRef> refs;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A literal ends at the next lone quote of its kind; a doubled one stays inside.
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote.
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':') {
            // A double colon is skipped as a whole, so a :: cast never yields a parameter; a colon
            // without name characters after it is ignored.
            if (i + 1 < n && sql[i + 1] == u':') {
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (j > i + 1) refs.push_back({sql.mid(i + 1, j - i - 1), i, j - i});
            i = j;
        } else {
            ++i;
        }
    }
    return refs;
}

TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
    // Duplicate names are not checked; FindParam returns the earlier one.
    m_items.emplace_back(name, type, paramType);
    return m_items.back();
}

TParam* TParams::FindParam(const QString& name) {
    for (auto& p : m_items)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const TParam* TParams::FindParam(const QString& name) const {
    for (const auto& p : m_items)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) {
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' nicht gefunden").arg(name));
    return *p;
}

void TParams::Remove(const QString& name) {
    // Removes only the first parameter with that name.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->Name.compare(name, Qt::CaseInsensitive) == 0) {
            m_items.erase(it);
            return;
        }
    }
}

QString TParams::ParseSQL(const QString& sql, bool doCreate) {
    const auto refs = FindSQLParams(sql);
    // With doCreate the list is rebuilt with one input parameter of unknown type per distinct
    // name, in first-use order, with names compared without case.
    if (doCreate) {
        m_items.clear();
        for (const auto& r : refs)
            if (!FindParam(r.Name)) CreateParam(ftUnknown, r.Name, ptInput);
    }
    QString out = sql;
    // Replacing from the last reference back keeps the earlier offsets valid, so "a=:x and b=:y"
    // becomes "a=? and b=?".
    for (auto it = refs.rbegin(); it != refs.rend(); ++it)
        out.replace(it->Position, it->Length, u'?');
    return out;
}

} // namespace quandor
