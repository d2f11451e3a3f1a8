// Report tables and queries of the second database kind.
#include "platform/absdb/absdatabase.h"
#include "reportdata/absdatasets.h"
#include "reportfixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace quandor::test {
namespace {

// Each test gets a fresh database file, Lager.abs, in its own temporary directory, with three
// ARTIKEL rows: Schraube 500, Mutter 0, Dübel 120.
class AbsReports : public ::testing::Test {
  protected:
    AbsReports() {
        // Registers the report data components that the tests' reports use.
        RegisterReportDataComponents();
        m_db.setDatabaseFileName(m_dir.filePath(u"Lager.abs"_s));
        m_db.CreateDatabase();
        m_db.ExecSQL(u"create table ARTIKEL (NR integer primary key, TEXT varchar(40), "
                     u"BESTAND integer)"_s);
        m_db.ExecSQL(u"insert into ARTIKEL values (1, 'Schraube', 500), (2, 'Mutter', 0), "
                     u"(3, 'Dübel', 120)"_s);
    }
    // Components as the file stored them, with some other database name.
    QByteArray report() const {
        // Both components carry DatabaseName LAGER_ALT, which no open database has. Band A lists
        // every TEXT of the table, and band B the query's rows, where BESTAND > 0 leaves out
        // Mutter and the rest come ordered by TEXT.
        return reportText(
            u"<TfrxABSTable Name=\"Artikel\" UserName=\"Artikel\" DatabaseName=\"LAGER_ALT\" "
            u"TableName=\"ARTIKEL\"/>"
            u"<TfrxABSQuery Name=\"Bestand\" UserName=\"Bestand\" DatabaseName=\"LAGER_ALT\" "
            u"SQL.Text=\"select TEXT from ARTIKEL where BESTAND &gt; 0 order by TEXT\"/>"_s,
            bandOver(u"A"_s, u"TfrxMasterData"_s, u"Artikel"_s, {u"TEXT"_s}, 0) +
                bandOver(u"B"_s, u"TfrxMasterData"_s, u"Bestand"_s, {u"TEXT"_s}, 100));
    }
    // Declared before m_db, so the directory is deleted only after m_db has been destroyed.
    QTemporaryDir m_dir;
    TABSDatabase m_db; // database name "ABS", as on the main window
};

TEST_F(AbsReports, TableAndQueryReadThroughTheDatabaseTheLoadStepPointsThemAt) {
    TfrxReport r;
    loadReport(r, report());
    // Rewrites each component's DatabaseName to "ABS", as the next check shows, before preparing.
    PointAbsComponentsAt(r, u"ABS"_s);
    EXPECT_EQ(dynamic_cast<TfrxABSTable*>(r.FindObject(u"Artikel"_s))->DatabaseName(), u"ABS"_s);
    const QStringList texts = prepare(r);
    // Table rows come in NR order: Schraube, Mutter, Dübel. The query gives Dübel, then Schraube.
    EXPECT_EQ(texts, (QStringList{u"A_TEXT=Schraube"_s, u"A_TEXT=Mutter"_s, u"A_TEXT=Dübel"_s,
                                  u"B_TEXT=Dübel"_s, u"B_TEXT=Schraube"_s}));
    // A second prepare gives the same lines, so the datasets read from their first row each time.
    EXPECT_EQ(prepare(r), texts); // again: read from the start
}

TEST_F(AbsReports, DatabaseNotOpenOrNotSuchAFileIsAClearError) {
    // a data path to a file that is not such a database: the database kind's own error
    const QString textFile = m_dir.filePath(u"kunden.csv"_s);
    QFile f(textFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Kunde;Ort\r\n1;Bonn\r\n");
    f.close();
    m_db.setDatabaseFileName(textFile);
    // Opening a text file as the database raises EABSError.
    EXPECT_THROW(m_db.Open(), EABSError);
    TfrxReport r;
    loadReport(r, report());
    PointAbsComponentsAt(r, u"ABS"_s);
    // Preparing then fails with a message naming the component, "Artikel: ", and the quoted
    // database name.
    const QString message = prepareError(r);
    EXPECT_TRUE(message.contains(u"Artikel: "_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"\"ABS\""_s)) << message.toStdString();
    // the file stored a name no database has
    m_db.setDatabaseFileName(m_dir.filePath(u"Lager.abs"_s));
    m_db.Open();
    TfrxReport stored;
    loadReport(stored, report());
    // Without repointing, the error names the stored LAGER_ALT; after repointing, the five lines
    // come back.
    EXPECT_TRUE(prepareError(stored).contains(u"\"LAGER_ALT\""_s));
    PointAbsComponentsAt(stored, u"ABS"_s);
    EXPECT_EQ(prepare(stored).size(), 5);
}

TEST_F(AbsReports, MissingTableNamesTheComponentAndTheDatabaseMessage) {
    TfrxReport r;
    loadReport(r, reportText(u"<TfrxABSTable Name=\"X\" UserName=\"X\" DatabaseName=\"ABS\" "
                             u"TableName=\"GIBTESNICHT\"/>"_s,
                             bandOver(u"A"_s, u"TfrxMasterData"_s, u"X"_s, {}, 0)));
    const QString message = prepareError(r);
    // The message names the component X and carries the missing table name GIBTESNICHT.
    EXPECT_TRUE(message.contains(u"X: "_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"GIBTESNICHT"_s)) << message.toStdString();
}

} // namespace
} // namespace quandor::test
