/*
 * Tests for the sqltext helpers, which rewrite Firebird statement text without a parser.
 * parseParams turns :NAME parameters into ? placeholders and lists their names, skipping quoted
 * literals, comments and PSQL variables. addWhere merges a condition into the statement's own
 * top-level WHERE. orderClause and setOrderClause read and rewrite the top-level ORDER BY.
 * Sub-selects, quoted text and comments are never taken as the statement's own clauses.
 */
#include "platform/firebird/sqltext.h"

#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

// Names may contain $. The :X, :Y, :C1 and :C2 inside double quotes, single quotes, a line comment
// and a block comment stay as they are.
TEST(SqlText, ParametersWithDollarOutsideLiteralsAndComments) {
    const auto p = sqltext::parseParams(QStringLiteral(
        "Select * from KUNDEN where (NR >  :P$O$NR) and NAME = \"a:X\" and ORT = 'b:Y' "
        "-- :C1\n and PLZ = :PLZ /* :C2 */ and NR = :P$O$NR"));
    // A repeated name is listed once per occurrence, in text order, so the list lines up with the
    // positional ? marks.
    EXPECT_EQ(p.names, QStringList({u"P$O$NR"_s, u"PLZ"_s, u"P$O$NR"_s}));
    // Only the parameter tokens are replaced; everything else is kept character for character,
    // including the double space before the first ?.
    EXPECT_EQ(p.sql, QStringLiteral("Select * from KUNDEN where (NR >  ?) and NAME = \"a:X\" and "
                                    "ORT = 'b:Y' -- :C1\n and PLZ = ? /* :C2 */ and NR = ?"));
}

TEST(SqlText, QuotesInsideLiteralsAreDoubled) {
    // "x"":A" is a single quoted identifier because a doubled quote stands for one quote
    // character, so :A is inside it and only B counts.
    const auto p = sqltext::parseParams(QStringLiteral("select \"x\"\":A\" , :B from T"));
    EXPECT_EQ(p.names, QStringList({u"B"_s}));
}

TEST(SqlText, PsqlVariablesAreNoParameters) {
    // Inside a procedure body, :Y refers to a PSQL variable, so the statement has no client
    // parameters.
    EXPECT_TRUE(sqltext::parseParams(u"CREATE PROCEDURE P AS BEGIN X = :Y; END"_s).names.isEmpty());
    const auto p = sqltext::parseParams(
        u"EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER; BEGIN WHILE (:I < N) DO I = I + 1; END"_s);
    EXPECT_EQ(p.names, QStringList({u"N"_s}));
}

// One addWhere case: the statement, the condition to add, and the expected result. The UTF-16
// literals keep "Köln" intact.
struct WhereCase {
    const char16_t* sql;
    const char16_t* condition;
    const char16_t* effective;
};

class AddWhere : public ::testing::TestWithParam<WhereCase> {};

TEST_P(AddWhere, GivesTheEffectiveStatement) {
    const auto& c = GetParam();
    EXPECT_EQ(sqltext::addWhere(QString::fromUtf16(c.sql), QString::fromUtf16(c.condition)),
              QString::fromUtf16(c.effective));
}

// With no own WHERE, the condition goes before ORDER BY, GROUP BY or ROWS, or at the end. With an
// own WHERE, it is added with " and ". The condition text is inserted exactly as given, including
// its inner spaces.
INSTANTIATE_TEST_SUITE_P(
    Statements, AddWhere,
    ::testing::Values(
        WhereCase{u"Select skip 1 * from KUNDEN order by NR", u"((NR >  :P$O$NR) )",
                  u"Select skip 1 * from KUNDEN where ((NR >  :P$O$NR) ) order by NR"},
        WhereCase{u"Select * from KUNDEN", u"(A = 1)", u"Select * from KUNDEN where (A = 1)"},
        WhereCase{u"Select * from KUNDEN where ORT = \"Köln\" order by NR desc", u"(A = 1)",
                  u"Select * from KUNDEN where ORT = \"Köln\" and (A = 1) order by NR desc"},
        WhereCase{u"select ORT, count(*) from KUNDEN group by ORT order by 2", u"(NR > 5)",
                  u"select ORT, count(*) from KUNDEN where (NR > 5) group by ORT order by 2"},
        WhereCase{
            u"select ORT from KUNDEN where NR > 1 group by ORT having count(*) > 1", u"(NR < 9)",
            u"select ORT from KUNDEN where NR > 1 and (NR < 9) group by ORT having count(*) > 1"},
        // where and order inside a sub-select are not the statement's own
        WhereCase{u"select * from (select NR from KUNDEN where NR > 1 order by NR) K order by NR",
                  u"(NR < 9)",
                  u"select * from (select NR from KUNDEN where NR > 1 order by NR) K where (NR < "
                  u"9) order by NR"},
        WhereCase{
            u"select * from KUNDEN K where exists (select 1 from BELEG B where B.KUNDENNR = K.NR)",
            u"(K.NR < 9)",
            u"select * from KUNDEN K where exists (select 1 from BELEG B where B.KUNDENNR = K.NR) "
            u"and (K.NR < 9)"},
        WhereCase{u"select 'where' from KUNDEN /* where */ order by 1", u"(X)",
                  u"select 'where' from KUNDEN /* where */ where (X) order by 1"},
        // an own where with OR is kept together, or the condition would restrict only its last part
        WhereCase{u"select * from KUNDEN where NR = 1 or NR = 2 order by NR", u"(ORT = :O)",
                  u"select * from KUNDEN where (NR = 1 or NR = 2) and (ORT = :O) order by NR"},
        WhereCase{u"Select * from T\nwhere A = 1\norder by NR\n", u"(B)",
                  u"Select * from T\nwhere A = 1 and (B) order by NR"},
        WhereCase{u"select * from T rows 5", u"(B)", u"select * from T where (B) rows 5"}));

// Returns the text after the top-level ORDER BY, up to ROWS or the end. Returns a null QString
// when only a sub-select or a literal has one.
TEST(SqlText, OrderClauseIsTheTopLevelOne) {
    EXPECT_EQ(sqltext::orderClause(u"Select * from KUNDEN order by NR, POS desc"_s),
              u"NR, POS desc"_s);
    EXPECT_EQ(sqltext::orderClause(u"select * from (select * from T order by A) order by B"_s),
              u"B"_s);
    EXPECT_EQ(sqltext::orderClause(u"select * from (select * from T order by A)"_s), QString());
    EXPECT_EQ(sqltext::orderClause(u"select 'order by X' from T"_s), QString());
    EXPECT_EQ(sqltext::orderClause(u"select * from T order by A rows 10"_s), u"A"_s);
}

// Replaces the top-level clause, adds it after WHERE or after a sub-select's alias, and keeps a
// ROWS tail. An empty clause removes it together with " order by".
TEST(SqlText, OrderClauseIsReplacedAddedAndRemoved) {
    EXPECT_EQ(sqltext::setOrderClause(u"Select * from KUNDEN order by NR"_s, u"NR desc"_s),
              u"Select * from KUNDEN order by NR desc"_s);
    EXPECT_EQ(sqltext::setOrderClause(u"Select * from KUNDEN where A = 1"_s, u"NR"_s),
              u"Select * from KUNDEN where A = 1 order by NR"_s);
    EXPECT_EQ(sqltext::setOrderClause(u"select * from (select * from T order by A) X"_s, u"B"_s),
              u"select * from (select * from T order by A) X order by B"_s);
    EXPECT_EQ(sqltext::setOrderClause(u"select * from T order by A rows 3"_s, u"B"_s),
              u"select * from T order by B rows 3"_s);
    EXPECT_EQ(sqltext::setOrderClause(u"Select * from T order by A"_s, QString()),
              u"Select * from T"_s);
}
