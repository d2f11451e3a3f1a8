/*
 * Turns the page's selection and sort tables into SQL text. GetWhere first reads the field table
 * into a name-to-type-word hash, then walks the selection rows, builds each row's condition with
 * SelectionTerm and joins neighbouring rows of one field by or and the groups by and. GetOrderBy
 * joins the sort rows into one list. Values become literals through TextLiteral and NumberLiteral.
 * PositionScope keeps each walked dataset's position and holds its controls' repaint until the
 * walk ends.
 */
#include "app/selectsql.h"

#include "platform/data/dataset.h"
#include "platform/firebird/query.h"
#include "platform/firebird/sqltext.h"

#include <QHash>
#include <QRegularExpression>

namespace quandor {

namespace {

const QChar Q = u'"';

// Upper case letter by letter, as the system's ANSI rules do it ("ß" stays).
QString ansiUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

// Inner quotes are doubled: a"b becomes "a""b".
QString quoted(const QString& text) {
    return Q + QString(text).replace(Q, QStringLiteral("\"\"")) + Q;
}

enum class Kind { Text, Date, Number };

// Only the first letter counts: "Date", "DTime" and "DateTime" give Date; "Integer", "Float",
// "Boolean", "Blob" and an empty word give Number.
Kind kindOf(const QString& typeWord) {
    if (typeWord.startsWith(u'S')) return Kind::Text;
    if (typeWord.startsWith(u'D')) return Kind::Date;
    return Kind::Number;
}

// Restores a dataset's position and lets its controls repaint once, also on failure.
class PositionScope {
  public:
    explicit PositionScope(TDataSet& ds) : m_ds(ds), m_recNo(ds.RecNo()) { ds.DisableControls(); }
    ~PositionScope() {
        if (m_recNo > 0) m_ds.SetRecNo(m_recNo);
        m_ds.EnableControls();
    }
    PositionScope(const PositionScope&) = delete;
    PositionScope& operator=(const PositionScope&) = delete;

  private:
    TDataSet& m_ds;
    int m_recNo;
};

} // namespace

QString StripNegation(const QString& fieldName) {
    return fieldName.startsWith(kNegation) ? fieldName.mid(kNegation.size()) : fieldName;
}

QString TypeWordOf(const TFIBColumn& column) {
    switch (column.SQLType) {
    case fbsql::Varying:
    case fbsql::Text:
        return QStringLiteral("String");
    case fbsql::Blob:
        // Sub-type 1 marks a text blob, so memos count as text.
        return column.SubType == 1 ? QStringLiteral("String") : QStringLiteral("Blob");
    case fbsql::Date:
        return QStringLiteral("Date");
    case fbsql::Time:
        return QStringLiteral("DTime");
    case fbsql::Timestamp:
        return QStringLiteral("DateTime");
    case fbsql::Short:
    case fbsql::Long:
    case fbsql::Int64:
        // A negative scale marks a scaled number, such as NUMERIC(9,2) kept as an integer with
        // scale -2, which is written as Float.
        return column.Scale < 0 ? QStringLiteral("Float") : QStringLiteral("Integer");
    case fbsql::Float:
    case fbsql::Double:
    case fbsql::DFloat:
        return QStringLiteral("Float");
    case fbsql::Boolean:
        return QStringLiteral("Boolean");
    default:
        return QStringLiteral("Blob");
    }
}

QString TextLiteral(const QString& value) {
    // Upper-cased because text conditions compare Upper(field); date values pass through here too.
    return quoted(ansiUpper(value));
}

QString NumberLiteral(const QString& value) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    // Examples: "1,5" gives 1.5, "-3" stays -3, while "1e3" or "12 " are quoted.
    if (number.match(value).hasMatch()) return QString(value).replace(u',', u'.');
    return quoted(value); // the database converts it or says why not
}

QString SelectionTerm(const QString& field, const QString& from, const QString& to, bool negated,
                      const QString& typeWord) {
    const Kind kind = kindOf(typeWord);
    const QString e = kind == Kind::Text ? QStringLiteral("Upper(") + field + u')' : field;
    const auto literal = [kind](const QString& v) {
        return kind == Kind::Number ? NumberLiteral(v) : TextLiteral(v);
    };
    QString result;
    if (to.isEmpty()) {
        if (from.isEmpty()) return QString();
        // A % or _ in the from value makes a like pattern, written as text even for number fields.
        if (from.contains(u'%') || from.contains(u'_'))
            result = e + QStringLiteral(" like ") + TextLiteral(from);
        else
            result = e + QStringLiteral(" >= ") + literal(from);
    } else if (!from.isEmpty()) {
        if (from.compare(to, Qt::CaseInsensitive) == 0)
            result = e + QStringLiteral(" = ") + literal(from);
        else if (kind == Kind::Number)
            result = e + QStringLiteral(" >= ") + literal(from) + QStringLiteral(" and ") + field +
                     QStringLiteral(" <= ") + literal(to);
        else
            result = e + QStringLiteral(" >= ") + literal(from) + QStringLiteral(" and ") + e +
                     QStringLiteral(" <= ") + literal(to);
    } else {
        result = e + QStringLiteral(" <= ") + literal(to);
    }
    // Example: field KDNR, type "Integer", from 100, to 200, negated gives not (KDNR >= 100 and
    // KDNR <= 200); text field NAME with from "m%" gives (Upper(NAME) like "M%").
    return (negated ? QStringLiteral("not (") : QStringLiteral("(")) + result + u')';
}

QString GetWhere(TDataSet& selektion, TDataSet& tablefields) {
    QHash<QString, QString> types;
    if (tablefields.Active()) {
        PositionScope keep(tablefields);
        for (tablefields.First(); !tablefields.Eof(); tablefields.Next()) {
            const QString name = tablefields.FieldByName(QStringLiteral("Feldname")).AsString();
            if (!types.contains(name))
                types.insert(name, tablefields.FieldByName(QStringLiteral("Datentyp")).AsString());
        }
    }
    QString w, g, p, t;
    if (!selektion.Active()) return w;
    PositionScope keep(selektion);
    for (selektion.First(); !selektion.Eof(); selektion.Next()) {
        const QString r = selektion.FieldByName(QStringLiteral("Feldname")).AsString();
        const QString n = StripNegation(r);
        const QString v = selektion.FieldByName(QStringLiteral("von")).AsString();
        const QString b = selektion.FieldByName(QStringLiteral("bis")).AsString();
        const auto type = types.constFind(n);
        // t carries over: a row whose field is not in the field table keeps the previous row's
        // type word, and at the first row none, which counts as number.
        if (type != types.constEnd()) t = *type;
        const QString c = SelectionTerm(n, v, b, r.startsWith(kNegation), t);
        // Rows form a group only while they follow each other; a group whose first terms are empty
        // takes the first non-empty one, and later empty terms are skipped.
        if (n == p) {
            if (g.isEmpty())
                g = c;
            else if (!c.isEmpty())
                g += QStringLiteral(" or ") + c;
        } else {
            if (!g.isEmpty())
                w = w.isEmpty() ? u'(' + g + u')' : w + QStringLiteral(" and (") + g + u')';
            g = c;
        }
        p = n;
    }
    // A single group stays without extra parentheses; BuildSelectSQL wraps the whole text anyway.
    if (!g.isEmpty()) w = w.isEmpty() ? g : w + QStringLiteral(" and (") + g + u')';
    return w;
}

QString GetOrderBy(TDataSet& sortierung) {
    QString o;
    if (!sortierung.Active()) return o;
    PositionScope keep(sortierung);
    for (sortierung.First(); !sortierung.Eof(); sortierung.Next()) {
        // Example: NAME with steigend and DATUM with any other text give "NAME asc, DATUM desc".
        const bool ascending = sortierung.FieldByName(QStringLiteral("Sortierung"))
                                   .AsString()
                                   .compare(QStringLiteral("Steigend"), Qt::CaseInsensitive) == 0;
        const QString s = sortierung.FieldByName(QStringLiteral("Feldname")).AsString() +
                          (ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
        o = o.isEmpty() ? s : o + QStringLiteral(", ") + s;
    }
    return o;
}

QString BuildSelectSQL(const QString& querySql, const QString& where, const QString& orderBy) {
    // One line first: a condition added after a line comment would be commented out.
    QString sql = sqltext::singleLine(querySql).trimmed();
    // The extra parentheses keep the page's or terms from binding with the query's own condition.
    if (!where.isEmpty()) sql = sqltext::addWhere(sql, u'(' + where + u')');
    if (!orderBy.isEmpty()) sql = sqltext::setOrderClause(sql, orderBy);
    return sqltext::singleLine(sql); // a value from a stored selection may hold a line break
}

} // namespace quandor
