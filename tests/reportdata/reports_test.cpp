// Reports whose own tables and queries read the business database while they are prepared.
#include "demodb.h"
#include "platform/report/model/propstream.h"
#include "platform/report/script/globalunit.h"
#include "reportdata/sdataset.h"
#include "reportfixture.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace quandor::test {
namespace {

// Picks the printed texts of one memo out of the object=text lines, keeping everything after the
// first equals sign. The equals sign in the prefix keeps MasterData1_NR from also matching longer
// memo names.
QStringList valuesOf(const QStringList& texts, const QString& object) {
    QStringList out;
    for (const QString& t : texts)
        if (t.startsWith(object + u'=')) out << t.section(u'=', 1);
    return out;
}

// Returns decimal strings from from up to to in steps of step, so numbers(8, 96, 8) gives 8, 16,
// …, 96. The result is empty when from is above to.
QStringList numbers(int from, int to, int step = 1) {
    QStringList out;
    for (int i = from; i <= to; i += step)
        out << QString::number(i);
    return out;
}

// The customer table names no Database, so it reads through whatever default connection is set.
const QString kundenTable =
    u"<TfrxSTable Name=\"Kunden\" UserName=\"Kunden\" TableName=\"KUNDEN\"/>"_s;

// ---------------------------------------------------------------- demo database

using DemoReports = ReportDataTest;

TEST_F(DemoReports, TableWithoutDatabaseReadsThroughTheDefaultConnection) {
    TfrxReport report;
    loadReport(report, reportText(kundenTable, bandOver(u"MasterData1"_s, u"TfrxMasterData"_s,
                                                        u"Kunden"_s, {u"NR"_s, u"ORT"_s}, 0)));
    const QStringList texts = prepare(report);
    // All 100 customers of the demo database print, in the order 1 to 100.
    EXPECT_EQ(valuesOf(texts, u"MasterData1_NR"_s), numbers(1, 100));
    EXPECT_EQ(valuesOf(texts, u"MasterData1_ORT"_s).at(7), u"Berlin"_s); // NR 8
    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"Kunden"_s));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Table().Database(), m_main.get());
    EXPECT_TRUE(table->Table().UniDirectional()); // Druckmodus not in the file: print mode
}

TEST_F(DemoReports, MatchcodeInTheFileLimitsTheRowsAndTheSameTextDoesNotReadAgain) {
    TfrxReport report;
    loadReport(
        report,
        reportText(u"<TfrxSTable Name=\"Kunden\" UserName=\"Kunden\" "
                   u"TableName=\"KUNDEN\" Matchfields=\"ORT\" Matchcode=\"Berlin\"/>"_s,
                   bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"Kunden"_s, {u"NR"_s}, 0)));
    // The match on ORT = Berlin limits the rows to the Berlin customers, who in the demo data are
    // every eighth from 8 to 96.
    EXPECT_EQ(valuesOf(prepare(report), u"MasterData1_NR"_s), numbers(8, 96, 8));

    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"Kunden"_s));
    ASSERT_TRUE(table->Table().Active());
    // The log is switched on only after the report has run, so it records just what the calls
    // below send.
    m_main->StatementLog().setActive(true);
    // Setting the same text again sends no statement.
    table->SetMatchcode(u"Berlin"_s);
    EXPECT_TRUE(m_main->StatementLog().Entries().empty());
    table->SetMatchcode(u"Hamburg"_s); // open: reads again at once
    ASSERT_FALSE(m_main->StatementLog().Entries().empty());
    EXPECT_EQ(table->Table().FieldByName(u"ORT"_s).AsString(), u"Hamburg"_s);
    EXPECT_EQ(table->Matchcode(), u"Hamburg"_s);
}

TEST_F(DemoReports, ScriptChangesTheMatchcodeBeforeTheRowsAreRead) {
    TfrxReport report;
    loadReport(
        report,
        reportText(u"<TfrxSTable Name=\"Kunden\" UserName=\"Kunden\" TableName=\"KUNDEN\" "
                   u"Matchfields=\"ORT\"/>"_s,
                   bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"Kunden"_s, {u"NR"_s}, 0),
                   u"begin&#13;&#10;  Kunden.Matchcode := 'Köln';&#13;&#10;end."_s));
    // The matchcode set by the script is in force when the rows are read: the Köln customers are
    // every eighth from 3 to 99.
    EXPECT_EQ(valuesOf(prepare(report), u"MasterData1_NR"_s), numbers(3, 99, 8));
}

TEST_F(DemoReports, ExecSqlInTheScriptChangesARowSeenThroughASecondAttachment) {
    TfrxReport report;
    loadReport(report,
               reportText(u"<TfrxSQuery Name=\"Aendern\" UserName=\"Aendern\" "
                          u"SQL.Text=\"update KUNDEN set NAME = 'Geändert' where NR = 3\"/>"_s,
                          QString(), u"begin&#13;&#10;  Aendern.ExecSQL;&#13;&#10;end."_s));
    // The script's ExecSQL runs while the report is prepared; there are no bands, so nothing
    // prints.
    prepare(report);
    auto* query = dynamic_cast<TfrxSQuery*>(report.FindObject(u"Aendern"_s));
    EXPECT_FALSE(query->Table().Active()); // the statement ran without opening the query
    // The check reads through a separate connection, so it does not pass merely because the
    // report's own transaction sees its change.
    testdb::Connection second(m_file.path());
    EXPECT_EQ(second.row(u"select NAME from KUNDEN where NR = 3"_s).at(0).toString(),
              u"Geändert"_s);
}

TEST_F(DemoReports, ExecSqlAnswersZeroAndEndsTheReadCursorOfAnOpenQuery) {
    TfrxReport report;
    loadReport(report, reportText(u"<TfrxSQuery Name=\"Q1\" UserName=\"Q1\" "
                                  u"SQL.Text=\"select NR from KUNDEN order by NR\"/>"_s,
                                  QString()));
    prepare(report);
    auto* query = dynamic_cast<TfrxSQuery*>(report.FindObject(u"Q1"_s));
    // The query is opened after the run, so it has a read cursor when ExecSQL is called.
    query->Table().Open();
    ASSERT_NE(query->Table().CursorDirection(), TsCursorDirection::None);
    // The method is called the way a script would call it, through the method registered for
    // TfrxSQuery, with an empty argument.
    const ScriptMethod* execSql = GlobalUnit().findClassMethod(u"TfrxSQuery"_s, u"EXECSQL"_s);
    ASSERT_NE(execSql, nullptr);
    const Variant result =
        execSql->call(query->scriptObject(), u"TfrxSQuery"_s, u"EXECSQL"_s, Variant());
    // On a select, ExecSQL answers 0 and leaves the query with no cursor direction.
    EXPECT_EQ(result.toInt(), 0);
    EXPECT_EQ(query->Table().CursorDirection(), TsCursorDirection::None);
}

TEST_F(DemoReports, TableHasNoExecSqlInScripts) {
    TfrxReport report;
    loadReport(report, reportText(kundenTable, QString(),
                                  u"begin&#13;&#10;  Kunden.ExecSQL;&#13;&#10;end."_s));
    // The error must name ExecSQL, which scripts find only on queries. The report is prepared a
    // second time only to print the message.
    EXPECT_TRUE(prepareError(report).contains(u"ExecSQL"_s)) << prepareError(report).toStdString();
}

// The demo reports read the demo database through the program's connection: every row of
// their table is printed once.
TEST_F(DemoReports, DemoReportsPrepareAgainstTheDemoDatabase) {
    // These are all .fr3 files of the demo folder, sorted by name. An empty folder fails the test
    // instead of passing with nothing checked.
    const QDir folder(QStringLiteral(QUANDOR_SOURCE_DIR "/demo/reports"));
    const QStringList files = folder.entryList({u"*.fr3"_s}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    testdb::Connection counter(m_file.path());
    for (const QString& file : files) {
        TfrxReport report;
        ASSERT_TRUE(report.LoadFromFile(folder.filePath(file))) << file.toStdString();
        const TfrxComponent* band = report.FindObject(u"MasterData1"_s);
        ASSERT_TRUE(band && band->childCount() > 0) << file.toStdString();
        // The first child of MasterData1 is taken as the memo that prints once per row.
        const QString firstMemo = band->child(0)->name();
        // The row count comes from the table named by the last word of IBXQuery1's SQL, so each
        // demo report has to end its statement with the table name.
        const QString sql = report.FindObject(u"IBXQuery1"_s)->prop(u"SQL.Text"_s);
        const int rows =
            counter.row(u"select count(*) from "_s + sql.section(u' ', -1)).at(0).toInt();
        ReportEngineOptions options;
        // The connection is passed explicitly in the run's options rather than left to the package
        // default.
        options.connection = m_main.get();
        ReportEngine engine;
        engine.start(report, options);
        engine.prepareAll();
        EXPECT_GT(rows, 0) << file.toStdString();
        EXPECT_EQ(valuesOf(printedTexts(engine), firstMemo).size(), rows) << file.toStdString();
    }
}

// Print mode hands the first page on after reading little more than it shows: rows are
// counted as the table fetches them.
TEST_F(DemoReports, PrintModeHandsPageOneOnAfterFewFetchedRows) {
    // Together with the demo's 100 customers, this makes the 5000 rows that the full run must
    // fetch at the end.
    demo::FillCustomers(*m_main, 101, 4900);
    TfrxReport report;
    loadReport(report, reportText(kundenTable, bandOver(u"MasterData1"_s, u"TfrxMasterData"_s,
                                                        u"Kunden"_s, {u"NR"_s}, 0)));
    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"Kunden"_s));
    int fetched = 0;
    // OnCalcRecord is called for each fetched record, so the counter counts fetched rows rather
    // than printed ones.
    table->Table().OnCalcRecord = [&fetched](TDataSet&) { ++fetched; };
    ReportEngine engine;
    engine.start(report, ReportEngineOptions());
    ASSERT_TRUE(engine.prepareNextPage());
    ASSERT_GE(engine.pageCount(), 1);
    const int onPage = static_cast<int>(valuesOf(printedTexts(engine), u"MasterData1_NR"_s).size());
    EXPECT_GT(onPage, 20);
    // For the first page, which shows more than 20 rows, at most three fetch chunks may have been
    // read out of 5000 rows.
    EXPECT_LE(fetched, 3 * table->Table().Bufferchunks());
    engine.prepareAll();
    // After the rest is prepared, each row has been fetched exactly once: 5000 calls.
    EXPECT_EQ(fetched, 5000);
}

// ---------------------------------------------------------------- a database made for the test

class ShopReports : public ReportDataTest {
  protected:
    // The tables are created on the fixture's connection. The rows are inserted through a separate
    // connection and committed at the end.
    ShopReports() : ReportDataTest(testdb::TempDatabase::Content::Empty) {
        for (const char16_t* sql :
             {u"create table KUNDEN (NR integer not null primary key, NAME varchar(20))",
              u"create table BELEG (BELEGNR integer not null primary key, KUNDENNR integer)"})
            m_main->ExecuteImmediate(QString::fromUtf16(sql));
        testdb::Connection c(m_file.path());
        c.exec(u"insert into KUNDEN values (1, 'Adler')"_s);
        c.exec(u"insert into KUNDEN values (2, 'Berg')"_s);
        c.exec(u"insert into KUNDEN values (3, 'Cramer')"_s);
        // Customers 1 and 3 have documents and customer 2 has none. Document 901 belongs to
        // customer 9, who exists only in BELEG.
        for (const auto& [belegnr, kundennr] : std::vector<std::pair<int, int>>{
                 {101, 1}, {102, 1}, {301, 3}, {302, 3}, {303, 3}, {901, 9}})
            c.exec(u"insert into BELEG values (:B, :K)"_s, {{u"B"_s, belegnr}, {u"K"_s, kundennr}});
        c.tr->Commit();
    }
    // This is a query on BELEG with the customer table as its Master. The caller supplies the
    // where condition, here one with a :NR parameter.
    QString belegQuery(const QString& condition) const {
        return u"<TfrxSQuery Name=\"Belege\" UserName=\"Belege\" Master=\"Kunden\" "
               u"SQL.Text=\"select BELEGNR, KUNDENNR from BELEG where %1 order by BELEGNR\"/>"_s
                   .arg(condition);
    }
    // The customers form the master band and the query the detail band. PrintIfDetailEmpty is
    // added to the master band so that customer 2, who has no documents, still prints.
    QByteArray masterDetail(const QString& condition) const {
        return reportText(
            kundenTable + belegQuery(condition),
            bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"Kunden"_s, {u"NR"_s}, 0)
                    .replace(u"DataSetName=\"Kunden\""_s,
                             u"DataSetName=\"Kunden\" PrintIfDetailEmpty=\"True\""_s) +
                bandOver(u"DetailData1"_s, u"TfrxDetailData"_s, u"Belege"_s, {u"BELEGNR"_s}, 40));
    }
};

TEST_F(ShopReports, DetailQueryFollowsTheMasterRecordByParameterName) {
    TfrxReport report;
    loadReport(report, masterDetail(u"KUNDENNR = :NR"_s));
    const QStringList texts = prepare(report);
    QStringList sequence;
    for (const QString& t : texts)
        sequence << t.section(u'_', 0, 0).left(1) + t.section(u'=', 1);
    // Customer 2 prints with no documents, and 901 never appears, since KUNDEN has no customer 9.
    EXPECT_EQ(sequence, (QStringList{u"M1"_s, u"D101"_s, u"D102"_s, u"M2"_s, u"M3"_s, u"D301"_s,
                                     u"D302"_s, u"D303"_s}));
    // prepared again: the same pages
    EXPECT_EQ(prepare(report), texts);
}

// The engine looks a field up once and reads it by its handle in every record; the handle
// follows the field when the query reads another statement with its columns in another order.
TEST_F(ShopReports, FieldHandleFollowsTheFieldWhenTheColumnsAreMadeAnew) {
    TfrxSQuery query;
    query.SetSQL(u"select NR, NAME from KUNDEN order by NR"_s);
    // The same records object and handle are kept across all the statement changes below.
    const std::shared_ptr<ReportDataset> records = query.reportDataset();
    records->first();
    // Handles are looked up without regard to case: name and NAME give the same handle, and an
    // unknown field gives -1.
    const int name = records->fieldHandle(u"name"_s);
    ASSERT_GE(name, 0);
    EXPECT_EQ(records->fieldHandle(u"NAME"_s), name);
    EXPECT_EQ(records->fieldHandle(u"WEG"_s), -1);
    const auto read = [&](int handle) {
        Variant v;
        // A handle whose field is missing from the current columns reads as (weg).
        return records->valueAt(handle, v) ? v.toString() : u"(weg)"_s;
    };
    QStringList names;
    for (; !records->eof(); records->next())
        names << read(name);
    EXPECT_EQ(names, (QStringList{u"Adler"_s, u"Berg"_s, u"Cramer"_s}));

    const struct {
        QString sql;
        QString expected;
    } statements[] = {
        {u"select NAME, NR from KUNDEN where NR = 2"_s, u"Berg"_s},
        {u"select NR, KUNDENNR, NAME from KUNDEN, BELEG where NR = KUNDENNR and NR = 3"_s,
         u"Cramer"_s},
        {u"select NR from KUNDEN"_s, u"(weg)"_s},
    };
    // Each statement closes the query, replaces the SQL and reads the first record through the old
    // handle. NAME moves to the first column, then the third, and in the last statement it is
    // missing.
    for (const auto& s : statements) {
        query.Table().Close();
        query.SetSQL(s.sql);
        records->first();
        EXPECT_EQ(read(name), s.expected) << s.sql.toStdString();
    }
}

// A parameter's expression is evaluated in the run: constants, report variables, functions,
// and the fields of another dataset, read again for each of its records.
struct ExpressionCase {
    const char* name;
    // This expression is stored with the parameter NR and evaluated during the run.
    QString expression;
    bool underKunden; // the query is printed as the detail of the customers
    // The expected output uses the same M/D notation as the master-detail test.
    QStringList expected;
};

// The property stream in which report files keep a query's parameters.
QString parameterPropData(const QString& name, const QString& type, const QString& expression) {
    // This builds one parameter item with its name, type and expression, the attributes that a
    // PropData parameter entry carries.
    fr3::PropListItem item;
    item.attributes.append(u"Name"_s, name);
    item.attributes.append(u"DataType"_s, type);
    item.attributes.append(u"Expression"_s, expression);
    fr3::PropList list;
    list.items.push_back(item);
    // The list is placed in a stream under Parameters and written as hex text for the PropData
    // attribute.
    return fr3::toHex(fr3::joinPropStream({{"Parameters", fr3::writePropList(list)}}));
}

class ShopExpressions : public ShopReports, public ::testing::WithParamInterface<ExpressionCase> {};

TEST_P(ShopExpressions, ParameterTakesTheValueOfItsExpression) {
    const ExpressionCase& c = GetParam();
    const QString query =
        u"<TfrxSQuery Name=\"Belege\" UserName=\"Belege\" SQL.Text=\"select BELEGNR from BELEG "
        u"where KUNDENNR = :NR order by BELEGNR\" PropData=\"%1\"/>"_s.arg(
            parameterPropData(u"NR"_s, u"ftInteger"_s, c.expression));
    // Without the customers, the query is the only master band, so it opens once with the value of
    // its expression.
    const QString bands =
        c.underKunden
            ? bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"Kunden"_s, {u"NR"_s}, 0) +
                  bandOver(u"DetailData1"_s, u"TfrxDetailData"_s, u"Belege"_s, {u"BELEGNR"_s}, 40)
            : bandOver(u"DetailData1"_s, u"TfrxMasterData"_s, u"Belege"_s, {u"BELEGNR"_s}, 0);
    QByteArray text = reportText(kundenTable + query, bands);
    // The report variables are inserted before the data page; the variable Kunde has the value 3.
    text.replace("<TfrxDataPage", "<Variables><item Name=\" Auswahl\"/>"
                                  "<item Name=\"Kunde\" Value=\"3\"/></Variables>\n<TfrxDataPage");
    TfrxReport report;
    loadReport(report, text);
    QStringList sequence;
    for (const QString& t : prepare(report))
        sequence << t.section(u'_', 0, 0).left(1) + t.section(u'=', 1);
    EXPECT_EQ(sequence, c.expected);
}

// 1 + 2 and the variable Kunde both give 3, and Length('a') gives 1. The master's field follows
// each customer in turn, as in the master-detail test.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopExpressions,
    ::testing::Values(
        ExpressionCase{"Constant", u"1 + 2"_s, false, {u"D301"_s, u"D302"_s, u"D303"_s}},
        ExpressionCase{"Variable", u"<Kunde>"_s, false, {u"D301"_s, u"D302"_s, u"D303"_s}},
        ExpressionCase{"Function", u"Length('a')"_s, false, {u"D101"_s, u"D102"_s}},
        ExpressionCase{
            "FieldOfTheMaster",
            u"<Kunden.\"NR\">"_s,
            true,
            {u"M1"_s, u"D101"_s, u"D102"_s, u"M2"_s, u"M3"_s, u"D301"_s, u"D302"_s, u"D303"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

// The master of a query can be a dataset of the program (the job table of a print run): each
// of its records gets the query's rows for the parameters named after its fields.
TEST_F(ShopReports, DetailQueryFollowsAProgramDatasetAsMaster) {
    // A program memory table stands in as the job table, with jobs 3, 9 and 1 in that order.
    TkbmMemTable jobs;
    jobs.FieldDefs().Add(u"NR"_s, ftInteger);
    jobs.Open();
    for (const int nr : {3, 9, 1}) {
        jobs.Append();
        jobs.FieldByName(u"NR"_s).SetAsInteger(nr);
        jobs.Post();
    }
    TfrxReport report;
    loadReport(report,
               reportText(u"<TfrxSQuery Name=\"Belege\" UserName=\"Belege\" Master=\"Jobs\" "
                          u"SQL.Text=\"select BELEGNR from BELEG where KUNDENNR = :NR order by "
                          u"BELEGNR\"/>"_s,
                          bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"Jobs"_s, {u"NR"_s}, 0) +
                              bandOver(u"DetailData1"_s, u"TfrxDetailData"_s, u"Belege"_s,
                                       {u"BELEGNR"_s}, 40)));
    // The same report object is run twice, each time with a fresh engine and the job dataset
    // handed over in that run's options.
    for (int run = 0; run < 2; ++run) { // prepared again: the same pages
        ReportEngineOptions options;
        options.datasets.addDBDataset(u"Jobs"_s, jobs);
        ReportEngine engine;
        engine.start(report, std::move(options));
        engine.prepareAll();
        QStringList sequence;
        for (const QString& t : printedTexts(engine))
            sequence << t.section(u'_', 0, 0).left(1) + t.section(u'=', 1);
        // The jobs print in their own order, not sorted, and job 9 gets document 901 even though
        // KUNDEN has no customer 9.
        EXPECT_EQ(sequence, (QStringList{u"M3"_s, u"D301"_s, u"D302"_s, u"D303"_s, u"M9"_s,
                                         u"D901"_s, u"M1"_s, u"D101"_s, u"D102"_s}));
    }
    // a master the run does not have is named
    TfrxReport missing;
    loadReport(missing,
               reportText(u"<TfrxSQuery Name=\"Belege\" UserName=\"Belege\" Master=\"Weg\" "
                          u"SQL.Text=\"select BELEGNR from BELEG where KUNDENNR = :NR\"/>"_s,
                          bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"Belege"_s, {}, 0)));
    // The master Weg exists in neither the report nor the run's datasets. The message names the
    // query and quotes the missing master.
    const QString message = prepareError(missing);
    EXPECT_TRUE(message.contains(u"Belege: "_s) && message.contains(u"\"Weg\""_s))
        << message.toStdString();
}

// Bad input: the error names the component and carries the database's message; afterwards
// the same connection prepares a sound report.
struct BadInput {
    const char* name;
    QString components;
    QStringList expected; // parts of the message
    // The default connection is removed for the bad report only; it is set again before the sound
    // report.
    bool withoutDefault = false;
    bool underKunden = false; // X is read as the detail of the customers
};

class ShopBadInput : public ShopReports, public ::testing::WithParamInterface<BadInput> {};

TEST_P(ShopBadInput, ClearErrorNamingTheComponentAndEverythingStaysUsable) {
    const BadInput& c = GetParam();
    if (c.withoutDefault) m_package.SetDefaultDatabase(nullptr);
    TfrxReport report;
    // X is the band's dataset, either as the only master or as the detail of the customers. The
    // field list is empty, so no memo of X prints.
    const QString bands =
        c.underKunden ? bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"Kunden"_s, {u"NR"_s}, 0) +
                            bandOver(u"DetailData1"_s, u"TfrxDetailData"_s, u"X"_s, {}, 40)
                      : bandOver(u"MasterData1"_s, u"TfrxMasterData"_s, u"X"_s, {}, 0);
    loadReport(report, reportText(c.components, bands));
    const QString message = prepareError(report);
    for (const QString& part : c.expected)
        EXPECT_TRUE(message.contains(part))
            << message.toStdString() << " lacks " << part.toStdString();

    // The default is set again in every case, and the sound report must still print 8 texts: three
    // customers and five documents.
    m_package.SetDefaultDatabase(m_main.get());
    TfrxReport sound;
    loadReport(sound, masterDetail(u"KUNDENNR = :NR"_s));
    EXPECT_EQ(prepare(sound).size(), 8);
}

// A stored Connected=True makes the error name DB1 rather than X, because the connect fails first.
// With only a DatabaseName, as in ClosedConnection, the table meets an unconnected database
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopBadInput,
    ::testing::Values(
        BadInput{"MissingTable",
                 u"<TfrxSTable Name=\"X\" UserName=\"X\" TableName=\"GIBTESNICHT\"/>"_s,
                 {u"X: "_s, u"GIBTESNICHT"_s}},
        BadInput{"QuerySyntaxError",
                 u"<TfrxSQuery Name=\"X\" UserName=\"X\" SQL.Text=\"select * form KUNDEN\"/>"_s,
                 {u"X: "_s, u"Token unknown"_s}},
        BadInput{"MasterFieldNamingNothing",
                 kundenTable + u"<TfrxSQuery Name=\"X\" UserName=\"X\" Master=\"Kunden\" "
                               u"SQL.Text=\"select * from BELEG where KUNDENNR = :KDNR\"/>"_s,
                 {u"X: "_s, u"KDNR"_s},
                 false,
                 true},
        BadInput{"ClosedConnection",
                 u"<TfrxSDatabase Name=\"DB1\" DatabaseName=\"/gibt/es/nicht.fdb\"/>"
                 u"<TfrxSTable Name=\"X\" UserName=\"X\" Database=\"DB1\" TableName=\"KUNDEN\"/>"_s,
                 {u"X: "_s, u"not connected"_s}},
        BadInput{"MissingFileOfAStoredConnection",
                 u"<TfrxSDatabase Name=\"DB1\" DatabaseName=\"/gibt/es/nicht.fdb\" "
                 u"Connected=\"True\"/>"
                 u"<TfrxSTable Name=\"X\" UserName=\"X\" Database=\"DB1\" TableName=\"KUNDEN\"/>"_s,
                 {u"DB1: "_s, u"nicht.fdb"_s}},
        BadInput{"NoConnectionAtAll",
                 u"<TfrxSTable Name=\"X\" UserName=\"X\" TableName=\"KUNDEN\"/>"_s,
                 {u"X: "_s, u"Database nicht angeschlossen"_s},
                 true},
        BadInput{"ConnectionOfAnUnknownClass",
                 u"<TfrxFremdDatabase Name=\"Fremd\" DatabaseName=\"x.fdb\"/>"
                 u"<TfrxSQuery Name=\"X\" UserName=\"X\" Database=\"Fremd\" "
                 u"SQL.Text=\"select * from KUNDEN\"/>"_s,
                 {u"X: "_s, u"\"Fremd\""_s, u"TfrxFremdDatabase"_s}},
        BadInput{"StoredOpenTableThatCannotOpen",
                 u"<TfrxSTable Name=\"X\" UserName=\"X\" TableName=\"GIBTESNICHT\" "
                 u"Active=\"True\"/>"_s,
                 {u"X: "_s, u"GIBTESNICHT"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quandor::test
