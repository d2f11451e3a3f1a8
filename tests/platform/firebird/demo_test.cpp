// The demo business database as later tests rely on it.
#include "platform/firebird/query.h"
#include "testdb.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testdb;
using namespace Qt::StringLiterals;

namespace {

// The index list in the form "flag,type,name=FIELD1,FIELD2", read with the table view's
// own statement (double-quoted table name, dialect 1).
QStringList indexes(Connection& c, const QString& table) {
    TFIBQuery q(c.db.get(), c.tr.get());
    // The table name is spliced in between double quotes, so it must be passed in the stored
    // upper-case form, as every call below does.
    q.setSQL(
        u"select a.RDB$Index_Name Indexname, a.RDB$Unique_Flag Flag,  b.RDB$Field_Name "
        "Fieldname, b.RDB$Field_Position, a.RDB$Index_Type Typ1 from RDB$Indices a  left join "
        "RDB$Index_Segments b on (a.RDB$Index_Name = b.RDB$Index_Name) where RDB$Relation_Name = "
        "\""_s +
        table + u"\"  order by a.RDB$Unique_Flag, a.RDB$Index_Name,  b.RDB$Field_Position "_s);
    QStringList names;
    // Maps each index key to its comma-joined segment fields. names keeps the keys in first-seen
    // order, which follows the statement's order by flag, index name and field position.
    QMap<QString, QString> fields;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        // The key is the unique flag, the index type and the index name, e.g. 0,1,KUNDEN_NR_DESC.
        // Each segment row of that index then adds its field, so a two-field key becomes NR,POS.
        const QString name = QString::number(q.FieldByName(u"Flag"_s).AsInteger()) + u',' +
                             QString::number(q.FieldByName(u"Typ1"_s).AsInteger()) + u',' +
                             q.FieldByName(u"Indexname"_s).AsString();
        // Only the first row of an index records its key, so each index appears once in the
        // result.
        if (!fields.contains(name)) names << name;
        QString& f = fields[name];
        // The comma is added only when a field is already there, so a one-field index gets no
        // leading comma.
        f += (f.isEmpty() ? QString() : u","_s) + q.FieldByName(u"Fieldname"_s).AsString();
    }
    QStringList out;
    for (const QString& n : names)
        out << n + u'=' + fields[n];
    return out;
}

} // namespace

TEST(DemoDatabase, KeysAndIndexesOfTheTables) {
    TempDatabase file(TempDatabase::Content::Demo, 10);
    Connection c(file.path());
    // The list is sorted by the unique flag first, so the primary key comes after the non-unique
    // indexes. The middle number is 1 on the indexes named DESC.
    EXPECT_EQ(indexes(c, u"KUNDEN"_s),
              QStringList(
                  {u"0,0,KUNDEN_NAME=NAME"_s, u"0,1,KUNDEN_NR_DESC=NR"_s, u"1,0,PK_KUNDEN=NR"_s}));
    EXPECT_EQ(indexes(c, u"KONTAKTE"_s),
              QStringList({u"0,1,KONTAKTE_KEY_DESC=NR,POS"_s, u"1,0,PK_KONTAKTE=NR,POS"_s}));
    // PROTOKOLL has only one non-unique index and no primary key, while JOURNAL's only index is
    // unique and of type 1.
    EXPECT_EQ(indexes(c, u"PROTOKOLL"_s), QStringList({u"0,0,PROTOKOLL_DATUM=DATUM"_s}));
    EXPECT_EQ(indexes(c, u"JOURNAL"_s), QStringList({u"1,1,JOURNAL_NR_DESC=NR"_s}));
}

TEST(DemoDatabase, RowsOfKundenKelodefAndBeleg) {
    // With 10 as the second argument, KUNDEN holds NR 1 to 10, as the count, min and max checked
    // below show.
    TempDatabase file(TempDatabase::Content::Demo, 10);
    Connection c(file.path());
    auto r = c.row(u"select count(*), min(NR), max(NR), max(NAME) from KUNDEN"_s);
    EXPECT_EQ(r[0].toInt(), 10);
    EXPECT_EQ(r[1].toInt(), 1);
    EXPECT_EQ(r[2].toInt(), 10);
    // max(NAME) is Kunde 0000010, so the number in a name is zero-padded to seven digits and names
    // sort in NR order.
    EXPECT_EQ(r[3].toString(), u"Kunde 0000010"_s);
    EXPECT_EQ(c.row(u"select ORT from KUNDEN where NR = 2"_s)[0].toString(), u"München"_s);
    // Dialect 1 reads the double-quoted values as strings. r[3] is w3.
    r = c.row(u"Select f2,w1,w2,w3,w4 from KELODEF where Satzart = \"TI\" and Ind1 = \"BELEG\" "
              "and ind2 = \"R\" and ind3 = \"RE\""_s);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].toString(), u"BELEGNR"_s);
    EXPECT_EQ(r[3].toString(), u"4712"_s);
    r = c.row(u"select count(*) from BELEG where KZAusdruck <> \"1\""_s);
    // Two documents are not yet marked printed. The update below must mark exactly one of them.
    EXPECT_EQ(r[0].toInt(), 2);
    // the printed mark as the print run sets it
    c.exec(
        u"update Beleg set KZAusdruck = \"1\" where BelegTyp = :BelegTyp and BelegArt = :BelegArt "
        "and BelegNr = :BelegNr and KZAusdruck <> \"1\""_s,
        {{u"BelegTyp"_s, u"R"_s}, {u"BelegArt"_s, u"RE"_s}, {u"BelegNr"_s, 4711}});
    // One unmarked row remains, so the three keys matched a single document.
    EXPECT_EQ(c.row(u"select count(*) from BELEG where KZAusdruck <> \"1\""_s)[0].toInt(), 1);
}
