/*
 * Checks the SQL parameter scanner and the parameter collection. A parameterised suite passes
 * statements to FindSQLParams and compares the reported names, in order, with each case. Text in
 * quotes or comments, casts and a lone colon yield no name, and a repeated name is reported each
 * time it appears. The other tests use TParams. ParseSQL puts ? in place of each :name and
 * rebuilds the list with one entry per name. A parameter keeps the type of its first value, and
 * Assign carries over the parameter kind.
 */
#include "platform/data/params.h"

#include <gtest/gtest.h>

using namespace quandor;

namespace {

struct ParamCase {
    const char16_t* sql;
    QStringList names; // in order of appearance
};

class ParamParsing : public ::testing::TestWithParam<ParamCase> {};

} // namespace

TEST_P(ParamParsing, FindsExactlyTheParameters) {
    QStringList found;
    for (const auto& r : FindSQLParams(QString::fromUtf16(GetParam().sql)))
        found << r.Name;
    EXPECT_EQ(found, GetParam().names);
}

// The cases cover a doubled single quote and a doubled double quote inside literals, line and
// block comments, the :: cast, a colon with no name, a name repeated in one statement, and a
// non-ASCII letter in a name.
INSTANTIATE_TEST_SUITE_P(
    Statements, ParamParsing,
    ::testing::Values(
        ParamCase{u"select * from T where A = :A and B=:B2", {u"A"_qs, u"B2"_qs}},
        ParamCase{u"Select skip 1 * from KUNDEN where ((NR >  :P$O$NR) ) and (SATZART = :SATZART)",
                  {u"P$O$NR"_qs, u"SATZART"_qs}},
        ParamCase{u"select \"a :X b\" from T where C = :C", {u"C"_qs}},
        ParamCase{u"select 'it''s :NO' from T where C = :YES", {u"YES"_qs}},
        ParamCase{u"select \"say \"\":NO\"\"\" from T where C = :YES", {u"YES"_qs}},
        ParamCase{u"select * from T -- :NO\nwhere X = :X /* :NO2\n */ and Y=:Y",
                  {u"X"_qs, u"Y"_qs}},
        ParamCase{u"select a::int, ':' from t where b = :", {}},
        ParamCase{u"update T set A = :L$O$A where A = :L$O$A", {u"L$O$A"_qs, u"L$O$A"_qs}},
        ParamCase{u"where NAME = :Straße", {u"Straße"_qs}}));

TEST(Params, ParseSQLReplacesAndCreatesOncePerName) {
    TParams params;
    params.CreateParam(ftInteger, u"OLD"_qs);
    const QString text = params.ParseSQL(
        u"select * from T where A = :A and B = ':B' or A < :a$1 or C = :A"_qs, true);
    EXPECT_EQ(text, u"select * from T where A = ? and B = ':B' or A < ? or C = ?");
    // There are two entries, not four. The second :A adds nothing, ':B' sits in a literal, and the
    // earlier OLD parameter is gone.
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0].Name, u"A");
    EXPECT_EQ(params[1].Name, u"a$1");
    EXPECT_EQ(params.FindParam(u"OLD"_qs), nullptr);
    // Lookup ignores case, so "a" finds the parameter named A, not a$1.
    EXPECT_TRUE(params.ParamByName(u"a"_qs).IsNull());
    EXPECT_THROW(params.ParamByName(u"B"_qs), EDatabaseError);
}

TEST(Params, ValuesTypesAndNull) {
    TParams params;
    TParam& p = params.CreateParam(ftUnknown, u"SATZART"_qs, ptResult);
    EXPECT_TRUE(p.IsNull());
    p.SetAsInteger(5);
    EXPECT_EQ(p.DataType, ftInteger);
    EXPECT_EQ(p.AsString(), u"5");
    p.SetAsString(u"K"_qs); // the type stays what it was first
    EXPECT_EQ(p.DataType, ftInteger);
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    TParams copy;
    // The copy keeps the parameter kind, and lookup in the copy ignores case as well.
    copy.Assign(params);
    EXPECT_EQ(copy.ParamByName(u"satzart"_qs).ParamType, ptResult);
}
