// Locate, lookup in its modes, direct statements.
#include "basis/helpers.h"
#include "writefixture.h"

using namespace quandor;
using namespace quandor::tabletest;

namespace {

// Turns locking and messages off for every test. Tests that check message boxes switch messages
// back on.
class Services : public WriteTest {
  protected:
    Services() {
        table.SetLocking(false);
        table.SetShowMessages(false);
    }
    // Turns RunStatement's out parameter into a return value.
    Variant runStatement(const QString& sql, const QString& names, const Variant& values) {
        Variant result;
        table.RunStatement(sql, names, result, values);
        return result;
    }
};

// Locate re-reads with a where clause starting at the located values and sorted by the located
// fields, so Next continues in that order.
TEST_F(Services, LocateOrdersByTheLocatedFields) {
    run(u"insert into KUNDEN (NR, NAME, ORT) values (501, 'MEYER', 'BERLIN')"_s);
    run(u"insert into KUNDEN (NR, NAME, ORT) values (502, 'MEYER', 'AACHEN')"_s);
    run(u"insert into KUNDEN (NR, NAME, ORT) values (503, 'NEUMANN', 'AACHEN')"_s);
    table.SetSQLText(u"Select * from KUNDEN order by NR"_s);
    table.SetTablename(u"KUNDEN"_s);
    table.Open();
    clearLog();
    EXPECT_TRUE(table.Locate(u"NAME;ORT"_s, VarArrayOf({u"MEYER"_s, u"BERLIN"_s}), 0));
    // For (MEYER, BERLIN) a row qualifies when NAME > MEYER, or when NAME = MEYER and ORT >=
    // BERLIN. Row 502 (MEYER, AACHEN) fails because AACHEN < BERLIN, so 501 is found and 503
    // follows.
    const TLoggedStatement e = reads().back();
    // The first field compares strictly, so MEYER in AACHEN is not taken for MEYER in BERLIN.
    EXPECT_EQ(e.sql, u"Select * from KUNDEN where ((NAME >  :L$O$NAME)  or (ORT >=  :L$O$ORT "
                     u"and NAME =  :L$O$NAME) ) order by NAME, ORT"_s);
    EXPECT_EQ(param(e, u"L$O$NAME"_s).toString(), u"MEYER"_s);
    EXPECT_EQ(param(e, u"L$O$ORT"_s).toString(), u"BERLIN"_s);
    EXPECT_EQ(nr(), 501);
    table.Next(); // on in NAME, ORT order
    EXPECT_EQ(nr(), 503);

    // Neither a missing value pair nor an unknown field finds a record, and the sort order from
    // the last successful Locate stays on NAME.
    EXPECT_FALSE(table.Locate(u"NAME;ORT"_s, VarArrayOf({u"MEYER"_s, u"ZWICKAU"_s}), 0));
    EXPECT_FALSE(table.Locate(u"KEINFELD"_s, 1, 0));
    EXPECT_EQ(table.SortKeys().front().Name, u"NAME"_s);
}

// Locate on a closed table opens it with poLocate as open option and returns false, yet lands on
// 12. The option survives Close and Open, so reopening lands on 12 again.
TEST_F(Services, LocateOnAClosedTableHappensAtOpen) {
    table.SetTablename(u"KUNDEN"_s);
    EXPECT_FALSE(table.Locate(u"NR"_s, 12, 0));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.openOption(), poLocate);
    EXPECT_EQ(nr(), 12);
    table.Close();
    table.Open();
    EXPECT_EQ(nr(), 12);
}

// psfindkey sends a key-only select with an integer P$$$0 parameter and adds a condition for the
// SATZART parameter. On a hit the table moves there sorted by NR, and no write transaction stays
// open.
TEST_F(Services, LookupFindsKeyWithRecordKinds) {
    run(u"insert into KUNDEN (NR, NAME, SATZART) values (4711, 'Gesucht', 'KU')"_s);
    table.Satzarten().CreateParam(ftString, u"SATZART"_s).SetAsString(u"KU"_s);
    openKunden();
    clearLog();
    EXPECT_EQ(table.Lookup(u"NR"_s, 4711, u"psfindkey"_s), Variant(true));
    const TLoggedStatement e = lastLogged(u"Select NR from"_s);
    EXPECT_EQ(e.sql, u"Select NR from KUNDEN where NR = :P$$$0 and SATZART = :SATZART"_s);
    EXPECT_EQ(param(e, u"P$$$0"_s).type(), VarType::Integer);
    EXPECT_EQ(param(e, u"P$$$0"_s).toInt(), 4711);
    EXPECT_EQ(param(e, u"SATZART"_s).toString(), u"KU"_s);
    EXPECT_EQ(nr(), 4711);
    EXPECT_EQ(table.SortKeys().front().Name, u"NR"_s);
    EXPECT_FALSE(table.WriteTransaction().Active());
}

// Each case gives the mode, key, result, whether a select was sent, and the record afterwards. Key
// 3, already under the cursor, is answered without a query. psFind on 8 queries but returns false
// and stays on 3, and so does an unknown mode. Mode names compare case-insensitively. psfindkey
// moves to 8, a miss on 99 stays there, and psfindedit on the existing 9 moves to it.
TEST_F(Services, LookupModes) {
    openKunden();
    ASSERT_TRUE(table.Locate(u"NR"_s, 3, 0));
    struct Case {
        const char16_t* mode;
        int key;
        bool result;
        bool queried;
        int positionedOn;
    };
    for (const Case& c :
         {Case{u"psFind", 3, true, false, 3}, Case{u"psFind", 8, false, true, 3},
          Case{u"psFindIrgendwas", 8, false, true, 3}, Case{u"psfindkey", 3, true, false, 3},
          Case{u"PSFINDKEY", 8, true, true, 8}, Case{u"psfindkey", 99, false, true, 8},
          Case{u"psfindedit", 9, true, true, 9}}) {
        SCOPED_TRACE(QString::fromUtf16(c.mode).toStdString() + " " + std::to_string(c.key));
        clearLog();
        EXPECT_EQ(table.Lookup(u"NR"_s, c.key, QString::fromUtf16(c.mode)), Variant(c.result));
        EXPECT_EQ(logged(u"Select NR from"_s).size(), c.queried ? 1u : 0u);
        EXPECT_EQ(nr(), c.positionedOn);
    }
    // seen collects the message boxes shown.
    EXPECT_TRUE(seen.empty()); // an existing key offers no new record
}

// With messages on, psfindedit on a missing key asks, and on yes inserts the record. After this
// KELODEF update, 1500 is accepted, an empty key yields 1042, and 5555 is refused.
TEST_F(Services, FindEditCreatesTheMissingRecord) {
    table.SetShowMessages(true);
    run(u"update KELODEF set W1 = '1000', W2 = '1999', W3 = '1041' where IND1 = 'KUNDEN'"_s);
    openKunden();
    // One answer for each question the two lookups ask.
    answers = {mrYes, mrYes};
    EXPECT_EQ(table.Lookup(u"NR"_s, 1500, u"psfindedit"_s), Variant(true));
    EXPECT_EQ(nr(), 1500);
    EXPECT_EQ(table.Lookup(u"NR"_s, u""_s, u"psfindedit"_s), Variant(true)); // next number
    EXPECT_EQ(nr(), 1042);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, u"Neuen Datensatz anlegen?"_s);
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR in (1500, 1042)"_s), 2);
    // The refusal of 5555 comes as an exception even though the answer is yes.
    try {
        answers = {mrYes};
        table.Lookup(u"NR"_s, 5555, u"psfindedit"_s);
        ADD_FAILURE() << "number outside the range accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Kein Einfügen möglich"_s);
    }
    // Answering no returns false and inserts nothing.
    answers = {mrNo};
    EXPECT_EQ(table.Lookup(u"NR"_s, 1600, u"psfindedit"_s), Variant(false));
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = 1600"_s), 0);
}

// A field list in place of a mode returns values: one name gives its value, several give an array
// in list order. The select lists the key field first, and a miss gives false.
TEST_F(Services, LookupReturnsTheValuesOfResultFields) {
    openKunden();
    clearLog();
    EXPECT_EQ(table.Lookup(u"NR"_s, 5, u"NAME"_s), Variant(u"Kunde 0000005"_s));
    EXPECT_EQ(lastLogged(u"Select"_s).sql, u"Select NR, NAME from KUNDEN where NR = :P$$$0"_s);
    const Variant both = table.Lookup(u"NR"_s, 5, u"NAME;ORT"_s);
    ASSERT_TRUE(both.isArray());
    ASSERT_EQ(both.count(), 2);
    EXPECT_EQ(both[0].toString(), u"Kunde 0000005"_s);
    EXPECT_EQ(both[1].toString(), u"Stuttgart"_s);
    EXPECT_EQ(table.Lookup(u"NR"_s, 555, u"NAME"_s), Variant(false));
}

TEST_F(Services, BadLookupInput) {
    openKunden();
    const int at = nr();
    // A text where a number belongs converts leniently and finds nothing.
    EXPECT_EQ(table.Lookup(u"NR"_s, u"abc"_s, u"psfindkey"_s), Variant(false));
    EXPECT_EQ(nr(), at);
    EXPECT_FALSE(table.WriteTransaction().Active());
    // Fewer values than key fields: the array's index error.
    EXPECT_THROW(table.Lookup(u"NR;NAME"_s, VarArrayOf({5}), u"psfindkey"_s), EVariantError);
    EXPECT_EQ(nr(), at);

    // Reopened with no table name and no key fields, Lookup reports failure through a warning box
    // instead of an exception.
    table.Close();
    table.SetKeyFields(QString());
    table.SetSQLText(u"Select NR, NAME from KUNDEN order by NR"_s);
    table.SetTablename(QString());
    table.SetShowMessages(true);
    table.Open();
    EXPECT_EQ(table.Lookup(u"NR"_s, 5, u"psfindkey"_s), Variant(false));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Kein Lookup möglich !"_s);
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
}

// psSQL runs the first argument, binding name and value pairs from the array, and returns a named
// row. Index 1 holds the first column's value.
TEST_F(Services, LookupSqlModeRunsTheStatement) {
    openKunden();
    const Variant row = table.Lookup(u"select NR, NAME from KUNDEN where NR = :nr"_s,
                                     VarArrayOf({u"nr"_s, 7}), u"psSQL"_s);
    ASSERT_TRUE(row.isArray());
    EXPECT_EQ(NamedItem(row, u"NAME"_s).toString(), u"Kunde 0000007"_s);
    EXPECT_EQ(table.Lookup(u"select count(*) from KUNDEN"_s, Variant(), u"PSSQL"_s)[1].toInt(), 20);
}

// RunStatement's row puts the semicolon-joined column names at index 0, then one value per column.
// For two columns the array has four elements, the last unassigned. Leading spaces before select
// are accepted.
TEST_F(Services, RunStatementHandsBackTheNamedRow) {
    table.SetTablename(u"KUNDEN"_s);
    const Variant row =
        runStatement(u"   select NR, NAME from KUNDEN where NR = :nr"_s, u"nr"_s, 7);
    ASSERT_TRUE(row.isArray());
    ASSERT_EQ(row.count(), 4);
    EXPECT_EQ(row[0].toString(), u"NR;NAME"_s);
    EXPECT_EQ(row[1].toInt(), 7);
    EXPECT_EQ(row[2].toString(), u"Kunde 0000007"_s);
    EXPECT_TRUE(row[3].isUnassigned());

    // A select that finds no row hands back an empty string, not an array.
    const Variant none = runStatement(u"Select NR from KUNDEN where NR = :NR"_s, u"NR"_s, 999);
    EXPECT_EQ(none.type(), VarType::String);
    EXPECT_EQ(none.toString(), QString());
    EXPECT_EQ(runStatement(u"Select\nNR from KUNDEN"_s, QString(), Variant()).toString(),
              QString());
    // A name given twice takes its first value.
    EXPECT_EQ(
        runStatement(u"Select NAME from KUNDEN where NR = :A"_s, u"a;A"_s, VarArrayOf({3, 4}))[1]
            .toString(),
        u"Kunde 0000003"_s);
    // Text blob columns come back as strings.
    const Variant blob =
        runStatement(u"Select BEMERKUNG from BELEG where BELEGNR = 4711"_s, QString(), Variant());
    EXPECT_EQ(blob[1].type(), VarType::String);
    EXPECT_EQ(blob[1].toString(), u"Zahlbar sofort."_s);

    // A statement other than a select returns an empty string and leaves no write transaction
    // open. A failing one throws EFIBError and also leaves none open.
    const Variant done = runStatement(u"Delete from KUNDEN where NR = :NR"_s, u"NR"_s, 8);
    EXPECT_EQ(done.toString(), QString());
    EXPECT_FALSE(table.WriteTransaction().Active());
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = 8"_s), 0);
    EXPECT_THROW(runStatement(u"Delete from KEINETABELLE"_s, QString(), Variant()), EFIBError);
    EXPECT_FALSE(table.WriteTransaction().Active());
}

// HasFields answers true on a closed table whatever the names. Once the table is open, every
// listed name must exist, compared case-insensitively. ConvertKeyValue converts leniently to the
// field's type ("12abc" gives 12), leaves values for string and unknown fields unchanged, and
// reads a day.month.year text for a date field.
TEST_F(Services, HasFieldsAndKeyConversion) {
    EXPECT_TRUE(table.HasFields(u"GIBTESNICHT"_s)); // closed
    openKunden(u"Select NR, NAME, DATUM from KUNDEN"_s);
    EXPECT_TRUE(table.HasFields(u"NR;name"_s));
    EXPECT_FALSE(table.HasFields(u"NR;GIBTESNICHT"_s));
    EXPECT_EQ(table.ConvertKeyValue(u"NR"_s, u"12abc"_s), Variant(12));
    EXPECT_EQ(table.ConvertKeyValue(u"NAME"_s, 12), Variant(12));
    EXPECT_EQ(table.ConvertKeyValue(u"FEHLT"_s, u"x"_s), Variant(u"x"_s));
    EXPECT_DOUBLE_EQ(table.ConvertKeyValue(u"DATUM"_s, u"02.03.2026"_s).toDateTime(),
                     EncodeDate(2026, 3, 2));
}

} // namespace
