/*
 * Tests the SQL helpers of the selection page in two layers. The text-only tests fill in-memory
 * selection tables and compare what GetWhere, GetOrderBy, NumberLiteral and TextLiteral return,
 * character for character. The database tests run BuildSelectSQL output against a temporary demo
 * database. SelectionTables holds the field list, the selection rows and the sort rows, and its
 * where() empties the selection table before each case so that no rows carry over. SelectSqlDb
 * opens one database and one connection for the whole suite, adds three customers, and checks each
 * built statement against a hand-written statement that must give the same rows in the same order.
 */
#include "app/selectionpage.h"
#include "app/selectsql.h"
#include "platform/data/memtable.h"
#include "platform/firebird/fiberror.h"
#include "testdb.h"

#include <gtest/gtest.h>

using namespace quandor;

namespace {

// The selection page's tables, as the main window defines them.
struct SelectionTables {
    // fields holds a name and type per column, selektion holds rows of field name, from and to,
    // and sortierung holds field name and direction, in the order the tests below fill them.
    TkbmMemTable fields, selektion, sortierung;
    SelectionTables() {
        // The tables must be defined before Open, and opened before anything is appended. ORT is
        // typed String, so its terms get Upper(); GONE and PLZ are left out of the list on purpose
        // to test unknown fields.
        DefineSelectionTables(fields, selektion, sortierung);
        fields.Open();
        selektion.Open();
        sortierung.Open();
        for (const auto& [name, type] :
             {std::pair{"NAME", "String"}, {"ORT", "String"}, {"DATUM", "Date"}, {"NR", "Integer"}})
            add(fields, {name, type});
    }
    // Columns are filled by position, so the values must follow the table's column order. With
    // fewer values than columns, the later columns are left unset.
    static void add(TkbmMemTable& t, const QStringList& values) {
        t.Append();
        for (int i = 0; i < values.size(); ++i)
            t.Fields(i).SetAsString(values[i]);
        t.Post();
    }
    // The table is emptied first, so only these rows feed GetWhere and the previous case's rows
    // are not OR-ed into the result.
    QString where(const std::vector<QStringList>& rows) {
        selektion.EmptyTable();
        for (const QStringList& r : rows)
            add(selektion, r);
        return GetWhere(selektion, fields);
    }
};

struct WhereCase {
    std::vector<QStringList> rows; // Feldname, von, bis
    QString expected;
};

// Each case shows one rule. A % or _ in from switches to like. Equal from and to, compared after
// upper-casing ("Meier"/"meier"), give =. A lone from gives >= and a lone to gives <=. A !_ prefix
// wraps the term in not. Rows of one field are OR-ed into one group, groups are joined by and, and
// blank rows are dropped. Example: NR 1–5, NR 10–20 and NAME a–m give two groups, so each group is
// parenthesised and the two are joined with and.
TEST(SelectionWhere, TextsCharacterForCharacter) {
    const std::vector<WhereCase> cases = {
        {{{"NAME", "m%", ""}}, R"((Upper(NAME) like "M%"))"},
        {{{"NR", "10", "10"}}, "(NR = 10)"},
        {{{"NR", "10", "20"}}, "(NR >= 10 and NR <= 20)"},
        {{{"NAME", "Meier", "Meier"}}, R"((Upper(NAME) = "MEIER"))"},
        {{{"NAME", "Meier", "meier"}}, R"((Upper(NAME) = "MEIER"))"},
        {{{"DATUM", "01.01.2024", ""}}, R"((DATUM >= "01.01.2024"))"},
        {{{"!_NR", "", "5"}}, "not (NR <= 5)"},
        {{{"NR", "1", "5"}, {"NR", "10", "20"}, {"NAME", "a", "m"}},
         R"(((NR >= 1 and NR <= 5) or (NR >= 10 and NR <= 20)) and ((Upper(NAME) >= "A" and Upper(NAME) <= "M")))"},
        {{{"NR", "7", ""}}, "(NR >= 7)"},
        {{{"NR", "1", "5"}, {"NR", "", ""}}, "(NR >= 1 and NR <= 5)"},
        {{{"NR", "", ""}, {"NR", "3", ""}}, "(NR >= 3)"},
        {{{"NR", "", ""}}, ""},
        {{{"NAME", "", "k"}}, R"((Upper(NAME) <= "K"))"},
        {{{"NAME", "k_n", ""}}, R"((Upper(NAME) like "K_N"))"},
        {{{"NR", "1%", ""}}, R"((NR like "1%"))"},
        {{{"NAME", "ä", "ö"}}, R"((Upper(NAME) >= "Ä" and Upper(NAME) <= "Ö"))"},
        // negated and plain rows of one field form one group
        {{{"!_ORT", "Berlin", "Berlin"}, {"ORT", "Köln", ""}},
         R"(not (Upper(ORT) = "BERLIN") or (Upper(ORT) >= "KÖLN"))"},
        // a field the list does not know keeps the type of the row before
        {{{"NAME", "x", ""}, {"GONE", "5", ""}},
         R"(((Upper(NAME) >= "X")) and ((Upper(GONE) >= "5")))"},
        // a number typed with a comma is written with a point
        {{{"NR", "-1,5", "+2.25"}}, "(NR >= -1.5 and NR <= +2.25)"},
    };
    // One set of tables serves every case, which only works because where() empties selektion each
    // time.
    SelectionTables t;
    for (const WhereCase& c : cases) {
        // The expected text is streamed so that a failure names its case.
        EXPECT_EQ(t.where(c.rows), c.expected) << c.expected.toStdString();
    }
}

// GetWhere walks every selection row, yet it must leave record 2 current afterwards, so the page's
// cursor does not move.
TEST(SelectionWhere, KeepsTheSelectionRowCurrent) {
    SelectionTables t;
    t.where({{"NR", "1", ""}, {"NAME", "a", ""}, {"ORT", "b", ""}});
    t.selektion.SetRecNo(2);
    GetWhere(t.selektion, t.fields);
    EXPECT_EQ(t.selektion.RecNo(), 2);
}

// Only the word steigend, in any letter case, gives asc; fallend, an empty direction and anything
// else give desc. An empty sort table gives an empty string rather than a bare order by.
TEST(SelectionOrder, AscendingOnlyForSteigend) {
    SelectionTables t;
    EXPECT_EQ(GetOrderBy(t.sortierung), QString());
    for (const QStringList& r :
         {QStringList{"NAME", "steigend"}, {"NR", "fallend"}, {"ORT", ""}, {"PLZ", "STEIGEND"}})
        SelectionTables::add(t.sortierung, r);
    EXPECT_EQ(GetOrderBy(t.sortierung), "NAME asc, NR desc, ORT desc, PLZ asc");
}

// A typed number stays bare only when it is an optional sign, digits, and at most one decimal
// separator with digits on both sides; a comma becomes a point. Anything else, such as "1,", ",5",
// "1e5" or trailing SQL, becomes a quoted text literal with embedded quotes doubled. For example,
// x"y becomes "x""y".
TEST(SelectionValues, WhatIsTypedStaysAValue) {
    const std::vector<std::pair<QString, QString>> numbers = {
        {"10", "10"},
        {"-3", "-3"},
        {"+4,50", "+4.50"},
        {"0.5", "0.5"},
        {"1 or 1=1", R"("1 or 1=1")"},
        {"10) or (1=1", R"("10) or (1=1")"},
        {"1; delete from KUNDEN", R"("1; delete from KUNDEN")"},
        {"1,", R"("1,")"},
        {",5", R"(",5")"},
        {"1e5", R"("1e5")"},
        {"x\"y", R"("x""y")"},
    };
    for (const auto& [typed, literal] : numbers)
        EXPECT_EQ(NumberLiteral(typed), literal) << typed.toStdString();
    // TextLiteral upper-cases, doubles each quote and wraps the whole text in quotes, so the or
    // clauses end up inside one literal.
    EXPECT_EQ(TextLiteral(R"(x" or 1=1 or NAME=")"), R"("X"" OR 1=1 OR NAME=""")");
    EXPECT_EQ(TextLiteral("straße"), "\"STRAßE\""); // letter by letter, as the system does
}

// ---------------------------------------------------------------- against the engine

class SelectSqlDb : public ::testing::Test {
  protected:
    // Runs once for the suite. Rows 901–903 add known Berlin and Hamburg customers, one name in
    // lower case with an umlaut. CommitRetaining makes the rows visible while keeping the
    // transaction that the queries below use.
    static void SetUpTestSuite() {
        db = std::make_unique<testdb::TempDatabase>(testdb::TempDatabase::Content::Demo, 100);
        con = std::make_unique<testdb::Connection>(db->path());
        con->exec("INSERT INTO KUNDEN (NR, NAME, ORT, DATUM) VALUES (901, 'Meier', 'Berlin', "
                  "'2024-03-01')");
        con->exec("INSERT INTO KUNDEN (NR, NAME, ORT, DATUM) VALUES (902, 'müller', 'Berlin', "
                  "'2024-03-02')");
        con->exec("INSERT INTO KUNDEN (NR, NAME, ORT, DATUM) VALUES (903, 'Mayer', 'Hamburg', "
                  "'2024-03-03')");
        con->tr->CommitRetaining();
    }
    // The connection is released before the database it points to.
    static void TearDownTestSuite() {
        con.reset();
        db.reset();
    }
    // The first column of every row, as texts, in order.
    static QStringList rows(const QString& sql) {
        // Each call prepares a fresh query on the shared connection and transaction, and frees its
        // handle before returning.
        TFIBQuery q(con->db.get(), con->tr.get());
        q.setSQL(sql);
        q.ExecQuery();
        QStringList out;
        while (!q.Eof()) {
            out << q.Fields(0).AsString();
            q.Next();
        }
        q.FreeHandle();
        return out;
    }
    static int count() { return con->row("select count(*) from KUNDEN")[0].toInt(); }

    static std::unique_ptr<testdb::TempDatabase> db;
    static std::unique_ptr<testdb::Connection> con;
};
// Static members of the fixture, shared by all tests in the suite.
std::unique_ptr<testdb::TempDatabase> SelectSqlDb::db;
std::unique_ptr<testdb::Connection> SelectSqlDb::con;

struct StatementCase {
    QString query, where, orderBy;
    QString built; // what BuildSelectSQL makes of it
    QString plain; // a hand-written statement that gives the same rows in the same order
};

// The cases show where the extra condition goes. It is inserted before group by, having, order by
// or union, or appended with and to an existing where, whose condition is parenthesised when it
// contains or. A given order replaces the query's own order; an empty one keeps it. With union,
// the condition goes into the first select only and the order goes at the end. Line comments are
// removed and line breaks become spaces, but -- inside quoted texts is kept.
TEST_F(SelectSqlDb, BuiltStatementsRunAndGiveTheRowsAsked) {
    const QString berlin = R"((Upper(ORT) = "BERLIN"))";
    const std::vector<StatementCase> cases = {
        {"SELECT NR FROM KUNDEN", berlin, "NR desc",
         R"(SELECT NR FROM KUNDEN where ((Upper(ORT) = "BERLIN")) order by NR desc)",
         "select NR from KUNDEN where ORT = 'Berlin' order by NR desc"},
        {"select NR from KUNDEN where NR < 50", berlin, "",
         R"(select NR from KUNDEN where NR < 50 and ((Upper(ORT) = "BERLIN")))",
         "select NR from KUNDEN where NR < 50 and ORT = 'Berlin'"},
        {"select NR from KUNDEN where NR < 10 or NR > 90", berlin, "NR asc",
         R"(select NR from KUNDEN where (NR < 10 or NR > 90) and ((Upper(ORT) = "BERLIN")) order by NR asc)",
         "select NR from KUNDEN where (NR < 10 or NR > 90) and ORT = 'Berlin' order by NR"},
        {"select NR from KUNDEN order by NAME", "(NR <= 20)", "NR desc",
         "select NR from KUNDEN where ((NR <= 20)) order by NR desc",
         "select NR from KUNDEN where NR <= 20 order by NR desc"},
        {"select ORT, count(*) from KUNDEN group by ORT", "(NR <= 40)", "ORT desc",
         "select ORT, count(*) from KUNDEN where ((NR <= 40)) group by ORT order by ORT desc",
         "select ORT from KUNDEN where NR <= 40 group by ORT order by ORT desc"},
        {"select ORT from KUNDEN group by ORT having count(*) > 12 order by ORT", "(NR <= 100)", "",
         "select ORT from KUNDEN where ((NR <= 100)) group by ORT having count(*) > 12 order by "
         "ORT",
         "select ORT from KUNDEN where NR <= 100 group by ORT having count(*) > 12 order by ORT"},
        {"select NR, (select count(*) from BELEG where BELEG.KUNDENNR = KUNDEN.NR) from KUNDEN",
         berlin, "NR asc",
         R"(select NR, (select count(*) from BELEG where BELEG.KUNDENNR = KUNDEN.NR) from KUNDEN where ((Upper(ORT) = "BERLIN")) order by NR asc)",
         "select NR from KUNDEN where ORT = 'Berlin' order by NR"},
        {"select NR from KUNDEN where NR in (select KUNDENNR from BELEG) or NR > 95", berlin,
         "NR asc",
         R"(select NR from KUNDEN where (NR in (select KUNDENNR from BELEG) or NR > 95) and ((Upper(ORT) = "BERLIN")) order by NR asc)",
         "select NR from KUNDEN where (NR in (select KUNDENNR from BELEG) or NR > 95) and "
         "ORT = 'Berlin' order by NR"},
        {"select NR from KUNDEN where NR < 5 union select NR from KUNDEN where NR > 98", berlin,
         "1 desc",
         R"(select NR from KUNDEN where NR < 5 and ((Upper(ORT) = "BERLIN")) union select NR from KUNDEN where NR > 98 order by 1 desc)",
         "select NR from KUNDEN where NR > 98 or (NR < 5 and ORT = 'Berlin') order by NR desc"},
        {"select nr from kunden where nr < 30 order by name", berlin, "",
         R"(select nr from kunden where nr < 30 and ((Upper(ORT) = "BERLIN")) order by name)",
         "select NR from KUNDEN where NR < 30 and ORT = 'Berlin' order by NAME"},
        {"select NR /* where NR = 1 */ from KUNDEN\r\n-- order by NAME\r\nwhere NR < 40 -- or NR = "
         "1\n"
         "order by NR",
         berlin, "",
         R"(select NR /* where NR = 1 */ from KUNDEN  where NR < 40 and ((Upper(ORT) = "BERLIN")) order by NR)",
         "select NR from KUNDEN where NR < 40 and ORT = 'Berlin' order by NR"},
        {"select NR\nfrom KUNDEN -- all of them\n", "(Upper(NAME) like \"M%\")", "NAME asc",
         R"(select NR from KUNDEN where ((Upper(NAME) like "M%")) order by NAME asc)",
         "select NR from KUNDEN where NAME in ('Meier', 'müller', 'Mayer') order by NAME"},
        {"select NR, NAME from KUNDEN where NAME = 'a--b' or NAME = \"x\"\"--\"", "(NR > 0)", "",
         R"(select NR, NAME from KUNDEN where (NAME = 'a--b' or NAME = "x""--") and ((NR > 0)))",
         "select NR from KUNDEN where NR < 0"},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const QString built = BuildSelectSQL(c.query, c.where, c.orderBy);
        EXPECT_EQ(built, c.built);
        // The built statement must be a single line, even when the query had CR/LF line breaks and
        // line comments.
        EXPECT_FALSE(built.contains(u'\n') || built.contains(u'\r'));
        // An engine error fails only this case, with its message, and the loop goes on to the next
        // case.
        try {
            const QStringList got = rows(built);
            EXPECT_EQ(got, rows(c.plain));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    // Shows that the plain statement for the like case really returns rows, so that case does not
    // compare two empty lists.
    EXPECT_FALSE(
        rows("select NR from KUNDEN where NAME in ('Meier', 'müller', 'Mayer')").isEmpty());
}

// For every field type and every hostile text, both from = to = v and to = v alone are tried. The
// statement must either be refused with a conversion error or return exactly the rows of the same
// comparison with v bound as a parameter. The unchanged row count at the end shows that no delete
// ran.
TEST_F(SelectSqlDb, TypedValuesNeverWidenTheSelection) {
    const QStringList values = {R"(x" or 1=1 or NAME=")", "1; delete from KUNDEN", "10) or (1=1",
                                "1 or 1=1"};
    const int before = count();
    for (const auto& [field, type] :
         {std::pair{"NAME", "String"}, {"NR", "Integer"}, {"DATUM", "Date"}}) {
        for (const QString& v : values) {
            SCOPED_TRACE((field + QStringLiteral(" = ") + v).toStdString());
            // {v, v} produces an = term and {empty, v} a <= term, which matches the op chosen
            // below.
            for (const auto& [from, to] : {std::pair{v, v}, {QString(), v}}) {
                const QString where = SelectionTerm(field, from, to, false, type);
                const QString sql = BuildSelectSQL("select NR from KUNDEN", where, "");
                QStringList got;
                try {
                    got = rows(sql);
                } catch (const EFIBError& e) {
                    // the database refuses the value: a conversion error, nothing else
                    EXPECT_TRUE(e.message().contains(QStringLiteral("conversion error")))
                        << e.message().toStdString();
                    continue;
                }
                // the value as a value: compared with the same value bound as a parameter
                const QString e =
                    QString(type) == "String" ? "Upper(" + QString(field) + ")" : QString(field);
                const QString op = from.isEmpty() ? "<=" : "=";
                TFIBQuery q(con->db.get(), con->tr.get());
                q.setSQL("select NR from KUNDEN where " + e + " " + op + " :V");
                q.ParamByName("V").setAsString(QString(type) == "String" ? v.toUpper() : v);
                q.ExecQuery();
                QStringList expected;
                for (; !q.Eof(); q.Next())
                    expected << q.Fields(0).AsString();
                EXPECT_EQ(got, expected);
            }
        }
    }
    // No typed value changed the table.
    EXPECT_EQ(count(), before);
}

} // namespace
