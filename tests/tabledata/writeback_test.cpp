// Writing records back: statements, audit fields, key checks, transactions, failures.
#include "platform/firebird/fiberror.h"
#include "writefixture.h"

using namespace quandor;
using namespace quandor::tabletest;

namespace {

class WriteBack : public WriteTest {};

const QString kExampleSql = u"Select NR, NAME, ORT, AENDBED, AENDDATUM from KUNDEN"_s;

// The generated statements list every selected column in select order. The where clause binds the
// key under the P$W$ prefix, which in the edit test below carries the key as it was read.
TEST_F(WriteBack, StatementsOfTheCustomerExample) {
    openKunden(kExampleSql);
    EXPECT_EQ(table.InsertSQL(), u"Insert into KUNDEN(NR,NAME,ORT,AENDBED,AENDDATUM) Values (:NR, "
                                 u":NAME, :ORT, :AENDBED, :AENDDATUM)"_s);
    EXPECT_EQ(table.UpdateSQL(), u"Update KUNDEN set NR = :NR,NAME = :NAME,ORT = :ORT,AENDBED = "
                                 u":AENDBED,AENDDATUM = :AENDDATUM where NR= :P$W$NR"_s);
    EXPECT_EQ(table.DeleteSQL(), u"Delete from KUNDEN where NR= :P$W$NR"_s);
}

// With the table's default settings, the update carries only ORT plus the two audit columns. These
// are stamped with the fixture's operator name and fixed clock. The insert leaves out ORT, which
// was never set, and the database stores NULL there. Only two rows end up with an audit name, out
// of 21 (the 20 seeded rows plus the insert).
TEST_F(WriteBack, EditAndInsertWriteOnlyChangedFieldsWithAuditValues) {
    openKunden(kExampleSql);
    ASSERT_TRUE(table.Locate(u"NR"_s, 17, 0));
    // Clearing the log here means lastLogged below can only find statements issued by this Post.
    clearLog();
    table.Edit();
    table.FieldByName(u"ORT"_s).SetAsString(u"Bonn"_s);
    table.Post();
    const TLoggedStatement update = lastLogged(u"Update"_s);
    EXPECT_EQ(update.sql, u"Update KUNDEN set ORT = :ORT, AENDBED = :AENDBED, AENDDATUM = "
                          u":AENDDATUM where NR= :P$W$NR"_s);
    // The old-key parameter holds the value the row was found by, 17.
    EXPECT_EQ(param(update, u"P$W$NR"_s).toInt(), 17);
    EXPECT_EQ(param(update, u"ORT"_s).toString(), u"Bonn"_s);
    EXPECT_EQ(param(update, u"AENDBED"_s).toString(), u"MEIER"_s);
    // The fixture fixes the clock, so now() returns exactly the value that was stamped and a
    // double comparison can hold.
    EXPECT_DOUBLE_EQ(param(update, u"AENDDATUM"_s).toDateTime(), now());

    table.Insert();
    table.FieldByName(u"NR"_s).SetAsInteger(1018);
    table.FieldByName(u"NAME"_s).SetAsString(u"Neukunde"_s);
    table.Post();
    EXPECT_EQ(lastLogged(u"Insert"_s).sql, u"Insert into KUNDEN(NR, NAME, AENDBED, AENDDATUM) "
                                           u"Values (:NR, :NAME, :AENDBED, :AENDDATUM)"_s);
    // Post leaves no write transaction active once the insert is written.
    EXPECT_FALSE(table.WriteTransaction().Active());

    // A separate attachment sees exactly these two rows changed.
    const auto row17 = check(u"select ORT, AENDBED, AENDDATUM from KUNDEN where NR = 17"_s);
    EXPECT_EQ(row17.at(0).toString(), u"Bonn"_s);
    EXPECT_EQ(row17.at(1).toString(), u"MEIER"_s);
    EXPECT_DOUBLE_EQ(row17.at(2).toDateTime(), now());
    const auto row1018 = check(u"select NAME, ORT, AENDBED from KUNDEN where NR = 1018"_s);
    EXPECT_EQ(row1018.at(0).toString(), u"Neukunde"_s);
    EXPECT_TRUE(row1018.at(1).isNull());
    EXPECT_EQ(row1018.at(2).toString(), u"MEIER"_s);
    // Only rows 17 and 1018 carry an operator name, so no other row was stamped by these posts.
    EXPECT_EQ(count(u"select count(*) from KUNDEN where AENDBED is not null"_s), 2);
    EXPECT_EQ(count(u"select count(*) from KUNDEN"_s), 21);
}

// A Satzarten parameter with a value becomes part of the row identity. It is added to the row
// condition, and it is written on insert even though no field was set. The insert also fills the
// CREATE columns, which the later update leaves alone.
TEST_F(WriteBack, RecordKindsJoinTheRowConditionAndAreStamped) {
    table.Satzarten().CreateParam(ftString, u"SATZART"_s).SetAsString(u"KU"_s);
    openKunden(
        u"Select NR, NAME, ORT, SATZART, AENDBED, AENDDATUM, CREATEBED, CREATEDATUM from KUNDEN"_s);
    // The record kind is bound under its own name, not a P$W$ one, so it takes the Satzarten value
    // KU.
    EXPECT_EQ(table.RowCondition(), u"NR= :P$W$NR and SATZART= :SATZART"_s);
    clearLog();
    table.Insert();
    table.FieldByName(u"NR"_s).SetAsInteger(2001);
    table.Post();
    // SATZART is in the insert although the test never set it: its value comes from the Satzarten
    // parameter.
    EXPECT_EQ(lastLogged(u"Insert"_s).sql,
              u"Insert into KUNDEN(NR, SATZART, AENDBED, AENDDATUM, CREATEBED, CREATEDATUM) "
              u"Values (:NR, :SATZART, :AENDBED, :AENDDATUM, :CREATEBED, :CREATEDATUM)"_s);
    const auto row = check(u"select SATZART, CREATEBED, CREATEDATUM from KUNDEN where NR = 2001"_s);
    EXPECT_EQ(row.at(0).toString(), u"KU"_s);
    EXPECT_EQ(row.at(1).toString(), u"MEIER"_s);
    EXPECT_DOUBLE_EQ(row.at(2).toDateTime(), now());

    table.Edit();
    table.FieldByName(u"NAME"_s).SetAsString(u"Art"_s);
    table.Post();
    const TLoggedStatement update = lastLogged(u"Update"_s);
    // The update still re-sends SATZART, both in the set list and in the where clause, besides the
    // changed NAME and the AEND stamps.
    EXPECT_EQ(update.sql, u"Update KUNDEN set NAME = :NAME, SATZART = :SATZART, AENDBED = "
                          u":AENDBED, AENDDATUM = :AENDDATUM where NR= :P$W$NR and SATZART= "
                          u":SATZART"_s);
    EXPECT_EQ(param(update, u"SATZART"_s).toString(), u"KU"_s);
    EXPECT_EQ(check(u"select NAME from KUNDEN where NR = 2001"_s).at(0).toString(), u"Art"_s);
}

// With SetOnlyModified(false), the logged insert and update are exactly InsertSQL() and
// UpdateSQL(). Fields never set are bound as NULL, the date column DATUM included.
TEST_F(WriteBack, FullStatementsAndNullBindingWithoutOnlyModified) {
    table.SetOnlyModified(false);
    openKunden(u"Select NR, NAME, DATUM, AENDBED from KUNDEN"_s);
    clearLog();
    table.Insert();
    table.FieldByName(u"NR"_s).SetAsInteger(3001);
    table.Post();
    const TLoggedStatement insert = lastLogged(u"Insert"_s);
    EXPECT_EQ(insert.sql, table.InsertSQL());
    // fields left empty go out as NULL, whatever their type
    EXPECT_TRUE(param(insert, u"NAME"_s).isNull());
    EXPECT_TRUE(param(insert, u"DATUM"_s).isNull());
    const auto row = check(u"select NAME, DATUM from KUNDEN where NR = 3001"_s);
    EXPECT_TRUE(row.at(0).isNull());
    EXPECT_TRUE(row.at(1).isNull());

    table.Edit();
    table.Post(); // nothing changed: still the full statement
    EXPECT_EQ(lastLogged(u"Update"_s).sql, table.UpdateSQL());
}

// Selecting RDB$DB_KEY under the alias DB_KEY makes that key the row condition, and the field is
// hidden. The update binds the key bytes read with the row. A delete leaves the write transaction
// active, and a freshly inserted row has its key filled in, so it can be edited at once.
TEST_F(WriteBack, DbKeySelectChangesExactlyThatRow) {
    table.SetOnlyModified(false);
    openKunden(u"Select k.RDB$DB_KEY DB_KEY, k.NR, k.NAME from KUNDEN k"_s);
    EXPECT_EQ(table.RowCondition(), u"RDB$DB_KEY = :DB_KEY"_s);
    EXPECT_FALSE(table.FieldByName(u"DB_KEY"_s).Visible());
    ASSERT_TRUE(table.Locate(u"NR"_s, 6, 0));
    // Converted with toLatin1 so it can be compared byte for byte with the parameter bound at the
    // update.
    const QByteArray key = QByteArray(table.FieldByName(u"DB_KEY"_s).AsString().toLatin1());
    ASSERT_EQ(key.size(), 8);
    clearLog();
    table.Edit();
    table.FieldByName(u"NAME"_s).SetAsString(u"Schlüssel"_s);
    table.Post();
    const TLoggedStatement update = lastLogged(u"Update"_s);
    // NR and NAME are both set because only-modified writing is off, even though only NAME
    // changed.
    EXPECT_EQ(update.sql, u"Update KUNDEN set NR = :NR,NAME = :NAME where RDB$DB_KEY = :DB_KEY"_s);
    EXPECT_EQ(param(update, u"DB_KEY"_s).toBytes(), key);
    EXPECT_EQ(check(u"select NAME from KUNDEN where NR = 6"_s).at(0).toString(), u"Schlüssel"_s);
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NAME = 'Schlüssel'"_s), 1);

    table.Delete();
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = 6"_s), 0);
    // The 20 seeded rows minus row 6 leave 19.
    EXPECT_EQ(count(u"select count(*) from KUNDEN"_s), 19);
    EXPECT_TRUE(table.WriteTransaction().Active()); // commit retaining

    // A new row can be changed at once: it got its key back from the insert.
    table.Insert();
    table.FieldByName(u"NR"_s).SetAsInteger(606);
    table.Post();
    EXPECT_EQ(table.FieldByName(u"DB_KEY"_s).AsString().size(), 8);
    table.Edit();
    table.FieldByName(u"NAME"_s).SetAsString(u"Nachgetragen"_s);
    table.Post();
    EXPECT_EQ(check(u"select NAME from KUNDEN where NR = 606"_s).at(0).toString(),
              u"Nachgetragen"_s);
}

// Fixture for a table with no key fields and no SQL text. Two rows are written to PROTOKOLL
// through the test connection, then the table is opened by name alone.
class KeylessTable : public WriteBack {
  protected:
    void SetUp() override {
        run(u"insert into PROTOKOLL (DATUM, BEDIENER, TEXT) values ('2024-05-01 08:00', 'MH', 'eins')"_s);
        run(u"insert into PROTOKOLL (DATUM, BEDIENER, TEXT) values ('2024-05-02 09:15', 'KS', 'zwei')"_s);
        table.SetLocking(false);
        table.SetTablename(u"PROTOKOLL"_s);
        table.Open();
    }
};

// With no key, the row condition compares every column. Before writing, Post logs a count with
// that condition. Two identical rows make both Post and Delete refuse, leaving the database and
// memory untouched.
TEST_F(KeylessTable, PostChecksThatExactlyOneRowMatches) {
    EXPECT_EQ(table.KeyFields(), QString());
    // every column may be NULL: a NULL still names its row
    EXPECT_EQ(table.RowCondition(), u"DATUM is not distinct from :P$W$DATUM and BEDIENER is not "
                                    u"distinct from :P$W$BEDIENER and TEXT is not distinct from "
                                    u":P$W$TEXT"_s);
    ASSERT_TRUE(table.Locate(u"TEXT"_s, u"zwei"_s, 0));
    clearLog();
    table.Edit();
    table.FieldByName(u"TEXT"_s).SetAsString(u"zwei neu"_s);
    table.Post();
    EXPECT_EQ(lastLogged(u"Select count"_s).sql,
              u"Select count(*) anzahl from PROTOKOLL where "_s + table.RowCondition());
    EXPECT_EQ(
        count(u"select count(*) from PROTOKOLL where TEXT = 'zwei neu' and BEDIENER = 'KS'"_s), 1);
    EXPECT_EQ(count(u"select count(*) from PROTOKOLL where TEXT = 'eins'"_s), 1);

    // Two identical rows: the condition cannot tell them apart, so nothing is written.
    run(u"insert into PROTOKOLL (DATUM, BEDIENER, TEXT) values ('2024-05-01 08:00', 'MH', 'eins')"_s);
    // Either located 'eins' row has the same column values as its twin, so the condition now
    // matches two rows.
    ASSERT_TRUE(table.Locate(u"TEXT"_s, u"eins"_s, 0));
    table.Edit();
    table.FieldByName(u"TEXT"_s).SetAsString(u"doppelt"_s);
    try {
        table.Post();
        FAIL() << "post of an ambiguous row went through";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Kein Ändern möglich"_s);
    }
    // The refused post leaves the table in edit mode with the change unwritten; Cancel then drops
    // it.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(count(u"select count(*) from PROTOKOLL where TEXT = 'doppelt'"_s), 0);
    table.Cancel();

    // Deleting one of two identical rows would take both.
    const int before = table.MemoryRecordCount();
    try {
        table.Delete();
        FAIL() << "delete of two rows went through";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Kein Löschen möglich"_s);
    }
    // The record stays in memory when the delete is refused.
    EXPECT_EQ(table.MemoryRecordCount(), before);
    EXPECT_EQ(count(u"select count(*) from PROTOKOLL where TEXT = 'eins'"_s), 2);

    table.Insert(); // the empty old values match no row
    table.FieldByName(u"TEXT"_s).SetAsString(u"neu"_s);
    // The count check runs for inserts too, so here the insert is refused and the table stays in
    // insert mode.
    EXPECT_THROW(table.Post(), Exception);
    EXPECT_EQ(table.State(), dsInsert);
}

// Two identical rows, but with the DB key selected the check counts by key and finds exactly one.
// Edit and delete each touch only one of the twins, although KeyFields is still empty.
TEST_F(WriteBack, DbKeyTellsIdenticalRowsApart) {
    run(u"insert into PROTOKOLL (DATUM, BEDIENER, TEXT) values ('2024-05-03 10:00', 'MH', 'gleich')"_s);
    run(u"insert into PROTOKOLL (DATUM, BEDIENER, TEXT) values ('2024-05-03 10:00', 'MH', 'gleich')"_s);
    table.SetLocking(false);
    table.SetTablename(u"PROTOKOLL"_s);
    table.SetSQLText(u"Select p.RDB$DB_KEY DB_KEY, p.* from PROTOKOLL p"_s);
    table.Open();
    EXPECT_EQ(table.KeyFields(), QString());
    ASSERT_TRUE(table.Locate(u"TEXT"_s, u"gleich"_s, 0));
    clearLog();
    table.Edit();
    table.FieldByName(u"TEXT"_s).SetAsString(u"einzeln"_s);
    table.Post(); // the key check counts exactly one row
    EXPECT_EQ(lastLogged(u"Select count"_s).sql,
              u"Select count(*) anzahl from PROTOKOLL where RDB$DB_KEY = :DB_KEY"_s);
    EXPECT_EQ(count(u"select count(*) from PROTOKOLL where TEXT = 'einzeln'"_s), 1);
    EXPECT_EQ(count(u"select count(*) from PROTOKOLL where TEXT = 'gleich'"_s), 1);
    table.Delete();
    EXPECT_EQ(count(u"select count(*) from PROTOKOLL where TEXT in ('einzeln', 'gleich')"_s), 1);
}

// With the audit columns selected, an unchanged edit writes only their stamp. Without them, the
// full update is sent. After a delete the write transaction stays active, and the next post ends
// it.
TEST_F(WriteBack, UnchangedEditWritesAuditFieldsOrTheFullStatement) {
    openKunden(kExampleSql);
    clearLog();
    table.Edit();
    table.Post();
    EXPECT_EQ(lastLogged(u"Update"_s).sql, u"Update KUNDEN set AENDBED = :AENDBED, AENDDATUM = "
                                           u":AENDDATUM where NR= :P$W$NR"_s);
    table.Close();
    openKunden(u"Select NR, NAME from KUNDEN"_s);
    table.Edit();
    table.Post();
    EXPECT_EQ(lastLogged(u"Update"_s).sql,
              u"Update KUNDEN set NR = :NR,NAME = :NAME where NR= :P$W$NR"_s);
    table.Delete();
    EXPECT_EQ(lastLogged(u"Delete"_s).sql, u"Delete from KUNDEN where NR= :P$W$NR"_s);
    // One of the 20 seeded rows has been deleted, leaving 19.
    EXPECT_EQ(count(u"select count(*) from KUNDEN"_s), 19);
    EXPECT_TRUE(table.WriteTransaction().Active()); // retained until the next post
    table.Edit();
    table.FieldByName(u"NAME"_s).SetAsString(u"Danach"_s);
    table.Post();
    EXPECT_FALSE(table.WriteTransaction().Active());
}

// Another attachment renumbers row 4 and commits between Edit and Post, so the key check finds no
// row. Post raises the edit refusal and stays in edit mode with the new ORT. No write transaction
// is left open. Delete is refused the same way, and memory and the database keep their rows.
TEST_F(WriteBack, RowGoneMeanwhileIsReportedAndNothingIsLost) {
    openKunden();
    ASSERT_TRUE(table.Locate(u"NR"_s, 4, 0));
    table.Edit();
    table.FieldByName(u"ORT"_s).SetAsString(u"Kiel"_s);
    check(u"select count(*) from KUNDEN"_s); // warm-up of a second attachment
    {
        testdb::Connection other(file.path());
        other.exec(u"update KUNDEN set NR = 4004 where NR = 4"_s);
        // The block closes the other attachment after its commit, before Post runs.
        other.tr->Commit();
    }
    try {
        table.Post();
        FAIL() << "lost update passed as success";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Kein Ändern möglich"_s);
    }
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"Kiel"_s);
    EXPECT_FALSE(table.WriteTransaction().Active());
    table.Cancel();

    const int before = table.MemoryRecordCount();
    try {
        table.Delete();
        FAIL() << "delete of a vanished row passed as success";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Kein Löschen möglich"_s);
    }
    EXPECT_EQ(table.MemoryRecordCount(), before);
    EXPECT_EQ(count(u"select count(*) from KUNDEN"_s), 20);
}

// An uncommitted update from another attachment holds row 3. Post fails at once with Firebird's
// conflict error and keeps the edit. After the other attachment rolls back, the same Post
// succeeds.
TEST_F(WriteBack, LockConflictFailsAtOnceAndTheEditSurvives) {
    openKunden();
    ASSERT_TRUE(table.Locate(u"NR"_s, 3, 0));
    testdb::Connection other(file.path());
    other.exec(u"update KUNDEN set ORT = 'Andere' where NR = 3"_s); // not committed
    table.Edit();
    table.FieldByName(u"ORT"_s).SetAsString(u"Meine"_s);
    try {
        table.Post();
        FAIL() << "post did not see the conflict";
    } catch (const EFIBError& e) {
        // Firebird's own text for a row held by an uncommitted transaction under no wait.
        EXPECT_TRUE(e.message().contains(u"update conflicts with concurrent update"_s))
            << e.message().toStdString();
    }
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"Meine"_s);
    other.tr->Rollback();
    table.Post();
    EXPECT_EQ(check(u"select ORT from KUNDEN where NR = 3"_s).at(0).toString(), u"Meine"_s);
}

// NR 1 already exists, so the database rejects the insert with EFIBError. The write transaction is
// rolled back, the table stays in insert mode, and row 1 keeps its seeded name.
TEST_F(WriteBack, ConstraintViolationRollsBackAndKeepsMemory) {
    openKunden();
    const int before = table.MemoryRecordCount();
    table.Insert();
    table.FieldByName(u"NR"_s).SetAsInteger(1); // exists
    table.FieldByName(u"NAME"_s).SetAsString(u"Doppelt"_s);
    EXPECT_THROW(table.Post(), EFIBError);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_FALSE(table.WriteTransaction().Active());
    EXPECT_EQ(table.MemoryRecordCount(), before);
    table.Cancel();
    EXPECT_EQ(count(u"select count(*) from KUNDEN"_s), 20);
    EXPECT_EQ(check(u"select NAME from KUNDEN where NR = 1"_s).at(0).toString(),
              u"Kunde 0000001"_s);
}

// OnPostSql receives the generated statement by reference before it runs. An emptied statement is
// not executed, yet memory keeps the change. A replacement that names a parameter no field
// supplies makes Post throw EDatabaseError, roll back and stay in edit mode.
TEST_F(WriteBack, PostHandlerSeesAndReplacesTheStatement) {
    QStringList seenStatements;
    table.OnPostSql = [&](TDataSet&, QString& s) {
        seenStatements << s;
        s.clear();
    };
    openKunden(kExampleSql);
    ASSERT_TRUE(table.Locate(u"NR"_s, 9, 0));
    clearLog();
    table.Edit();
    table.FieldByName(u"ORT"_s).SetAsString(u"Nirgendwo"_s);
    table.Post();
    ASSERT_EQ(seenStatements.size(), 1);
    EXPECT_TRUE(seenStatements[0].startsWith(u"Update KUNDEN set ORT = :ORT"_s));
    // Nothing starting with Update reached the statement log, so the emptied statement was not
    // sent.
    EXPECT_TRUE(logged(u"Update"_s).empty());
    EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"Nirgendwo"_s); // kept in memory
    EXPECT_NE(check(u"select ORT from KUNDEN where NR = 9"_s).at(0).toString(), u"Nirgendwo"_s);

    // A handler that names a value nobody has: refused, rolled back, edit kept.
    table.OnPostSql = [](TDataSet&, QString& s) { s = u"Update KUNDEN set ORT = :UNBEKANNT"_s; };
    table.Edit();
    table.FieldByName(u"ORT"_s).SetAsString(u"X"_s);
    EXPECT_THROW(table.Post(), EDatabaseError);
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_FALSE(table.WriteTransaction().Active());
    table.Cancel();
}

// With the write option off, Edit is refused outright, while Insert, Post and Delete act on memory
// only. The handler is called once with an empty statement, and the delete it sets does not run,
// as the count of 20 shows.
TEST_F(WriteBack, WithoutWriteOptionOnlyMemoryChanges) {
    table.SetWriteOption(false);
    int handlerCalls = 0;
    table.OnPostSql = [&](TDataSet&, QString& s) {
        ++handlerCalls;
        EXPECT_TRUE(s.isEmpty());
        s = u"Delete from KUNDEN"_s; // never run
    };
    openKunden();
    try {
        table.Edit();
        FAIL() << "edit allowed without writing";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Kein Ändern möglich"_s);
    }
    table.Insert();
    table.FieldByName(u"NR"_s).SetAsInteger(777);
    table.Post();
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(table.FieldByName(u"NR"_s).AsInteger(), 777);
    table.Delete();
    EXPECT_EQ(count(u"select count(*) from KUNDEN"_s), 20);
}

// Without SetTablename the table refuses Insert and Delete with their own messages and stays in
// browse mode.
TEST_F(WriteBack, SelectWithoutTableNameRefusesInsertAndDelete) {
    table.SetLocking(false);
    table.SetSQLText(u"Select NR, NAME from KUNDEN order by NR"_s);
    table.Open();
    for (const auto& [op, message] : std::vector<std::pair<std::function<void()>, QString>>{
             {[&] { table.Insert(); }, u"Kein Einfügen möglich"_s},
             {[&] { table.Delete(); }, u"Kein Löschen möglich"_s}}) {
        try {
            op();
            ADD_FAILURE() << "allowed: " << message.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(table.State(), dsBrowse);
    }
    EXPECT_EQ(count(u"select count(*) from KUNDEN"_s), 20);
}

// IsKeyField matches pieces of the key text case-insensitively, as well as the Satzarten parameter
// names. NR counts here only as part of KDNR, and kdnr matches in lower case.
TEST_F(WriteBack, IsKeyFieldMatchesPartsOfTheKeyText) {
    table.SetKeyFields(u"KDNR;POS"_s);
    table.Satzarten().CreateParam(ftString, u"SATZART"_s);
    EXPECT_TRUE(table.IsKeyField(u"NR"_s));
    EXPECT_TRUE(table.IsKeyField(u"kdnr"_s));
    EXPECT_TRUE(table.IsKeyField(u"SATZART"_s));
    EXPECT_FALSE(table.IsKeyField(u"NAME"_s));
}

} // namespace
