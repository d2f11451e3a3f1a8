#pragma once

#include <QString>

namespace quandor {

class TDataSet;
struct TFIBColumn;

// The selection page's grids as SQL: the rows of the selection table become the condition
// of a where clause, the rows of the sort table an order-by list. Dialect 1: text literals in
// double quotes.

// The negation marker in front of a selection row's field name.
inline const QString kNegation = QStringLiteral("!_");

// The field name without a leading "!_".
QString StripNegation(const QString& fieldName);

// The type word of a result column: "String" (text and memo), "Date", "DTime" (time),
// "DateTime" (timestamp), "Integer", "Float" (also scaled numbers), else "Blob" or "Boolean".
// Its first letter decides how values are written: "S" text, "D" date, else number.
QString TypeWordOf(const TFIBColumn& column);

// A value as an SQL literal, so that what a user typed can only ever be a value: text and
// dates upper-cased in double quotes (an inner quote doubled); a number bare when it is one
// (sign, digits, "," or "." and digits; the comma written as a point), else quoted.
QString TextLiteral(const QString& value);
QString NumberLiteral(const QString& value);

// One condition of field F with from V and to B, negated or not, for the type word T;
// empty when neither value is given.
QString SelectionTerm(const QString& field, const QString& from, const QString& to, bool negated,
                      const QString& typeWord);

// The where text (without "where") of a selection table (Feldname, von, bis), types from a
// field table (Feldname, Datentyp). Rows of the same field form a group joined by " or ",
// groups are joined by " and ". The selection table's position is kept.
QString GetWhere(TDataSet& selektion, TDataSet& tablefields);

// The order-by text (without "order by") of a sort table (Feldname, Sortierung): "steigend"
// (case ignored) ascending, anything else descending.
QString GetOrderBy(TDataSet& sortierung);

// The report query's statement on one line, the where text added to its main where clause
// in parentheses and the order text replacing its order clause (or added).
QString BuildSelectSQL(const QString& querySql, const QString& where, const QString& orderBy);

} // namespace quandor
