/*
 * Checks the column descriptions a TFIBQuery reports before it runs, and the values it then reads,
 * for each column type. The first test creates a dialect 1 database and shows how that dialect
 * describes types. Exact numerics up to nine digits are short or long integers with a negative
 * scale. Wider ones fall back to double and DATE to timestamp, and text and binary blobs differ
 * only in sub-type. The second test writes dialect 3 types through a separate dialect 3
 * attachment. It reads them back through the program's dialect 1 connection, including bigint,
 * time, date and boolean, and binds new values to them as parameters.
 */
#include "platform/firebird/query.h"
#include "testdb.h"

#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testdb;
using namespace Qt::StringLiterals;

namespace {

// One column's expected description. scale is the negated number of decimals, e.g. -2 for
// numeric(9,2).
struct Expected {
    const char16_t* alias;
    int type;
    int scale;
    int subType; // 1 for NUMERIC, as Firebird describes exact numerics
    int length;
};

// Both tests call this before ExecQuery, so the descriptions must already be known once the text
// is set.
void expectColumns(TFIBQuery& q, const std::vector<Expected>& expected) {
    const auto& cols = q.Columns();
    // ASSERT leaves the function on a count mismatch, so the loop never indexes past either
    // vector.
    ASSERT_EQ(cols.size(), expected.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(QString::fromUtf16(expected[i].alias).toStdString());
        EXPECT_EQ(cols[i].Alias, QString::fromUtf16(expected[i].alias));
        EXPECT_EQ(cols[i].SQLType, expected[i].type);
        EXPECT_EQ(cols[i].Scale, expected[i].scale);
        EXPECT_EQ(cols[i].SubType, expected[i].subType);
        EXPECT_EQ(cols[i].Length, expected[i].length);
    }
}

} // namespace

TEST(FirebirdMetadata, ColumnsOfADialect1Database) {
    TempDatabase file(TempDatabase::Content::Empty, 0, 1);
    Connection c(file.path());
    c.db->ExecuteImmediate(
        u"create table ALLTYPES (S varchar(30), C char(5), D double precision, F float, "
        "SI smallint, SB numeric(4,1), I integer, IB numeric(9,2), IF6 numeric(9,6), "
        "N15 numeric(15,2), TS date, M blob sub_type 1, B blob sub_type 0)"_s);
    // The date literal carries a time of day, which a dialect 1 DATE keeps, as the TS check below
    // shows.
    c.exec(u"insert into ALLTYPES values ('abc', 'x', 1.5, 2.5, 7, 12.3, 8, 1234.56, 1.000001, "
           "123456789012.34, '2024-02-29 13:14:15', 'memo', 'bin')"_s);
    TFIBQuery q(c.db.get(), c.tr.get());
    // RDB$DB_KEY is added to show that it is described as 8 bytes of fixed text.
    q.setSQL(u"select A.*, RDB$DB_KEY as DB_KEY from ALLTYPES A"_s);
    expectColumns(
        q, {{u"S", fbsql::Varying, 0, 0, 30},
            {u"C", fbsql::Text, 0, 0, 5},
            {u"D", fbsql::Double, 0, 0, 8},
            {u"F", fbsql::Float, 0, 0, 4},
            {u"SI", fbsql::Short, 0, 0, 2},
            {u"SB", fbsql::Short, -1, 1, 2},
            {u"I", fbsql::Long, 0, 0, 4},
            {u"IB", fbsql::Long, -2, 1, 4},
            {u"IF6", fbsql::Long, -6, 1, 4},
            {u"N15", fbsql::Double, -2, 0, 8},  // dialect 1: above 9 digits a double (scale kept)
            {u"TS", fbsql::Timestamp, 0, 0, 8}, // dialect 1: DATE is a timestamp
            {u"M", fbsql::Blob, 0, 1, 8},
            {u"B", fbsql::Blob, 0, 0, 8},
            {u"DB_KEY", fbsql::Text, 0, 0, 8}});
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName(u"S"_s).AsVariant(), Variant(u"abc"_s));
    // A scaled integer comes back as its decimal value: 123 stored with scale -1 reads as 12.3.
    EXPECT_DOUBLE_EQ(q.FieldByName(u"SB"_s).AsFloat(), 12.3);
    EXPECT_DOUBLE_EQ(q.FieldByName(u"IB"_s).AsFloat(), 1234.56);
    EXPECT_DOUBLE_EQ(q.FieldByName(u"IF6"_s).AsFloat(), 1.000001);
    EXPECT_DOUBLE_EQ(q.FieldByName(u"N15"_s).AsFloat(), 123456789012.34);
    // A smallint reads as an Integer variant, not as a separate short type.
    EXPECT_EQ(q.FieldByName(u"SI"_s).AsVariant().type(), VarType::Integer);
    EXPECT_DOUBLE_EQ(q.FieldByName(u"TS"_s).AsDateTime(),
                     EncodeDate(2024, 2, 29) + EncodeTime(13, 14, 15, 0));
    // The blob sub-type decides the variant: sub_type 1 yields a String, sub_type 0 Bytes.
    EXPECT_EQ(q.FieldByName(u"M"_s).AsVariant().type(), VarType::String);
    EXPECT_EQ(q.FieldByName(u"B"_s).AsVariant().type(), VarType::Bytes);
}

TEST(FirebirdMetadata, Dialect3TypesThroughADialect1Attachment) {
    TempDatabase file(TempDatabase::Content::Empty, 0, 3);
    {
        // This attachment is destroyed at the block's end, before the dialect 1 connection below
        // is made.
        TpFIBDatabase d3;
        d3.setDatabaseName(file.path());
        d3.setSQLDialect(3);
        d3.Open();
        d3.ExecuteImmediate(
            u"create table NEWTYPES (BI bigint, BB numeric(18,4), BF numeric(18,6), "
            "T time, DT date, TS timestamp, BO boolean)"_s);
        // 9007199254740993 is 2^53 + 1, which no double can hold exactly, so the AsInt64 check
        // below shows the value never passed through a double.
        d3.ExecuteImmediate(u"insert into NEWTYPES values (9007199254740993, 12345678901234.5678, "
                            "1.000001, '13:14:15.5', '2024-02-29', '2024-02-29 01:02:03', true)"_s);
    }
    Connection c(file.path()); // dialect 1, as the program attaches
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select * from NEWTYPES"_s);
    // Through dialect 1 the dialect 3 types keep their own SQL types. numeric(18,x) is Int64 with
    // its scale, and TIME and DATE are 4 bytes each.
    expectColumns(q, {{u"BI", fbsql::Int64, 0, 0, 8},
                      {u"BB", fbsql::Int64, -4, 1, 8},
                      {u"BF", fbsql::Int64, -6, 1, 8},
                      {u"T", fbsql::Time, 0, 0, 4},
                      {u"DT", fbsql::Date, 0, 0, 4},
                      {u"TS", fbsql::Timestamp, 0, 0, 8},
                      {u"BO", fbsql::Boolean, 0, 0, 1}});
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName(u"BI"_s).AsVariant().type(), VarType::Int64);
    EXPECT_EQ(q.FieldByName(u"BI"_s).AsInt64(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(q.FieldByName(u"BB"_s).AsFloat(), 12345678901234.5678);
    // The .5 seconds of the literal arrive as 500 milliseconds.
    EXPECT_DOUBLE_EQ(q.FieldByName(u"T"_s).AsDateTime(), EncodeTime(13, 14, 15, 500));
    EXPECT_DOUBLE_EQ(q.FieldByName(u"DT"_s).AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(q.FieldByName(u"BO"_s).AsVariant(), Variant(true));
    q.Close();

    // and they take values through parameters
    c.exec(u"update NEWTYPES set BI = :BI, T = :T, DT = :DT, BB = :BB"_s,
           {{u"BI"_s, Variant(qint64(-5))},
            {u"T"_s, Variant::fromDateTime(EncodeTime(8, 30, 0, 0))},
            {u"DT"_s, Variant::fromDateTime(EncodeDate(1899, 12, 29) - EncodeTime(6, 0, 0, 0))},
            {u"BB"_s, 2.25}});
    // DT was bound as 1899-12-29 less six hours, a value with a part-day fraction. The check below
    // expects the plain date 1899-12-29 back.
    const auto r = c.row(u"select BI, T, DT, BB from NEWTYPES"_s);
    EXPECT_EQ(r[0].toInt64(), -5);
    EXPECT_DOUBLE_EQ(r[1].toDateTime(), EncodeTime(8, 30, 0, 0));
    EXPECT_DOUBLE_EQ(r[2].toDateTime(), EncodeDate(1899, 12, 29)); // the time part is dropped
    EXPECT_DOUBLE_EQ(r[3].toDouble(), 2.25);
}
