// Model and lifecycle: properties, open and close, statements, master/detail.
#include "basis/basisdef.h"
#include "platform/ui/waitcursor.h"
#include "tablefixture.h"

#include <QCursor>
#include <QGuiApplication>

namespace quandor::tabletest {
namespace {

using Lifecycle = TableTest;

TEST(TableModel, PublishedPropertiesInOrderWithTheirDefaults) {
    TsTable t;
    const QStringList& names = TsTable::PublishedProperties();
    // The count and the three neighbour checks fix both the length and the order of the published
    // list, so adding or moving a property means updating these expectations.
    ASSERT_EQ(names.size(), 49);
    EXPECT_EQ(names.first(), u"FetchMaxRecords"_s);
    EXPECT_EQ(names.indexOf(u"MatchcodeKeyfields"_s) + 1, names.indexOf(u"BeforeOpen"_s));
    EXPECT_EQ(names.indexOf(u"OnPostError"_s) + 1, names.indexOf(u"Bufferchunks"_s));
    EXPECT_EQ(names.last(), u"OnCalcRecord"_s);
    // Each pair is checked twice: the name must appear in the published list, and GetPropertyValue
    // on a fresh table must return exactly that Variant.
    const std::pair<const char16_t*, Variant> defaults[] = {
        {u"FetchMaxRecords", 20},   {u"Version", u"1.10"},   {u"Active", false},
        {u"Detailfields", u""},     {u"MasterFields", u""},  {u"SQL", u""},
        {u"KeyFields", u""},        {u"openOption", 0},      {u"ReadOnly", false},
        {u"Filter", u""},           {u"Filtered", false},    {u"MatchcodeKeyfields", u""},
        {u"Bufferchunks", 20},      {u"Tablename", u""},     {u"WriteOption", true},
        {u"InsertOption", true},    {u"OnlyModified", true}, {u"Locking", true},
        {u"Defaultfields", u""},    {u"ShowMessages", true}, {u"Sessionname", u""},
        {u"UniDirectional", false}, {u"AutoRefresh", false}};
    for (const auto& [name, value] : defaults) {
        const QString n = QString::fromUtf16(name);
        EXPECT_TRUE(names.contains(n)) << n.toStdString();
        EXPECT_EQ(t.GetPropertyValue(n), value) << n.toStdString();
    }
    // Version is expected to be read-only through the property interface: writing "2.0" leaves it
    // at "1.10".
    t.SetPropertyValue(u"Version"_s, u"2.0"_s);
    EXPECT_EQ(t.Version(), u"1.10"_s);
    EXPECT_EQ(t.MatchSeparator(), u'-');
    EXPECT_EQ(t.ValueSeparator(), u';');
    EXPECT_FALSE(t.IsSequenced());
}

// Params are rebuilt from the text: setting SQLText finds :VON and :BIS in order, and replacing
// the lines through SQL().SetText rebuilds them again, leaving only ORT.
TEST(TableModel, SqlTextRebuildsParamsAndClosesOnlyForANewText) {
    TsTable t;
    t.SetSQLText(u"select * from KUNDEN where NR > :VON and NR < :BIS order by NR"_s);
    ASSERT_EQ(t.Params().Count(), 2);
    EXPECT_EQ(t.Params()[0].Name, u"VON"_s);
    t.SQL().SetText(u"select * from KUNDEN where ORT = :ORT"_s); // lines changed directly
    ASSERT_EQ(t.Params().Count(), 1);
    EXPECT_EQ(t.Params()[0].Name, u"ORT"_s);
}

TEST_F(Lifecycle, SameSqlKeepsTheTableOpenADifferentOneClosesIt) {
    const QString sql = u"Select * from KUNDEN order by NR"_s;
    table.SetSQLText(sql);
    table.Open();
    // Assigning the identical text again must not close the open table; only a changed text closes
    // it.
    table.SetSQLText(sql);
    EXPECT_TRUE(table.Active());
    table.SetSQLText(u"Select * from KUNDEN order by NAME"_s);
    EXPECT_FALSE(table.Active());
}

// Open must fail before touching a connection: the first table has neither its own database nor an
// environment one, so it throws and stays inactive.
TEST(TableModel, MissingDatabaseAndMissingStatementAreRefused) {
    TsTable t;
    t.SetTablename(u"KUNDEN"_s);
    try {
        t.Open();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Database nicht angeschlossen"_s);
    }
    EXPECT_FALSE(t.Active());
    testdb::TempDatabase file(testdb::TempDatabase::Content::Demo, 3);
    auto db = file.connect();
    // the environment's connection stands in when the table has none
    BasisDef().BasisDatabase = db.get();
    TsTable u;
    u.SetTablename(u""_s);
    try {
        // With a connection available but an empty Tablename and no SQL, Open has no statement to
        // build and throws.
        u.Open();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Kein SQL-Statement vorhanden"_s);
    }
    u.SetTablename(u"KUNDEN"_s);
    u.Open();
    // Database() reports the environment's connection once the table has opened through it.
    EXPECT_EQ(u.Database(), db.get());
    u.Close();
    BasisDef().BasisDatabase = nullptr;
}

TEST_F(Lifecycle, CloseDropsFieldsAndEndsTheTransactions) {
    table.SetTablename(u"KUNDEN"_s);
    table.Open();
    // While open, the read transaction stays active because the cursor is still open; Close must
    // end it and drop fields and field definitions.
    EXPECT_TRUE(table.ReadTransaction().Active()); // the cursor stays open
    EXPECT_EQ(table.FieldCount(), 10);
    table.Close();
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_EQ(table.FieldDefs().Count(), 0);
    EXPECT_FALSE(table.ReadTransaction().Active());
    EXPECT_FALSE(table.WriteTransaction().Active());
    EXPECT_FALSE(table.Ready());
}

// Statements and transactions follow a new connection, whether the table was open or closed
// (and prepared) on the old one; an open table reads the new database at once.
TEST_F(Lifecycle, ANewConnectionTakesOverReadingAndWriting) {
    // The test expects this database's KUNDEN to hold 3 rows, against 100 in the fixture's
    // database, so the row count shows which database is being read.
    testdb::TempDatabase otherFile(testdb::TempDatabase::Content::Demo, 3);
    auto other = otherFile.connect();
    // Walks from First to Eof and counts, leaving the table at Eof.
    const auto rowsRead = [this] {
        int n = 0;
        for (table.First(); !table.Eof(); table.Next())
            ++n;
        return n;
    };
    // The first round switches connections while the table is open, the second after closing it;
    // each round then edits the first row and posts it through the new connection.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        table.SetDatabase(db.get());
        table.SetTablename(u"KUNDEN"_s);
        table.Open();
        ASSERT_EQ(rowsRead(), 100);
        if (!open) table.Close();
        table.SetDatabase(other.get());
        // Switching keeps the table open only if it already was, and the read query and write
        // transaction must already point at the new database.
        EXPECT_EQ(table.Active(), open);
        EXPECT_EQ(table.ReadQuery().Database(), other.get());
        EXPECT_EQ(table.WriteTransaction().DefaultDatabase(), other.get());
        if (!open) table.Open();
        EXPECT_EQ(rowsRead(), 3);
        table.First();
        table.Edit();
        table.FieldByName(u"NAME"_s).SetAsString(u"Geändert"_s);
        table.Post();
        table.Close();
    }
    // Both rounds rename the same first row, so the other database holds exactly 1 changed row and
    // the fixture's database none.
    const QString changed = u"select count(*) from KUNDEN where NAME = 'Geändert'"_s;
    EXPECT_EQ(testdb::Connection(otherFile.path()).row(changed).at(0).toInt(), 1);
    EXPECT_EQ(testdb::Connection(file.path()).row(changed).at(0).toInt(), 0);
    // a connection that is not open leaves the table closed
    table.Open();
    TpFIBDatabase closed;
    table.SetDatabase(&closed);
    EXPECT_FALSE(table.Active());
    // closed is a local, so the fixture's connection is restored before it goes out of scope.
    table.SetDatabase(db.get());
}

TEST_F(Lifecycle, EveryLoadedRowRaisesOnCalcRecord) {
    int calls = 0;
    table.OnCalcRecord = [&](TDataSet& ds) {
        EXPECT_EQ(&ds, &table);
        ++calls;
    };
    table.SetTablename(u"KUNDEN"_s);
    table.Open();
    showInGrid(5);
    // OnCalcRecord fires once per record loaded into memory: showing 5 grid rows loads 5 records,
    // giving 5 calls.
    EXPECT_EQ(calls, table.MemoryRecordCount());
    EXPECT_EQ(calls, 5);
}

// Records the cursor shown while each statement runs.
class CursorSpy : public TsTable {
  public:
    // Override cursor shape at each RunQuery, or -1 when none was set.
    std::vector<int> shapes;
    bool fail = false;

  protected:
    void RunQuery(TFIBQuery& q) override {
        const QCursor* c = QGuiApplication::overrideCursor();
        shapes.push_back(c ? c->shape() : -1);
        // Throws before the base class runs the statement, to test cleanup on failure.
        if (fail) throw Exception(u"kaputt"_s);
        TsTable::RunQuery(q);
    }
};

TEST_F(Lifecycle, StatementsRunUnderTheWaitCursorWhichComesBackAlsoOnFailure) {
    CursorSpy spy;
    spy.SetDatabase(db.get());
    spy.SetSQLText(u"update KUNDEN set ORT = :ORT where NR = :NR"_s);
    spy.Params().ParamByName(u"ORT"_s).SetAsString(u"Bonn"_s);
    spy.Params().ParamByName(u"NR"_s).SetAsInteger(3);
    // A CrossCursor is pushed first so the test can see that the wait cursor is pushed on top of
    // it and popped again.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    spy.ExecSQL();
    ASSERT_EQ(spy.shapes.size(), 1u);
    EXPECT_EQ(spy.shapes[0], WaitCursor::SqlWait);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    spy.fail = true;
    EXPECT_THROW(spy.ExecSQL(), Exception);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    EXPECT_FALSE(spy.ReadTransaction().Active()); // rolled back
    // Pops the test's own CrossCursor, leaving the override stack empty.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Lifecycle, ExecSqlRunsWithParamsAndRollsBackOnFailure) {
    table.SetSQLText(u"update KUNDEN set ORT = :ORT where NR = :NR"_s);
    table.Params().ParamByName(u"ORT"_s).SetAsString(u"Bonn"_s);
    table.Params().ParamByName(u"NR"_s).SetAsInteger(3);
    table.ExecSQL();
    EXPECT_EQ(reads().back().sql, u"update KUNDEN set ORT = :ORT where NR = :NR"_s);
    // NR 2 is set to 1, which already exists, so the database rejects it; afterwards the read
    // transaction must have been rolled back.
    table.SetSQLText(u"update KUNDEN set NR = 1 where NR = 2"_s); // duplicate key
    EXPECT_THROW(table.ExecSQL(), EFIBError);
    EXPECT_FALSE(table.ReadTransaction().Active());
    // The earlier successful update is expected to have persisted: customer 3's ORT reads back as
    // Bonn.
    table.SetSQLText(u"select ORT from KUNDEN where NR = 3"_s);
    table.Open();
    EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"Bonn"_s);
}

TEST_F(Lifecycle, OpenOptionsLastAndLocate) {
    table.SetTablename(u"KUNDEN"_s);
    table.SetopenOption(poLast);
    table.Open();
    EXPECT_EQ(nr(), 100);
    EXPECT_TRUE(table.EndReached());
    table.Close();
    // a locate without pending values opens on the first record and forgets the option
    table.SetopenOption(poLocate);
    table.Open();
    EXPECT_EQ(nr(), 1);
    EXPECT_EQ(table.openOption(), poFirst);
    table.Close();
    // a locate on the closed table opens it there; every later open locates again
    EXPECT_FALSE(table.Locate(u"NR"_s, 42, 0));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(nr(), 42);
    EXPECT_EQ(table.openOption(), poLocate);
    table.Close();
    table.Open();
    EXPECT_EQ(nr(), 42);
    // poLast without sort keys falls back to the first record
    table.Close();
    table.SetTablename(u"PROTOKOLL"_s);
    // KeyFields must be cleared by hand here; with no sort keys poLast cannot apply and the option
    // falls back to poFirst.
    table.SetKeyFields(QString()); // the index lookup of KUNDEN filled it
    table.SetopenOption(poLast);
    table.Open();
    EXPECT_EQ(table.openOption(), poFirst);
    EXPECT_EQ(table.FieldByName(u"BEDIENER"_s).AsString().size(), 2);
}

TEST_F(Lifecycle, SatzartenRestrictTheTableAndFollowTheMaster) {
    run(u"insert into KONTAKTE (NR, POS, NOTIZ) values (3, 1, 'drei')"_s);
    TsTable master;
    master.SetDatabase(db.get());
    master.SetTablename(u"KUNDEN"_s);
    master.Open();
    TDataSource masterSource(&master);

    table.SetTablename(u"KONTAKTE"_s);
    // The Satzart parameter NR starts at 0, but once the master is linked through NR the statement
    // is expected to carry the master's current NR, 1.
    table.Satzarten().CreateParam(ftInteger, u"NR"_s).SetAsInteger(0);
    table.SetDetailfields(u"NR"_s);
    table.MasterFields = u"NR"_s;
    table.SetMasterSource(&masterSource);
    table.Open();
    // The generated statement adds the detail condition and sorts by the table's key columns.
    EXPECT_EQ(reads().back().sql, u"Select * from KONTAKTE where (NR = :NR) order by NR, POS"_s);
    EXPECT_EQ(param(reads().back(), u"NR"_s), 1);
    EXPECT_EQ(table.FieldByName(u"NOTIZ"_s).AsString(), u"Erstkontakt"_s);
    table.Next();
    EXPECT_EQ(table.FieldByName(u"NOTIZ"_s).AsString(), u"Angebot geschickt"_s);
    table.Next();
    EXPECT_TRUE(table.Eof());

    // Each master move re-reads the detail rows for the new customer.
    master.Next(); // customer 2
    EXPECT_EQ(table.FieldByName(u"NOTIZ"_s).AsString(), u"Rückruf erbeten"_s);
    master.Next(); // customer 3
    EXPECT_EQ(table.FieldByName(u"NOTIZ"_s).AsString(), u"drei"_s);
    master.Next(); // customer 4 has no contacts
    EXPECT_TRUE(table.IsEmpty());
    table.Close();
    // masterSource is destroyed before the fixture's table, so the table is detached from it
    // first.
    table.SetMasterSource(nullptr);
}

} // namespace
} // namespace quandor::tabletest
