// Input the database refuses ends in a clear error; the table is then closed, never half open,
// and opens fine once the input is corrected.
#include "qtprint.h"
#include "tablefixture.h"

namespace quandor::tabletest {
namespace {

struct BadCase {
    const char* label;
    const char16_t* sql; // empty: use Tablename and KeyFields
    const char16_t* tablename;
    const char16_t* keyFields;
    const char16_t* inMessage; // part of the error text
};

class BadInput : public TableTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, FailsClearlyAndLeavesTheTableClosedAndUsable) {
    const BadCase& c = GetParam();
    table.SetSQLText(QString::fromUtf16(c.sql));
    table.SetTablename(QString::fromUtf16(c.tablename));
    table.SetKeyFields(QString::fromUtf16(c.keyFields));
    try {
        table.Open();
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.inMessage), Qt::CaseInsensitive))
            << e.message().toStdString();
    }
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(table.Ready());
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_FALSE(table.ReadTransaction().Active());
    EXPECT_FALSE(table.WriteTransaction().Active());
    // corrected, the same object opens and reads
    table.SetSQLText(QString());
    table.SetTablename(u"KUNDEN"_s);
    table.SetKeyFields(u"NR"_s);
    table.Open();
    EXPECT_EQ(nr(), 1);
    table.Last();
    EXPECT_EQ(nr(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(BadCase{"RejectedSql", u"Select * from KUNDEN where NIX = 1 order by NR", u"",
                              u"", u"NIX"},
                      BadCase{"SyntaxError", u"Select * form KUNDEN", u"", u"", u"Token unknown"},
                      BadCase{"MissingTable", u"", u"GIBTSNICHT", u"", u"GIBTSNICHT"},
                      BadCase{"MissingKeyField", u"", u"KUNDEN", u"NR;GIBTSNICHT", u"GIBTSNICHT"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.label); });

TEST_F(TableTest, RejectedPageStatementKeepsTheTableUsable) {
    // the statement is fine at open, but a filter the database refuses fails on re-read
    table.SetTablename(u"KUNDEN"_s);
    table.Open();
    table.SetFilterText(u"NIX = 1"_s);
    EXPECT_THROW(table.SetFiltered(true), Exception);
    table.SetFiltered(false);
    table.First();
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(nr(), 1);
    table.Next();
    EXPECT_EQ(nr(), 2);
}

TEST_F(TableTest, MatchcodeOnAMissingFieldFailsAndIsUndoneByAnEmptyText) {
    table.SetTablename(u"KUNDEN"_s);
    table.SetMatchcodeKeyfields(u"GIBTSNICHT"_s);
    table.Open();
    EXPECT_THROW(table.SetMatchcode(QString(), u"x\"y"_s), Exception);
    table.SetMatchcode(QString(), QString());
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(nr(), 1);
    table.Last();
    EXPECT_EQ(nr(), 100);
}

} // namespace
} // namespace quandor::tabletest
