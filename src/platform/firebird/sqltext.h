#pragma once

#include <QString>
#include <QStringList>

namespace quandor::sqltext {

// A statement with its ":NAME" parameters replaced by "?"; names in order of occurrence.
// Parameters are found outside quoted texts and comments; names may contain "$". In
// CREATE/ALTER statements nothing is a parameter, in EXECUTE BLOCK only its header
// (":NAME" in a PSQL body is a local variable).
struct ParsedStatement {
    QString sql;
    QStringList names;
};
ParsedStatement parseParams(const QString& sql);

// The top-level order clause (the text after ORDER BY), empty when there is none.
QString orderClause(const QString& sql);
// Replaces the top-level order clause; an empty clause removes it.
QString setOrderClause(const QString& sql, const QString& clause);
// Adds a condition to the main where clause with " and "; a statement without one gets it.
// An own where clause with a top-level OR is put in parentheses so that the condition
// restricts all of it.
QString addWhere(const QString& sql, const QString& condition);
// The statement on one line: line comments ("--" to the end of the line, outside quoted texts
// and block comments) removed, every line break turned into a blank.
QString singleLine(const QString& sql);

} // namespace quandor::sqltext
