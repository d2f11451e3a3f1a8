/*
 * Exercises TFIBQuery, the transaction and the connection against a demo database. The DemoDb
 * fixture creates that database afresh for each test, with 30 customers. The tests cover
 * parameters with $ in their names, literals that hide colons, and conditions spliced into and
 * removed from the WHERE part. They also cover the statement log, blob and DB_KEY round trips,
 * trimming of CHAR fields and a deferred first fetch. Others check table listing, no-wait write
 * conflicts, commit retaining, recovery after an error and counts of affected rows. A last test
 * opens a missing file and then a corrupt one before a valid one, all on the same connection
 * object.
 */
#include "platform/firebird/query.h"
#include "testdb.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testdb;
using namespace Qt::StringLiterals;

namespace {

class DemoDb : public ::testing::Test {
  protected:
    // Each test gets its own file, so changes made in one test never reach another. KUNDEN holds
    // NR 1 to 30.
    TempDatabase file{TempDatabase::Content::Demo, 30};
    Connection c{file.path()};
};

} // namespace

TEST_F(DemoDb, ParametersWithDollarAreBoundByName) {
    TFIBQuery q(c.db.get(), c.tr.get());
    // :p$o$nr differs from :P$O$NR only in case, so it binds to the same parameter and ParamNames
    // lists two names.
    q.setSQL(
        u"Select NR, NAME from KUNDEN where (NR >  :P$O$NR) and NR <= :P$$$BIS and NR > :p$o$nr "
        "order by NR"_s);
    EXPECT_EQ(q.ParamNames(), QStringList({u"P$O$NR"_s, u"P$$$BIS"_s}));
    q.ParamByName(u"P$O$NR"_s).setAsInteger(10);
    // A string bound against an integer column still limits the range, as the expected 11 and 12
    // show.
    q.ParamByName(u"P$$$BIS"_s).setAsString(u"12"_s);
    q.ExecQuery();
    std::vector<int> nrs;
    for (; !q.Eof(); q.Next())
        nrs.push_back(q.FieldByName(u"NR"_s).AsInteger());
    EXPECT_EQ(nrs, (std::vector<int>{11, 12}));
    // After the loop ends at Eof, reading a field gives an empty string instead of throwing. The
    // field lookup ignores case.
    EXPECT_EQ(q.FieldByName(u"name"_s).AsString(), QString()); // past the end: no row
    // by position, and NULL
    q.Params(0).setAsInteger(29);
    // The first parameter now admits only NR 30, and the NULL upper bound removes even that row.
    q.Params(1).Clear();
    q.ExecQuery();
    EXPECT_TRUE(q.Eof()); // NR <= NULL is never true
}

TEST_F(DemoDb, DoubleQuotedLiteralIsText) {
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select \"a:X\" as T, 'b:Y' as U from RDB$DATABASE"_s);
    // Neither quoted text counts as a parameter, so the colon inside each stays part of the value.
    EXPECT_EQ(q.ParamCount(), 0);
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName(u"T"_s).AsString(), u"a:X"_s);
    EXPECT_EQ(q.FieldByName(u"U"_s).AsString(), u"b:Y"_s);
}

TEST_F(DemoDb, ConditionsAndOrderClauseGiveTheEffectiveStatement) {
    // Logging is switched on here. Only the two ExecQuery calls add entries, which the size check
    // at the end relies on.
    c.db->StatementLog().setActive(true);
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"Select * from KUNDEN order by NR"_s);
    auto& conds = q.Conditions();
    // The third argument sets whether a condition starts enabled. SATZARTEN is on from the start,
    // and the paging conditions start off.
    conds.AddCondition(u"SATZARTEN"_s, u"SATZART = :SATZART"_s, true);
    conds.AddCondition(u"NEXTRECORD"_s, u"(NR >  :P$O$NR) "_s, false);
    conds.AddCondition(u"PRIORRECORD"_s, u"(NR <  :P$O$NR) "_s, false);
    EXPECT_THROW(conds.ByName(u"MATCHCODE"_s), Exception);
    try {
        conds.ByName(u"MATCHCODE"_s);
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Can't find Condition MATCHCODE"_s);
    }
    // ByName ignores case, so nextrecord finds NEXTRECORD.
    conds.ByName(u"nextrecord"_s).Enabled = true;
    conds.Apply();
    // Apply wraps each enabled condition in parentheses and joins them with and, in the order they
    // were added. It inserts a where before the order by.
    EXPECT_EQ(
        q.SQL(),
        u"Select * from KUNDEN where (SATZART = :SATZART) and ((NR >  :P$O$NR) ) order by NR"_s);
    q.ParamByName(u"SATZART"_s).setAsString(u"KU"_s);
    q.ParamByName(u"P$O$NR"_s).setAsInteger(27);
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName(u"NR"_s).AsInteger(), 28);

    // Restore, switch to the prior condition, reverse the order: as a backward page does.
    conds.CancelApply();
    // CancelApply brings back the text as it was before Apply.
    EXPECT_EQ(q.SQL(), u"Select * from KUNDEN order by NR"_s);
    conds.ByName(u"NEXTRECORD"_s).Enabled = false;
    conds.ByName(u"PRIORRECORD"_s).Enabled = true;
    // A new text replaces the base that the next Apply works from.
    q.setSQL(u"Select skip 1 * from KUNDEN order by NR"_s);
    // OrderClause is the part after order by. Setting it rewrites that part of the text.
    EXPECT_EQ(q.OrderClause(), u"NR"_s);
    q.setOrderClause(u"NR desc"_s);
    conds.Apply();
    conds.Apply(); // a second apply starts from the remembered text again
    q.ParamByName(u"SATZART"_s).setAsString(u"KU"_s); // a new text has new parameters
    q.ParamByName(u"P$O$NR"_s).setAsInteger(5);
    q.ExecQuery();
    // With NR < 5 in descending order the rows are 4, 3, 2, 1. skip 1 passes over 4, so the first
    // row is 3.
    EXPECT_EQ(q.FieldByName(u"NR"_s).AsInteger(), 3);
    conds.Remove(u"SATZARTEN"_s);
    EXPECT_EQ(conds.FindCondition(u"SATZARTEN"_s), nullptr);
    conds.Clear();
    EXPECT_EQ(conds.Count(), 0);

    // There is one entry per ExecQuery since logging began. Apply, CancelApply and setSQL add
    // none.
    const auto& log = c.db->StatementLog().Entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(
        log[1].sql,
        u"Select skip 1 * from KUNDEN where (SATZART = :SATZART) and ((NR <  :P$O$NR) ) order by NR desc"_s);
    // text() lists each parameter after the statement, on its own indented line, as :name = value.
    EXPECT_EQ(log[1].text(), log[1].sql + u"\n  :SATZART = KU\n  :P$O$NR = 5"_s);
}

// A statement the database refuses, at prepare or when it runs, is logged with its message.
TEST_F(DemoDb, StatementLogKeepsFailedStatementsWithTheirError) {
    c.db->StatementLog().setActive(true);
    struct Case {
        QString sql;
        const char* error; // part of the database's message
    };
    // The first case fails at prepare on an unknown column. The second fails when it runs, because
    // :NR - 1 is 0 for NR = 1. The third succeeds.
    for (const Case& k : {Case{u"select NOSUCH from KUNDEN where NR = :NR"_s, "NOSUCH"},
                          Case{u"select NR from KUNDEN where NR = 1 / (:NR - 1)"_s, "divide"},
                          Case{u"select NR from KUNDEN where NR = :NR"_s, nullptr}}) {
        SCOPED_TRACE(k.sql.toStdString());
        // The log is cleared for each case, so each expects exactly one entry.
        c.db->StatementLog().Clear();
        TFIBQuery q(c.db.get(), c.tr.get());
        q.setSQL(k.sql);
        q.ParamByName(u"NR"_s).setValue(1);
        if (k.error) {
            EXPECT_THROW(q.ExecQuery(), EFIBError);
        } else {
            q.ExecQuery();
        }
        const auto& log = c.db->StatementLog().Entries();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].sql, k.sql);
        // The bound value is logged even when the statement failed at prepare.
        EXPECT_EQ(log[0].params.at(0).second.toInt(), 1);
        if (k.error) {
            EXPECT_TRUE(log[0].error.contains(QString::fromLatin1(k.error), Qt::CaseInsensitive))
                << log[0].error.toStdString();
            // The error follows the statement and its parameters on a line of its own headed
            // Fehler.
            EXPECT_TRUE(log[0].text().endsWith(u"\n  Fehler: "_s + log[0].error));
        } else {
            EXPECT_TRUE(log[0].error.isEmpty());
        }
    }
}

TEST_F(DemoDb, StatementLogIsOffByDefault) {
    c.row(u"select NR from KUNDEN where NR = :NR"_s, {{u"NR"_s, 1}});
    EXPECT_TRUE(c.db->StatementLog().Entries().empty());
}

TEST_F(DemoDb, MemoAndBinaryBlobRoundTrip) {
    c.db->ExecuteImmediate(
        u"create table DOKU (ID integer, MEMO blob sub_type 1, BILD blob sub_type 0)"_s);
    // The memo mixes umlauts, € and CRLF with plain text, so the round trip checks character
    // conversion and line endings together.
    QString memo = u"Zeile 1: Müller & Söhne – 10 €\r\nZeile 2"_s;
    memo += QString(70000, u'x'); // more than one segment
    QByteArray bytes;
    // Each byte value from 0 to 255 appears three times, zero and the high bytes included.
    for (int i = 0; i < 3 * 256; ++i)
        bytes.append(static_cast<char>(i % 256));
    c.exec(u"insert into DOKU (ID, MEMO, BILD) values (1, :MEMO, :BILD)"_s,
           {{u"MEMO"_s, memo}, {u"BILD"_s, bytes}});
    // The insert is committed and a new transaction started, so the read below sees stored data.
    c.tr->Commit();
    c.tr->StartTransaction();
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select MEMO, BILD from DOKU where ID = 1"_s);
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName(u"MEMO"_s).AsString(), memo);
    const Variant bild = q.FieldByName(u"BILD"_s).AsVariant();
    EXPECT_EQ(bild.type(), VarType::Bytes);
    EXPECT_EQ(bild.toBytes(), bytes);
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    // SaveToStream writes the blob's bytes unchanged, so they equal the bound array.
    q.FieldByName(u"BILD"_s).SaveToStream(stream);
    EXPECT_EQ(stream.data(), bytes);
}

TEST_F(DemoDb, DbKeyIsRawBytesAndBindsBack) {
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select RDB$DB_KEY as DB_KEY, NR from KUNDEN where NR = 7"_s);
    q.ExecQuery();
    const TFIBColumn& col = q.Columns()[0];
    // The octets character set keeps the key from being converted as text.
    EXPECT_EQ(col.CharSet, fbsql::CharSetOctets);
    const QString key = q.FieldByName(u"DB_KEY"_s).AsString();
    ASSERT_EQ(key.size(), 8); // one character per byte, nothing trimmed or converted
    EXPECT_EQ(q.FieldByName(u"DB_KEY"_s).AsBytes().size(), 8);
    q.Close();
    // The key goes back as the 8-character string read above, and it still finds row 7.
    c.exec(u"update KUNDEN set NAME = :NAME where RDB$DB_KEY = :DBKEY"_s,
           {{u"NAME"_s, u"Über €"_s}, {u"DBKEY"_s, key}});
    EXPECT_EQ(c.row(u"select NAME from KUNDEN where NR = 7"_s)[0].toString(), u"Über €"_s);
    // stored as Windows-1252: 6 characters in 6 bytes
    EXPECT_EQ(c.row(u"select octet_length(NAME) from KUNDEN where NR = 7"_s)[0].toInt(), 6);
}

TEST_F(DemoDb, TrimCharFieldsOption) {
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select cast('ab' as char(5)) as C from RDB$DATABASE"_s);
    q.ExecQuery();
    // By default trailing blanks of CHAR fields are trimmed. setOptions(0) turns that off, and the
    // full width of 5 comes back.
    EXPECT_EQ(q.FieldByName(u"C"_s).AsString(), u"ab"_s);
    q.setOptions(0);
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName(u"C"_s).AsString(), u"ab   "_s);
}

TEST_F(DemoDb, GoToFirstRecordOnExecuteOff) {
    TFIBQuery q(c.db.get(), c.tr.get());
    // With this off, ExecQuery opens the cursor without fetching. The first Next then yields row
    // 1, and Eof turns true only after a Next finds no row.
    q.setGoToFirstRecordOnExecute(false);
    q.setSQL(u"select NR from KUNDEN where NR < 3 order by NR"_s);
    q.ExecQuery();
    EXPECT_FALSE(q.Eof());
    EXPECT_TRUE(q.FieldByName(u"NR"_s).IsNull()); // nothing fetched yet
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(q.FieldByName(u"NR"_s).AsInteger(), 1);
    ASSERT_TRUE(q.Next());
    // Only NR 1 and 2 match, so the third Next returns false.
    EXPECT_FALSE(q.Next());
    EXPECT_TRUE(q.Eof());
}

TEST_F(DemoDb, TableNamesAreUserTablesSorted) {
    c.db->ExecuteImmediate(u"create view V_KUNDEN as select NR from KUNDEN"_s);
    // The view and the system tables are left out, and the names come back sorted.
    EXPECT_EQ(c.db->GetTableNames(),
              QStringList({u"BELEG"_s, u"BELEGPOS"_s, u"JOURNAL"_s, u"KELODEF"_s, u"KONTAKTE"_s,
                           u"KUNDEN"_s, u"LOCKING"_s, u"PROTOKOLL"_s}));
}

TEST_F(DemoDb, SecondNowaitWriterFailsAtOnce) {
    // A second attachment with its own transaction writes to the same row as c.
    Connection other(file.path());
    c.exec(u"update KUNDEN set NAME = 'A' where NR = 1"_s);
    try {
        other.exec(u"update KUNDEN set NAME = 'B' where NR = 1"_s);
        FAIL() << "the second writer was not refused";
    } catch (const EFIBError& e) {
        // Firebird reports a no-wait update conflict as isc_deadlock
        EXPECT_EQ(e.errorCode(), 335544336);
        EXPECT_TRUE(e.message().startsWith(u"deadlock\n-update conflicts with concurrent update"_s))
            << e.what();
    }
    // The first writer commits and the second rolls back its failed transaction, which leaves the
    // row free for the retry below.
    c.tr->Commit();
    other.tr->Rollback();
    other.exec(u"update KUNDEN set NAME = 'B' where NR = 1"_s); // free again
    other.tr->Commit();
    // The second update is the last committed, so its value is read.
    EXPECT_EQ(c.row(u"select NAME from KUNDEN where NR = 1"_s)[0].toString(), u"B"_s);
}

TEST_F(DemoDb, CommitRetainingKeepsTransactionAndCursor) {
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select NR from KUNDEN order by NR"_s);
    q.ExecQuery();
    c.exec(u"update KUNDEN set ORT = 'Bonn' where NR = 2"_s);
    // The update is committed here, while the select stays open on the same transaction.
    c.tr->CommitRetaining();
    EXPECT_TRUE(c.tr->Active());
    ASSERT_TRUE(q.Next()); // the cursor lives on
    EXPECT_EQ(q.FieldByName(u"NR"_s).AsInteger(), 2);
    Connection other(file.path()); // and the change is committed for others
    EXPECT_EQ(other.row(u"select ORT from KUNDEN where NR = 2"_s)[0].toString(), u"Bonn"_s);
    c.tr->Commit();
    EXPECT_FALSE(c.tr->Active());
    EXPECT_FALSE(q.Open()); // a real commit ends the cursor
}

TEST_F(DemoDb, SyntaxErrorLeavesQueryUsable) {
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select NR frm KUNDEN"_s);
    try {
        q.ExecQuery();
        FAIL();
    } catch (const EFIBError& e) {
        EXPECT_EQ(e.errorCode(), 335544569);
        EXPECT_EQ(e.sqlCode(), -104);
        EXPECT_TRUE(e.message().contains(u"Token unknown"_s)) << e.what();
    }
    // A failed prepare leaves the query unprepared but the transaction running, so the same query
    // can take new text and run.
    EXPECT_FALSE(q.Prepared());
    EXPECT_TRUE(c.tr->Active());
    q.setSQL(u"select count(*) from KUNDEN"_s);
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 30);
}

TEST_F(DemoDb, UnknownParameterAndFieldAreClientErrors) {
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"select NR from KUNDEN where NR = :NR"_s);
    // Asking for a parameter or field the statement lacks throws EFIBClientError, not a database
    // error.
    EXPECT_THROW(q.ParamByName(u"X"_s), EFIBClientError);
    q.ParamByName(u"NR"_s).setAsInteger(1);
    q.ExecQuery();
    EXPECT_THROW(q.FieldByName(u"NAME"_s), EFIBClientError);
}

TEST_F(DemoDb, ExecuteProcedureAndRowsAffected) {
    TFIBQuery q(c.db.get(), c.tr.get());
    q.setSQL(u"update KUNDEN set ORT = :ORT where NR <= :NR"_s);
    q.ParamByName(u"ORT"_s).setAsString(u"Köln"_s);
    q.ParamByName(u"NR"_s).setAsInteger(4);
    q.ExecQuery();
    // All four rows NR 1 to 4 are counted. NR 3 was Köln already and is updated again, so 4 plus
    // 11, 19 and 27 make 7.
    EXPECT_EQ(q.RowsAffected(), 4);
    EXPECT_EQ(c.row(u"select count(*) from KUNDEN where ORT = \"Köln\""_s)[0].toInt(),
              7); // NR 3, 11, 19, 27 were Köln already
}

TEST(FirebirdConnect, MissingFileNotADatabaseThenAGoodOne) {
    TempDatabase good(TempDatabase::Content::Empty);
    TpFIBDatabase db;
    // A name in the temporary database's folder where no file exists.
    db.setDatabaseName(good.folder() + u"/missing.fdb"_s);
    try {
        db.Open();
        FAIL();
    } catch (const EFIBError& e) {
        EXPECT_TRUE(e.message().contains(u"missing.fdb"_s)) << e.what();
        EXPECT_NE(e.errorCode(), 0);
    }
    // Each failed open leaves the connection closed, so the same object can try again.
    EXPECT_FALSE(db.Connected());

    const QString junk = good.folder() + u"/junk.fdb"_s;
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has content but is not a database, so the open fails for a different reason than
    // the missing file.
    f.write(QByteArray(16384, 'J'));
    f.close();
    db.setDatabaseName(junk);
    try {
        // setConnected(true) opens the connection and fails the same way Open does.
        db.setConnected(true);
        FAIL();
    } catch (const EFIBError& e) {
        EXPECT_TRUE(e.message().contains(u"not a valid database"_s)) << e.what();
    }
    EXPECT_FALSE(db.Connected());

    db.setDatabaseName(good.path());
    db.setConnected(true);
    EXPECT_TRUE(db.Connected());
    TpFIBTransaction tr(&db);
    tr.StartTransaction();
    TFIBQuery q(&db, &tr);
    q.setSQL(u"select 1 from RDB$DATABASE"_s);
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    db.Close(); // rolls back the open transaction
    EXPECT_FALSE(tr.Active());
}
