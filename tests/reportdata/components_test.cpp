// The components on their own: stored properties, login defaults, the package object chain,
// removal of a connection component, and what the report file keeps.
#include "platform/report/script/globalunit.h"
#include "reportdata/sdataset.h"
#include "reportfixture.h"

#include <algorithm>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace quandor::test {
namespace {

// ---------------------------------------------------------------- package object chain

TEST(SComponentsChain, CurrentIsTheLatestStillAliveWhateverTheOrderOfDestruction) {
    // The chain has to start empty, so that each Current() below can only be one of the objects
    // made in this test.
    ASSERT_EQ(TfrxSComponents::Current(), nullptr);
    auto a = std::make_unique<TfrxSComponents>();
    auto b = std::make_unique<TfrxSComponents>();
    EXPECT_EQ(TfrxSComponents::Current(), b.get());
    b.reset(); // reverse order: the first is current again
    EXPECT_EQ(TfrxSComponents::Current(), a.get());
    // b is made again after a, and c after b, so the chain now runs a, b, c and c is current.
    b = std::make_unique<TfrxSComponents>();
    auto c = std::make_unique<TfrxSComponents>();
    b.reset(); // one in the middle goes: the latest stays current
    EXPECT_EQ(TfrxSComponents::Current(), c.get());
    a.reset(); // the first goes while a later one remembers it
    EXPECT_EQ(TfrxSComponents::Current(), c.get());
    // Current() falls back to null only when the last living object goes, even though a, which c
    // followed, was destroyed first.
    c.reset();
    EXPECT_EQ(TfrxSComponents::Current(), nullptr);
    // The description is read from a temporary that is made after the chain is empty again and
    // destroyed at the end of the statement.
    EXPECT_EQ(TfrxSComponents().description(), u"S"_s);
}

// ---------------------------------------------------------------- registration

TEST(Registration, ClassesPaletteAndScriptClassesOnce) {
    // Both calls run before any check, so every count below also proves that the second call added
    // no duplicate.
    RegisterReportDataComponents();
    RegisterReportDataComponents(); // a second call changes nothing
    // Each of the five names must be creatable through the registry and must report that same
    // class name. The ABS classes are checked here too, although the script checks further down
    // cover only the three S classes.
    for (const char16_t* name :
         {u"TfrxSDatabase", u"TfrxSTable", u"TfrxSQuery", u"TfrxABSTable", u"TfrxABSQuery"}) {
        const QString className = QString::fromUtf16(name);
        EXPECT_EQ(TfrxClassRegistry::instance().create(className)->className(), className);
        // A second object is created only to confirm that the class derives from
        // ReportDataComponent.
        EXPECT_NE(dynamic_cast<ReportDataComponent*>(
                      TfrxClassRegistry::instance().create(className).get()),
                  nullptr);
    }
    const TfrxObjectPalette& palette = TfrxObjectPalette::instance();
    // The matching categories are counted rather than found, so a duplicate category from the
    // repeated registration fails with a count of 2.
    const auto sib = std::count_if(
        palette.categories().begin(), palette.categories().end(), [](const TfrxPaletteCategory& c) {
            return c.name == u"SIB"_s && c.hintKey == u"obFIBComps"_s && c.imageIndex == 54;
        });
    EXPECT_EQ(sib, 1);
    // Only the name and hint key are checked for the ABS category, not its image index.
    const auto abs = std::count_if(palette.categories().begin(), palette.categories().end(),
                                   [](const TfrxPaletteCategory& c) {
                                       return c.name == u"ABS"_s && c.hintKey == u"obABSComps"_s;
                                   });
    EXPECT_EQ(abs, 1);
    // The palette entries of both categories become "category class image group" strings, so their
    // order in the palette is checked along with their contents.
    QStringList entries;
    for (const TfrxPaletteObject& o : palette.objects())
        if (o.category == u"SIB"_s || o.category == u"ABS"_s)
            entries << u"%1 %2 %3 %4"_s.arg(o.category, o.className).arg(o.imageIndex).arg(o.group);
    // Exactly five entries means the repeated call added none. The ABS table and query use the
    // same image indexes, 38 and 39, as their SIB counterparts.
    EXPECT_EQ(entries, (QStringList{u"SIB TfrxSDatabase 37 0"_s, u"SIB TfrxSTable 38 0"_s,
                                    u"SIB TfrxSQuery 39 0"_s, u"ABS TfrxABSTable 38 0"_s,
                                    u"ABS TfrxABSQuery 39 0"_s}));
    // Only the three S classes are looked up as script classes, each against the ancestor that its
    // script class must name.
    const struct {
        const char16_t* name;
        const char16_t* ancestor;
    } classes[] = {{u"TfrxSDatabase", u"TfrxCustomDatabase"},
                   {u"TfrxSTable", u"TfrxCustomDataset"},
                   {u"TfrxSQuery", u"TfrxCustomQuery"}};
    for (const auto& c : classes) {
        const ScriptClass* cls = GlobalUnit().findClass(QString::fromUtf16(c.name));
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->ancestorName, QString::fromUtf16(c.ancestor));
    }
    // EXECSQL is registered as a script method on the query class only; the table class, looked up
    // by the same name, has none.
    EXPECT_NE(GlobalUnit().findClassMethod(u"TfrxSQuery"_s, u"EXECSQL"_s), nullptr);
    EXPECT_EQ(GlobalUnit().findClassMethod(u"TfrxSTable"_s, u"EXECSQL"_s), nullptr);
    // The hint keys given to the palette categories resolve to texts, and so does prNotAssigned,
    // which the database editor shows when a table has no connection at all.
    EXPECT_EQ(frxResource(u"obFIBComps"_s), u"Firebird-Komponenten"_s);
    EXPECT_EQ(frxResource(u"obABSComps"_s), u"ABS-Komponenten"_s);
    EXPECT_EQ(frxResource(u"prNotAssigned"_s), u"(Nicht zugeordnet)"_s);
    EXPECT_EQ(TfrxSTable::description(), u"sTable"_s);
    EXPECT_EQ(TfrxSQuery::description(), u"sQuery"_s);
}

// ---------------------------------------------------------------- login defaults

struct LoginCase {
    const char* name;
    // These are the parameters handed to SetParams, one name=value line each.
    QStringList params;
    QByteArray iscPassword; // empty: not set
    QStringList live;       // the live connection's lines, sorted
};

class LoginDefaults : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginDefaults, FilledInWithoutOverwritingAndNeverStored) {
    const LoginCase& c = GetParam();
    // The test uses an empty database file of its own, since this test does not use the fixture
    // and its default connection.
    testdb::TempDatabase file(testdb::TempDatabase::Content::Empty);
    // The path inside an empty temporary folder cannot point to an existing password file, so only
    // the environment variable can supply a password.
    QTemporaryDir home;
    // The previous value is put back right after connecting, so the tests that follow see the same
    // environment. A saved empty value counts as unset.
    const QByteArray saved = qgetenv("ISC_PASSWORD");
    // If the case gives no password, the variable is removed, so a value already set on the
    // machine cannot reach the expected lines.
    if (c.iscPassword.isEmpty())
        qunsetenv("ISC_PASSWORD");
    else
        qputenv("ISC_PASSWORD", c.iscPassword);
    TfrxSDatabase db;
    db.Connection().setPasswordFile(home.filePath(u"firebird.conf"_s)); // no such file
    db.SetDatabaseName(file.path());
    db.SetParams(c.params);
    // The defaults are filled in at connect time. Without given lines, the live parameters gain
    // lc_ctype=WIN1252 and user_name=SYSDBA, plus a password line only when the environment holds
    // one.
    db.SetConnected(true);
    // The variable is restored before the first ASSERT, because a failing ASSERT returns early and
    // would leave it changed.
    if (saved.isEmpty())
        qunsetenv("ISC_PASSWORD");
    else
        qputenv("ISC_PASSWORD", saved);
    ASSERT_TRUE(db.Connected());
    EXPECT_TRUE(db.Transaction().Active());
    // DBParams are the live connection's lines. They are sorted so that the comparison does not
    // depend on the order in which the defaults were added.
    QStringList live = db.Connection().DBParams();
    live.sort();
    EXPECT_EQ(live, c.live);
    // Whatever was used to connect, no stored line starts with password, and the Params.Text
    // property holds none either.
    for (const QString& line : db.Params())
        EXPECT_FALSE(line.startsWith(u"password"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(db.prop(u"Params.Text"_s).contains(u"password"_s, Qt::CaseInsensitive));
    // Disconnecting must also end the transaction that connecting started.
    db.SetConnected(false);
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(db.Transaction().Active());
}

// With nothing given, the user and character set get defaults, and a password appears only when
// the environment has one. Values that are given, including an own password, win over both the
// defaults and the environment.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginDefaults,
    ::testing::Values(LoginCase{"NothingGivenNoPasswordSetting",
                                {},
                                {},
                                {u"lc_ctype=WIN1252"_s, u"user_name=SYSDBA"_s}},
                      LoginCase{"NothingGivenPasswordOfTheInstallation",
                                {},
                                "aus-der-umgebung",
                                {u"lc_ctype=WIN1252"_s, u"password=aus-der-umgebung"_s,
                                 u"user_name=SYSDBA"_s}},
                      LoginCase{"OwnValuesStay",
                                {u"user_name=KELO"_s, u"lc_ctype=UTF8"_s, u"password=eigenes"_s},
                                "aus-der-umgebung",
                                {u"lc_ctype=UTF8"_s, u"password=eigenes"_s, u"user_name=KELO"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SDatabase, SetLoginReplacesTheLinesAndKeepsThePasswordOutOfTheStoredForm) {
    TfrxSDatabase db;
    // SetLogin replaces the lines rather than merging them: the lc_ctype line set here is gone
    // afterwards.
    db.SetParams({u"lc_ctype=UTF8"_s});
    db.SetLogin(u"KELO"_s, u"geheim"_s);
    // Only the user line is stored. The password reaches the connection's parameters alone, even
    // though nothing is connected yet.
    EXPECT_EQ(db.Params(), QStringList{u"user_name=KELO"_s});
    EXPECT_TRUE(db.Connection().DBParams().contains(u"password=geheim"_s));
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(db.LoginPrompt()); // a new component: the connection's initial value
    EXPECT_EQ(db.SQLDialect(), 1);
    EXPECT_EQ(TfrxSDatabase::description(), u"sDatabase"_s);
}

// ---------------------------------------------------------------- defaults and connection choice

struct DefaultCase {
    const char* name;
    // This is one data component element named D, placed on the data page of the fixture's report
    // text.
    QString element;
    // This is the UniDirectional value expected once the engine has started.
    bool uniDirectional;
};

// The fixture supplies the default connection, and the parameter supplies the element.
class StoredDefaults : public ReportDataTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(StoredDefaults, ForwardOnlyUnlessTheFileSaysOtherwise) {
    TfrxReport report;
    // There are no bands, so D is only loaded and started, never printed.
    loadReport(report, reportText(GetParam().element, QString()));
    ReportEngine engine;
    engine.start(report, ReportEngineOptions());
    auto* dataset = dynamic_cast<TfrxSDataset*>(report.FindObject(u"D"_s));
    ASSERT_NE(dataset, nullptr);
    // A table's Druckmodus and a query's UniDirectional both end up in the dataset's
    // UniDirectional flag. When the attribute is left out of the file, the flag is true.
    EXPECT_EQ(dataset->Table().UniDirectional(), GetParam().uniDirectional);
    EXPECT_FALSE(dataset->Table().Active()); // not stored open, nothing bound: stays closed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDefaults,
    ::testing::Values(
        DefaultCase{"TableSilent", u"<TfrxSTable Name=\"D\" TableName=\"KUNDEN\"/>"_s, true},
        DefaultCase{"TableDruckmodusOff",
                    u"<TfrxSTable Name=\"D\" TableName=\"KUNDEN\" Druckmodus=\"False\"/>"_s, false},
        DefaultCase{"QuerySilent", u"<TfrxSQuery Name=\"D\" SQL.Text=\"select * from KUNDEN\"/>"_s,
                    true},
        DefaultCase{"QueryUniDirectionalOff",
                    u"<TfrxSQuery Name=\"D\" SQL.Text=\"select * from KUNDEN\" "
                    u"UniDirectional=\"False\"/>"_s,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

using Components = ReportDataTest;

TEST_F(Components, QueryParametersAndMasterFieldsAsTheReportGivesThem) {
    TfrxReport report;
    // T pairs its fields as NR=NR;POS=ORT. Q names no MasterFields, but its SQL has the parameters
    // :NR and :ORT.
    loadReport(report,
               reportText(u"<TfrxSTable Name=\"K\" TableName=\"KUNDEN\"/>"
                          u"<TfrxSTable Name=\"T\" TableName=\"KONTAKTE\" Master=\"K\" "
                          u"MasterFields=\"NR=NR;POS=ORT\"/>"
                          u"<TfrxSQuery Name=\"Q\" Master=\"K\" "
                          u"SQL.Text=\"select * from KUNDEN where NR = :NR and ORT = :ORT\"/>"
                          u"<TfrxSQuery Name=\"P\" SQL.Text=\"select * from KUNDEN\"/>"_s,
                          QString()));
    ReportEngine engine;
    engine.start(report, ReportEngineOptions());
    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"T"_s));
    auto* query = dynamic_cast<TfrxSQuery*>(report.FindObject(u"Q"_s));
    auto* plain = dynamic_cast<TfrxSQuery*>(report.FindObject(u"P"_s));
    // The part after each equals sign is kept, so POS=ORT gives ORT and the list reads NR;ORT.
    EXPECT_EQ(table->Table().MasterFields, u"NR;ORT"_s);
    // For the query the list is built from its parameter names, :NR and then :ORT, which gives the
    // same NR;ORT.
    EXPECT_EQ(query->Table().MasterFields, u"NR;ORT"_s);
    EXPECT_EQ(query->Table().Detailfields(), u"1"_s);
    EXPECT_TRUE(plain->Table().MasterFields.isEmpty()); // no parameters: untouched
    EXPECT_TRUE(plain->Table().Detailfields().isEmpty());
    // Q named no Database in the file and still reports a connection. Compare the table in
    // DefaultConnectionIsLookedUpAgainAtEveryStart, which reports none in the same situation.
    EXPECT_TRUE(query->HasConnection());
    // the master opens: the query's parameters take the master's fields of the same names
    auto* master = dynamic_cast<TfrxSTable*>(report.FindObject(u"K"_s));
    // The master has to be open first so that the parameters can read its current record, customer
    // 1 in Hamburg.
    master->Table().Open();
    query->Table().Open();
    EXPECT_EQ(query->Table().Params().ParamByName(u"NR"_s).AsInteger(), 1);
    EXPECT_EQ(query->Table().Params().ParamByName(u"ORT"_s).AsString(), u"Hamburg"_s);
    EXPECT_EQ(query->Table().FieldByName(u"NR"_s).AsInteger(), 1);
    // Moving the master to customer 2 makes the query read again without being reopened by hand.
    master->Table().Next();
    EXPECT_EQ(query->Table().FieldByName(u"NR"_s).AsInteger(), 2); // read again
}

TEST_F(Components, DefaultConnectionIsLookedUpAgainAtEveryStart) {
    // The default is cleared before loading, so the table cannot have taken a connection while the
    // file was read.
    m_package.SetDefaultDatabase(nullptr);
    TfrxReport report;
    loadReport(report, reportText(u"<TfrxSTable Name=\"T\" TableName=\"KUNDEN\"/>"_s, QString()));
    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"T"_s));
    EXPECT_EQ(table->Table().Database(), nullptr);
    m_package.SetDefaultDatabase(m_main.get()); // appeared after loading
    ReportEngine engine;
    // The start looks the default up again, which binds the table to the connection set after
    // loading.
    engine.start(report, ReportEngineOptions());
    EXPECT_EQ(table->Table().Database(), m_main.get());
    EXPECT_FALSE(table->HasConnection()); // the table leaves the designer's mark alone
}

TEST_F(Components, RemovedConnectionComponentGivesWayToTheDefault) {
    TfrxReport report;
    loadReport(report,
               reportText(u"<TfrxSDatabase Name=\"DB1\"/>"
                          u"<TfrxSTable Name=\"T\" Database=\"DB1\" TableName=\"KUNDEN\"/>"
                          u"<TfrxSQuery Name=\"Q\" SQL.Text=\"select 1 from RDB$DATABASE\"/>"_s,
                          QString()));
    auto* db = dynamic_cast<TfrxSDatabase*>(report.FindObject(u"DB1"_s));
    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"T"_s));
    // DB1 stores no DatabaseName, so it is pointed at the fixture's database file before the
    // start.
    db->SetDatabaseName(m_file.path());
    ReportEngine engine;
    engine.start(report, ReportEngineOptions());
    // The component refers to DB1, and its dataset runs on DB1's own connection object rather than
    // on the fixture's.
    EXPECT_EQ(table->Database(), db);
    EXPECT_EQ(table->Table().Database(), &db->Connection());
    // a query a designer drops takes the report's first connection
    auto* query = dynamic_cast<TfrxSQuery*>(report.FindObject(u"Q"_s));
    // Q named no Database in the file; it is this call that gives it DB1.
    query->CreatedByDesigner();
    EXPECT_EQ(query->Database(), db);

    // Once DB1 is taken off its page and destroyed, both the table and the query lose their
    // reference, and their datasets fall back to the fixture's default connection.
    std::unique_ptr<TfrxComponent> removed = db->parent()->takeChild(db);
    removed.reset();
    EXPECT_EQ(table->Database(), nullptr);
    EXPECT_EQ(table->Table().Database(), m_main.get());
    EXPECT_EQ(query->Database(), nullptr);
    EXPECT_EQ(query->Table().Database(), m_main.get());
}

// ---------------------------------------------------------------- the report file

TEST_F(Components, SavedAndLoadedGivesTheSamePropertiesAndNoPassword) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"daten.fr3"_s);
    // The environment also offers a password, so the checks on the file cover that password as
    // well as the one given in Params.
    const QByteArray saved = qgetenv("ISC_PASSWORD");
    qputenv("ISC_PASSWORD", "aus-der-umgebung");
    TfrxReport report;
    loadReport(report, reportText(QString(), QString()));
    TfrxComponent* page = report.FindObject(u"Data"_s);
    // The static_cast relies on the registry having been asked for exactly this class name.
    // insertChild is used here for the component it inserted.
    auto* db = static_cast<TfrxSDatabase*>(
        page->insertChild(TfrxClassRegistry::instance().create(u"TfrxSDatabase"_s)));
    db->setName(u"DB1"_s);
    db->SetDatabaseName(m_file.path());
    db->SetSQLDialect(1);
    db->SetParams({u"user_name=KELO"_s, u"password=geheim"_s});
    // The component is connected before saving, so the file is written from a component whose live
    // connection holds a password line that the stored form must leave out.
    db->SetConnected(true);
    auto* table = static_cast<TfrxSTable*>(
        page->insertChild(TfrxClassRegistry::instance().create(u"TfrxSTable"_s)));
    table->setName(u"T1"_s);
    table->SetDatabase(db);
    table->SetTableName(u"KUNDEN"_s);
    table->SetKeyFields(u"NR"_s);
    table->SetMatchfields(u"ORT"_s);
    table->SetMatchcode(u"Berlin"_s);
    table->SetDruckmodus(false);
    table->SetMasterFields(u"NR=NR"_s);
    auto* query = static_cast<TfrxSQuery*>(
        page->insertChild(TfrxClassRegistry::instance().create(u"TfrxSQuery"_s)));
    query->setName(u"Q1"_s);
    query->SetDatabase(db);
    query->SetSQL(u"select * from KONTAKTE\r\nwhere NR = :NR"_s);
    query->SetUniDirectional(false);
    query->setProp(u"Master"_s, u"T1"_s);
    // The file is saved while the variable still holds the environment password. The variable is
    // then restored before any ASSERT can end the test early.
    report.SaveToFile(fileName);
    if (saved.isEmpty())
        qunsetenv("ISC_PASSWORD");
    else
        qputenv("ISC_PASSWORD", saved);

    // The raw bytes are searched for the word password and for both password values, whatever
    // attribute they might be in.
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("password")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("geheim"));
    EXPECT_FALSE(bytes.contains("aus-der-umgebung"));

    // The file is loaded into a second report, so each component can be compared with its
    // counterpart that is still alive in the first.
    TfrxReport loaded;
    ASSERT_TRUE(loaded.LoadFromFile(fileName));
    // These are the published properties that each component must keep through saving and loading.
    // The table is asked for SQL as well and must answer it.
    const struct {
        const char* name;
        QStringList properties;
    } components[] = {
        {"DB1", {u"DatabaseName"_s, u"LoginPrompt"_s, u"Params"_s, u"SQLDialect"_s}},
        {"T1",
         {u"Database"_s, u"TableName"_s, u"KeyFields"_s, u"Matchfields"_s, u"Matchcode"_s,
          u"Druckmodus"_s, u"MasterFields"_s, u"SQL"_s}},
        {"Q1", {u"Database"_s, u"UniDirectional"_s, u"SQL"_s, u"Master"_s}},
    };
    for (const auto& c : components) {
        const QString name = QString::fromLatin1(c.name);
        TfrxComponent* before = report.FindObject(name);
        TfrxComponent* after = loaded.FindObject(name);
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(after->className(), before->className());
        // Beyond the chosen properties, the whole attribute set of each pair must match.
        EXPECT_TRUE(after->attributes() == before->attributes()) << c.name;
        auto* b = dynamic_cast<TfrxSPublished*>(before);
        auto* a = dynamic_cast<TfrxSPublished*>(after);
        ASSERT_TRUE(a && b);
        for (const QString& p : c.properties) {
            Variant vb, va;
            // getPublished answering false stops the test at that point, with the component and
            // property named in the output.
            ASSERT_TRUE(b->getPublished(p, vb)) << c.name << "." << p.toStdString();
            ASSERT_TRUE(a->getPublished(p, va)) << c.name << "." << p.toStdString();
            // The values are compared through their string form.
            EXPECT_EQ(va.toString(), vb.toString()) << c.name << "." << p.toStdString();
        }
    }
    // stored connected, but nothing opens while loading; the report start connects
    auto* loadedDb = dynamic_cast<TfrxSDatabase*>(loaded.FindObject(u"DB1"_s));
    EXPECT_FALSE(loadedDb->Connected());
    // Only the user line comes back: the password given with SetParams was never written, so
    // loading cannot restore it.
    EXPECT_EQ(loadedDb->Params(), QStringList{u"user_name=KELO"_s});
}

TEST_F(Components, StoredActiveOpensOnlyAtTheStartAndIsWrittenBackUnchanged) {
    TfrxReport report;
    loadReport(
        report,
        reportText(u"<TfrxSTable Name=\"T\" TableName=\"KUNDEN\" Active=\"True\"/>"_s, QString()));
    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"T"_s));
    // Active=True in the file does not open the table while the report is loaded.
    EXPECT_FALSE(table->Table().Active());
    ReportEngine engine;
    engine.start(report, ReportEngineOptions());
    EXPECT_TRUE(table->Table().Active());
    table->Table().Close();
    // Closing the dataset by hand leaves the Active property at the value read from the file, so
    // the stored True stays as it was.
    EXPECT_EQ(table->prop(u"Active"_s), u"True"_s);
}

} // namespace
} // namespace quandor::test
