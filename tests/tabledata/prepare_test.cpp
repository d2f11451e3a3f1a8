// Statement preparation, key discovery and field definitions.
#include "tablefixture.h"

namespace quandor::tabletest {
namespace {

// The exact catalogue query expected first for KUNDEN. It sorts by unique flag, then index name,
// then segment position, so non-unique indexes come first and the fields of one index appear in
// segment order.
const QString kIndexQuery =
    u"select a.RDB$Index_Name Indexname, a.RDB$Unique_Flag Flag,  b.RDB$Field_Name Fieldname, "
    u"b.RDB$Field_Position, a.RDB$Index_Type Typ1 from RDB$Indices a  left join "
    u"RDB$Index_Segments b on (a.RDB$Index_Name = b.RDB$Index_Name) where RDB$Relation_Name = "
    u"\"KUNDEN\"  order by a.RDB$Unique_Flag, a.RDB$Index_Name,  b.RDB$Field_Position "_s;

using Prepare = TableTest;

// With only a table name set, Open queries the index catalogue before reading. The key is taken
// from the unique ascending PK_KUNDEN, not from the descending index on the same field. The
// relation name in the query is upper case, while BaseSQL keeps the name as given.
TEST_F(Prepare, TablenameAloneFindsTheUniqueAscendingIndex) {
    table.SetTablename(u"kunden"_s);
    table.Open();
    const auto& log = db->StatementLog().Entries();
    // Index 0 holds the catalogue query, and a read follows it.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].sql, kIndexQuery);
    EXPECT_EQ(table.KeyFields(), u"NR"_s);
    EXPECT_EQ(table.BaseSQL(), u"Select * from kunden order by NR"_s);
    ASSERT_EQ(table.SortKeys().size(), 1u);
    EXPECT_EQ(table.SortKeys()[0].Name, u"NR"_s);
    // non-unique indexes come first and are passed over
    EXPECT_TRUE(table.IndexCache().Names(0).startsWith(u"0,"_s));
    // Cache entries pair the query's flag and type columns with the index name and its fields:
    // "0,1,KUNDEN_NR_DESC=NR" is non-unique of type 1, and "1,0,PK_KUNDEN=NR" is unique of type 0.
    EXPECT_GE(table.IndexCache().IndexOf(u"0,1,KUNDEN_NR_DESC=NR"_s), 0);
    EXPECT_GE(table.IndexCache().IndexOf(u"1,0,PK_KUNDEN=NR"_s), 0);
    // Catalogue queries are filtered out of readTexts, so the last entry is the plain read, and
    // the table sits on the lowest NR.
    EXPECT_EQ(readTexts().last(), u"Select * from kunden order by NR"_s);
    EXPECT_EQ(nr(), 1);
}

// Key fields set by hand make the catalogue lookup unnecessary, and their ";" separators become
// commas in the order clause.
TEST_F(Prepare, KeyFieldsGiveTheOrderWithoutMetadata) {
    table.SetTablename(u"KONTAKTE"_s);
    table.SetKeyFields(u"NR;POS"_s);
    table.Open();
    EXPECT_EQ(table.BaseSQL(), u"Select * from KONTAKTE order by NR,POS"_s);
    for (const auto& e : db->StatementLog().Entries())
        EXPECT_FALSE(e.sql.contains(u"RDB$Indices"_s)) << e.sql.toStdString();
}

// JOURNAL's only unique index has type 1, so no key is chosen and no order clause is added,
// although the index is still cached.
TEST_F(Prepare, OnlyADescendingUniqueIndexGivesNoKey) {
    table.SetTablename(u"JOURNAL"_s);
    table.Open();
    EXPECT_EQ(table.KeyFields(), QString());
    EXPECT_EQ(table.BaseSQL(), u"Select * from JOURNAL"_s);
    EXPECT_TRUE(table.SortKeys().empty());
    EXPECT_EQ(table.IndexCache().Values(u"1,1,JOURNAL_NR_DESC"_s), u"NR"_s);
}

// A statement with its own order clause keeps it. Sort keys are parsed from that clause, no
// catalogue query is sent, and KeyFields stays empty.
TEST_F(Prepare, AnOrderClauseInTheStatementSkipsTheIndexLookup) {
    table.SetTablename(u"KUNDEN"_s);
    table.SetSQLText(u"Select * from KUNDEN order by NAME"_s);
    table.Open();
    for (const auto& e : db->StatementLog().Entries())
        EXPECT_FALSE(e.sql.contains(u"RDB$Indices"_s));
    ASSERT_EQ(table.SortKeys().size(), 1u);
    EXPECT_EQ(table.SortKeys()[0].Name, u"NAME"_s);
    EXPECT_EQ(table.KeyFields(), QString());
}

// Without an order clause the index lookup runs even though key fields were set. It replaces NAME
// with NR and appends the order clause after the where clause.
TEST_F(Prepare, AStatementWithoutOrderClauseGetsTheKeyOfItsTable) {
    table.SetTablename(u"KUNDEN"_s);
    table.SetKeyFields(u"NAME"_s);
    table.SetSQLText(u"Select * from KUNDEN where NR < 50"_s);
    table.Open();
    EXPECT_EQ(table.KeyFields(), u"NR"_s); // overwritten by the index
    EXPECT_EQ(table.BaseSQL(), u"Select * from KUNDEN where NR < 50 order by NR"_s);
}

// Numeric columns with scale 2 or 1 become BCD with the scale as size, but numeric(9,6) becomes
// Float. Strings take their declared length, and both blob kinds report size 8.
TEST_F(Prepare, FieldTypesFollowTheColumnTypes) {
    run(u"create table TYPEN (I integer, N92 numeric(9,2), N96 numeric(9,6), S smallint, "
        u"N41 numeric(4,1), D double precision, F float, V varchar(30), C char(5), "
        u"T timestamp, M blob sub_type 1, B blob)"_s);
    table.SetSQLText(u"select * from TYPEN"_s);
    table.Open();
    struct Want {
        const char16_t* name;
        TFieldType type;
        int size;
    };
    const Want want[] = {{u"I", ftInteger, 0},  {u"N92", ftBCD, 2},   {u"N96", ftFloat, 0},
                         {u"S", ftSmallint, 0}, {u"N41", ftBCD, 1},   {u"D", ftFloat, 0},
                         {u"F", ftFloat, 0},    {u"V", ftString, 30}, {u"C", ftString, 5},
                         {u"T", ftDateTime, 0}, {u"M", ftMemo, 8},    {u"B", ftBlob, 8}};
    ASSERT_EQ(table.FieldCount(), 12);
    for (const Want& w : want) {
        const TField& f = table.FieldByName(QString::fromUtf16(w.name));
        EXPECT_EQ(f.DataType(), w.type) << f.FieldName().toStdString();
        EXPECT_EQ(f.Size(), w.size) << f.FieldName().toStdString();
    }
}

// Selecting RDB$DB_KEY yields a hidden 8-byte string field that is filled on the row read.
TEST_F(Prepare, TheDatabaseKeyIsAnInvisibleField) {
    table.SetSQLText(u"select RDB$DB_KEY as DB_KEY, NR, NAME from KUNDEN order by NR"_s);
    table.Open();
    const TField& key = table.FieldByName(u"DB_KEY"_s);
    EXPECT_FALSE(key.Visible());
    EXPECT_EQ(key.DataType(), ftString);
    EXPECT_EQ(key.Size(), 8);
    EXPECT_FALSE(table.FieldByName(u"DB_KEY"_s).IsNull());
}

// GetFieldNames reads column names without opening the table, and as a side effect fills KeyFields
// from the two-field key.
TEST_F(Prepare, FieldNamesOfAClosedTableWithoutOpening) {
    table.SetTablename(u"KONTAKTE"_s);
    QStringList names;
    table.GetFieldNames(names);
    EXPECT_EQ(names, (QStringList{u"NR"_s, u"POS"_s, u"DATUM"_s, u"NOTIZ"_s}));
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.KeyFields(), u"NR;POS"_s);
}

// 257 columns exceed the limit. Open throws with the count in its message and leaves the table
// inactive with no fields, and the same table then opens with one column fewer.
TEST_F(Prepare, MoreThan256ColumnsFailAtOpenAndLeaveTheTableClosed) {
    QStringList cols;
    // Every column aliases NR, giving the distinct names C0 to C256.
    for (int i = 0; i < 257; ++i)
        cols << u"NR as C%1"_s.arg(i);
    table.SetSQLText(u"select "_s + cols.join(u", "_s) + u" from KUNDEN order by 1"_s);
    try {
        table.Open();
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(u"257"_s)) << e.message().toStdString();
    }
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.FieldCount(), 0);
    // 256 columns are fine
    cols.removeLast();
    table.SetSQLText(u"select "_s + cols.join(u", "_s) + u" from KUNDEN"_s);
    table.Open();
    EXPECT_EQ(table.FieldCount(), 256);
}

} // namespace
} // namespace quandor::tabletest
