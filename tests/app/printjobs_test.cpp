// Command lists that print: parsing, the job table, batches, PDF and printer output, printed
// marks in the business database, and the error file for the host program.
#include "app/commandlist.h"
#include "app/errorfile.h"
#include "app/printjobs.h"
#include "app/reportrun.h"
#include "cupsscheduler.h"
#include "platform/firebird/database.h"
#include "platform/report/preview/previewwindow.h"
#include "reportdata/registration.h"
#include "reportdata/sdatabase.h"
#include "testdb.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

// gtest finds this overload by argument lookup on QString, so failed comparisons print the text in
// quotes instead of raw bytes.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace quandor;

namespace {

// ---------------------------------------------------------------- parsing

struct BelegCase {
    // One command line and the fields ParseBelegLine must give for it, in the order of the
    // pipe-separated pieces.
    const char* line;
    const char* typ;
    const char* art;
    int nr;
    int copies;
    const char* drucker;
    const char* formular;
    int posNr;
    const char* dialog;
    const char* kz;
};

class BelegLineTest : public testing::TestWithParam<BelegCase> {};

TEST_P(BelegLineTest, FieldsAsTheJobTableStoresThem) {
    const BelegCase& c = GetParam();
    ASSERT_TRUE(IsBelegLine(QString::fromUtf8(c.line)));
    const TBelegLine b = ParseBelegLine(QString::fromUtf8(c.line));
    EXPECT_EQ(b.BelegTyp, QString::fromUtf8(c.typ));
    EXPECT_EQ(b.BelegArt, QString::fromUtf8(c.art));
    EXPECT_EQ(b.BelegNr, c.nr);
    EXPECT_EQ(b.Kopien, c.copies);
    EXPECT_EQ(b.Drucker, QString::fromUtf8(c.drucker));
    EXPECT_EQ(b.Formular, QString::fromUtf8(c.formular));
    EXPECT_EQ(b.PosNr, c.posNr);
    EXPECT_EQ(b.Dialog, QString::fromUtf8(c.dialog));
    EXPECT_EQ(b.KZAusdruck, QString::fromUtf8(c.kz));
}

// Traced: case 2 shows that the key is matched after trimming and without regard to case, and that
// 0 copies become 1; case 3 shows that empty copies also become 1. Case 4 cuts RX to R, REC to RE,
// JA to J and 10 to 1, reads 12abc as 12, and keeps the blanks around the printer.
INSTANTIATE_TEST_SUITE_P(
    Lines, BelegLineTest,
    testing::Values(BelegCase{"BELEG_1=R|RE|4711|2|Laser1|Rechnung.fr3|0|N|1", "R", "RE", 4711, 2,
                              "Laser1", "Rechnung.fr3", 0, "N", "1"},
                    BelegCase{"  beleg_2=R|RE|4711|0|Laser1|Rechnung.fr3|3|J|0", "R", "RE", 4711, 1,
                              "Laser1", "Rechnung.fr3", 3, "J", "0"},
                    BelegCase{"BELEG_3=R|RE|4711||Laser1|Rechnung.fr3|0|N|1", "R", "RE", 4711, 1,
                              "Laser1", "Rechnung.fr3", 0, "N", "1"},
                    // cut to the field sizes; blanks kept
                    BelegCase{"BELEG_4=RX|REC|12abc|3| Laser 2 |Rechnung.fr3|7|JA|10", "R", "RE",
                              12, 3, " Laser 2 ", "Rechnung.fr3", 7, "J", "1"},
                    // a quoted piece may hold the separator
                    BelegCase{"BELEG_5=R|RE|1|1|\"PDF:/tmp/a|b\"|Rechnung.fr3|0|N|1", "R", "RE", 1,
                              1, "PDF:/tmp/a|b", "Rechnung.fr3", 0, "N", "1"},
                    // missing pieces are empty
                    BelegCase{"BELEG_6=R|RE|4711", "R", "RE", 4711, 1, "", "", 0, "", ""}));

// Lines before the first heading form a section of their own; a heading line is detected after
// trimming, so the four sections are the Datenpfad line, [A] with BELEG_1, "  [B]" with its
// Datenpfad, and [C].
TEST(CommandList, SectionsAndTheirHeadings) {
    const QStringList lines{QStringLiteral("Datenpfad=a.fdb"), QStringLiteral("[A]"),
                            QStringLiteral("BELEG_1=x"),       QStringLiteral("  [B]"),
                            QStringLiteral("Datenpfad=b.fdb"), QStringLiteral("[C]")};
    const std::vector<QStringList> sections = SplitSections(lines);
    ASSERT_EQ(sections.size(), 4u);
    // A section without a heading line of its own reports _XXX_.
    EXPECT_EQ(SectionHeading(sections[0]), QStringLiteral("_XXX_"));
    EXPECT_EQ(SectionHeading(sections[1]), QStringLiteral("[A]"));
    EXPECT_EQ(sections[1].size(), 2);
    // opened by the trimmed test, headed by the untrimmed one
    EXPECT_EQ(SectionHeading(sections[2]), QStringLiteral("_XXX_"));
    // The key is looked up without regard to case: DATENPFAD finds Datenpfad=b.fdb.
    EXPECT_EQ(SectionValue(sections[2], QStringLiteral("DATENPFAD")), QStringLiteral("b.fdb"));
    EXPECT_EQ(SectionHeading(sections[3]), QStringLiteral("[C]"));
}

// ---------------------------------------------------------------- error table and file

TEST(ErrorFile, OneRowPerHeadingBlocksInOrder) {
    // AddError joins a message to an existing row when the heading matches exactly, so four calls
    // give three rows and the repeated message appears twice in one block; the error text writes
    // each block as CRLF, heading, CRLF, then each message followed by CRLF.
    TkbmMemTable errors;
    DefineErrorTable(errors);
    AddError(errors, QStringLiteral("[Report laden]"),
             QStringLiteral("Datei '/r/Fehlt.fr3' wurde nicht gefunden."));
    AddError(errors, QStringLiteral("[A]"), QStringLiteral("eins"));
    AddError(errors, QStringLiteral("[Report laden]"),
             QStringLiteral("Datei '/r/Fehlt.fr3' wurde nicht gefunden."));
    AddError(errors, QStringLiteral("[a]"), QStringLiteral("zwei")); // case counts
    EXPECT_EQ(errors.RecordCount(), 3);
    EXPECT_EQ(ErrorText(errors),
              QStringLiteral("\r\n[Report laden]\r\nDatei '/r/Fehlt.fr3' wurde nicht gefunden.\r\n"
                             "Datei '/r/Fehlt.fr3' wurde nicht gefunden.\r\n"
                             "\r\n[A]\r\neins\r\n\r\n[a]\r\nzwei\r\n"));
}

// The errorfilename key matches without regard to case and its value is trimmed; without it the
// name is the program folder plus QUANDOR.ER3, the folder already ending in a slash.
TEST(ErrorFile, NameFromTheListTrimmedElseBesideTheProgram) {
    TStringList list;
    list.SetText(QStringLiteral("[A]\nerrorfilename=  /tmp/x/fehler.txt  \n"));
    EXPECT_EQ(ErrorFileNameOf(list, QStringLiteral("/opt/q/")),
              QStringLiteral("/tmp/x/fehler.txt"));
    list.SetText(QStringLiteral("[A]\n"));
    EXPECT_EQ(ErrorFileNameOf(list, QStringLiteral("/opt/q/")),
              QStringLiteral("/opt/q/QUANDOR.ER3"));
}

// A path in a folder that does not exist cannot be written: the text goes beside the program
// instead, gets a [Fehlerdatei] block naming the failed path, and the result reports both names.
TEST(ErrorFile, UnwritableNameFallsBackBesideTheProgramNamingThePath) {
    QTemporaryDir dir;
    const QString exePath = dir.path() + u'/';
    TkbmMemTable errors;
    DefineErrorTable(errors);
    AddError(errors, QStringLiteral("[A]"), QStringLiteral("eins"));
    const QString missing = dir.path() + QStringLiteral("/fehlt/fehler.txt");
    const ErrorFileResult r = WriteErrorFile(errors, missing, exePath);
    EXPECT_EQ(r.failed, missing);
    EXPECT_EQ(r.fileName, exePath + QStringLiteral("QUANDOR.ER3"));
    QFile f(r.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n[A]\r\neins\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Fehlerdatei]\r\nDie Fehlerdatei '%1' konnte "
                                             "nicht geschrieben werden.\r\n")
                                  .arg(missing)))
        << text.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

// ---------------------------------------------------------------- loading a form

const char* kParamReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15" ScriptLanguage="PascalScript">
  <Variables>
    <item Name=" Kelo"/>
    <item Name="Kunde" Value="0"/>
  </Variables>
  <TfrxDataPage Name="Data">
    <TfrxIBXQuery Name="Q_Beleg" UserName="Q_Beleg" SQL.Text="SELECT * FROM BELEG"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1"/>
  <TfrxDialogPage Name="Dialog1">
    <TfrxABSQuery Name="AbsQ" DatabaseName="Irgendwas"/>
  </TfrxDialogPage>
</TfrxReport>
)";

// One run line and what the loaded form must then hold.
struct ParamCase {
    const char* line;
    const char* kunde; // value of the variable afterwards
    const char* sql;   // SQL text of Q_Beleg afterwards
};

class ReportParamsTest : public testing::TestWithParam<ParamCase> {};

// Run lines apply at each load while set: VAR_ names a report variable and sets it as a quoted
// string, keeping everything after the first '=', and SQL_ replaces the SQL text of a named query;
// both names match without regard to case.
TEST_P(ReportParamsTest, RunLinesReachTheLoadedForm) {
    RegisterReportDataComponents(); // as at program start: the second kind's classes
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.fr3"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kParamReport);
    f.close();
    TkbmMemTable errors;
    DefineErrorTable(errors);
    TReportRun run(errors);
    const QStringList lines{QString::fromUtf8(GetParam().line)};
    // While lines are set, every load applies them; nullptr turns that off again, which the second
    // load below checks.
    run.setRunLines(&lines);
    ASSERT_TRUE(run.LoadFormular(file));
    EXPECT_EQ(run.Report.Variables().Value(QStringLiteral("Kunde")),
              QString::fromUtf8(GetParam().kunde));
    EXPECT_EQ(run.Report.FindObject(QStringLiteral("Q_Beleg"))->prop(QStringLiteral("SQL.Text")),
              QString::fromUtf8(GetParam().sql));
    // the second database kind's components on dialog pages use the program's database
    EXPECT_EQ(run.Report.FindObject(QStringLiteral("AbsQ"))->prop(QStringLiteral("DatabaseName")),
              QStringLiteral("ABS"));
    // a load outside a run applies nothing
    run.setRunLines(nullptr);
    ASSERT_TRUE(run.LoadFormular(file));
    EXPECT_EQ(run.Report.Variables().Value(QStringLiteral("Kunde")), QStringLiteral("0"));
    // Lines naming an unknown variable, a page instead of a query, or starting with a blank are
    // dropped without an error row.
    EXPECT_EQ(errors.RecordCount(), 0);
}

// Traced: "VAR_Kunde=4711" gives '4711', "var_KUNDE=a=b" gives 'a=b', and "SQL_Page1" leaves
// Q_Beleg unchanged because Page1 is no query.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReportParamsTest,
    testing::Values(ParamCase{"VAR_Kunde=4711", "'4711'", "SELECT * FROM BELEG"},
                    ParamCase{"var_KUNDE=a=b", "'a=b'", "SELECT * FROM BELEG"},
                    ParamCase{"VAR_Fehlt=1", "0", "SELECT * FROM BELEG"},
                    ParamCase{"SQL_q_beleg=SELECT * FROM BELEG WHERE BELEGNR = 4711", "0",
                              "SELECT * FROM BELEG WHERE BELEGNR = 4711"},
                    ParamCase{"SQL_Page1=SELECT 1 FROM RDB$DATABASE", "0", "SELECT * FROM BELEG"},
                    ParamCase{" VAR_Kunde=1", "0", "SELECT * FROM BELEG"}));

// An empty name fails without an entry; a missing file is recorded at each attempt, both messages
// landing in one [Report laden] block, and the report is left without pages.
TEST(LoadFormular, MissingFileRecordedUnderReportLadenOncePerLoad) {
    TkbmMemTable errors;
    DefineErrorTable(errors);
    TReportRun run(errors);
    EXPECT_FALSE(run.LoadFormular(QString())); // nothing named, nothing recorded
    EXPECT_EQ(errors.RecordCount(), 0);
    EXPECT_FALSE(run.LoadFormular(QStringLiteral("/r/Fehlt.fr3")));
    EXPECT_FALSE(run.LoadFormular(QStringLiteral("/r/Fehlt.fr3")));
    EXPECT_EQ(ErrorText(errors),
              QStringLiteral("\r\n[Report laden]\r\nDatei '/r/Fehlt.fr3' wurde nicht gefunden.\r\n"
                             "Datei '/r/Fehlt.fr3' wurde nicht gefunden.\r\n"));
    EXPECT_EQ(run.Report.PagesCount(), 0);
}

// ---------------------------------------------------------------- runs

QString demoForm() {
    // QUANDOR_SOURCE_DIR is a build-time string macro, joined to the literal by the preprocessor.
    return QStringLiteral(QUANDOR_SOURCE_DIR "/demo/Rechnung.fr3");
}

// The text of the whole file, or of one page (counted from 1).
QString pdfText(const QString& file, int page = 0) {
    // "-" sends the text to standard output; -f and -l limit it to one page and must precede the
    // file name, hence the prepending.
    QStringList args{file, QStringLiteral("-")};
    if (page > 0)
        args = QStringList{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                           QString::number(page)} +
               args;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // If the tool is missing or hangs past 30 seconds, the output is empty and the content checks
    // fail.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    // pdfinfo prints one "Pages:" line; -1 when none is found, so a missing tool or broken file
    // fails the page count checks.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// libcups reads the scheduler's address once per process: one scheduler for all tests,
// stopped when the process ends.
testcups::CupsScheduler& cups() {
    // Function-local statics: the scheduler starts on the first call, and the Laser1 queue is
    // added once, only if the scheduler started without error; the flag exists just to run that
    // once.
    static testcups::CupsScheduler scheduler;
    static const bool queue =
        scheduler.error().isEmpty() && scheduler.addQueue(QStringLiteral("Laser1"));
    (void)queue;
    return scheduler;
}

class PrintJobsTest : public testing::Test {
  protected:
    void SetUp() override {
        cups(); // before the first printer query of the process
        // the form reads its positions through the program's report data components
        RegisterReportDataComponents();
        package.SetDefaultDatabase(&database);
        // The demo form under two names, so that a change of form between job lines can be tested.
        ASSERT_TRUE(QFile::copy(demoForm(), forms.filePath(QStringLiteral("Rechnung.fr3"))));
        ASSERT_TRUE(QFile::copy(demoForm(), forms.filePath(QStringLiteral("Lieferschein.fr3"))));
        DefineErrorTable(errors);
        // Both paths end in a slash, since the runner puts file names straight after them, as in
        // QUANDOR.ER3 beside ExePath.
        runner.ExePath = out.path() + u'/';
        runner.ReportFolder = forms.path() + u'/';
        runner.Database = &database;
        database.DBParams() = QStringList{QStringLiteral("lc_ctype=WIN1252")};
        // The runner calls this for each section's Datenpfad: an open connection is closed first,
        // a path without .fdb is refused without trying, and a failed Open becomes false instead
        // of an exception.
        runner.OpenDatabase = [this](const QString& path) {
            if (database.Connected()) database.Close();
            if (!path.endsWith(QStringLiteral(".fdb"), Qt::CaseInsensitive)) return false;
            database.setDatabaseName(path);
            try {
                database.Open();
            } catch (const Exception&) {
                return false;
            }
            return true;
        };
    }
    void TearDown() override {
        if (database.Connected()) database.Close();
    }

    TCommandRunner::TResult run(const QString& text) {
        TStringList list;
        list.SetText(text);
        return runner.RunCommandList(list);
    }
    // A placeholder when no error file exists, so a comparison with an empty string fails visibly
    // instead of passing.
    QString errorFileText(const TCommandRunner::TResult& r) {
        QFile f(r.errorFile);
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<keine Fehlerdatei>");
        return QString::fromLatin1(f.readAll());
    }
    // Reads the printed mark through a separate connection; an empty string when no such document
    // exists.
    QString kzAusdruck(int belegNr) {
        testdb::Connection c(db.path());
        const auto row = c.row(QStringLiteral("select KZAUSDRUCK from BELEG where BELEGTYP = "
                                              "'R' and BELEGART = 'RE' and BELEGNR = :NR"),
                               {{QStringLiteral("NR"), Variant(belegNr)}});
        return row.empty() ? QString() : row[0].toString();
    }
    // Each section gets the test database and the same error file in the output folder, lines
    // separated by newlines.
    QString section(const QString& heading, const QStringList& lines) {
        return heading + QStringLiteral("\nDatenpfad=") + db.path() + u'\n' + lines.join(u'\n') +
               QStringLiteral("\nErrorFilename=") + out.filePath(QStringLiteral("fehler.txt")) +
               u'\n';
    }

    // Members are built in declaration order, so errors, report and jobs exist before the runner
    // that is given them.
    testdb::TempDatabase db;
    QTemporaryDir forms, out;
    TpFIBDatabase database;
    TfrxSComponents package;
    TkbmMemTable errors;
    TReportRun report{errors};
    TBelegJobs jobs;
    TCommandRunner runner{errors, report, jobs};
};

// Each job row's page shows the positions of its own document, read by the form's query with
// the job row as master, and their sum.
TEST_F(PrintJobsTest, EachDocumentPrintsItsOwnPositions) {
    {
        // A position for document 4712, committed before the run so the runner's own connection
        // sees it.
        testdb::Connection c(db.path());
        c.exec(QStringLiteral("insert into BELEGPOS (BELEGTYP, BELEGART, BELEGNR, POSNR, "
                              "ARTIKELNR, TEXT, MENGE, PREIS) values ('R', 'RE', 4712, 1, "
                              "'T-1', 'Tisch Eiche', 2, 249.75)"));
        c.tr->Commit();
    }
    // A printer "PDF:" plus a folder writes one PDF there, named after the form and the first job
    // of the batch; both jobs here share a form, so they land in one file of two pages.
    const QString pdf = QStringLiteral("PDF:") + out.path();
    const auto r =
        run(section(QStringLiteral("[Rechnung]"),
                    {QStringLiteral("BELEG_1=R|RE|4711|1|%1|Rechnung.fr3|0|N|0").arg(pdf),
                     QStringLiteral("BELEG_2=R|RE|4712|1|%1|Rechnung.fr3|0|N|0").arg(pdf)}));
    EXPECT_EQ(errorFileText(r), QString());
    const QString file = out.filePath(QStringLiteral("Rechnung_R-RE-4711.pdf"));
    ASSERT_EQ(pdfPages(file), 2);
    const QString first = pdfText(file, 1);
    const QString second = pdfText(file, 2);
    // 50,00 plus 19,00 gives the sum 69,00; on the second page 2 times 249,75 gives 499,50.
    for (const char* part : {"Rechnung R-RE-4711", "Schraube M4", "Mutter M4", "50,00", "19,00",
                             "Summe", "69,00", "Kunde 1", "03.06.2024"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(part))) << part << "\n" << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Tisch"))) << first.toStdString();
    for (const char* part : {"Rechnung R-RE-4712", "Tisch Eiche", "249,75", "499,50", "Kunde 2"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(part))) << part << "\n"
                                                              << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("Schraube"))) << second.toStdString();
}

// Two copies become two job rows and two pages of one file; the last field 1 asks for the mark, so
// KZAUSDRUCK becomes 1, and blocks 0 means no error block was written.
TEST_F(PrintJobsTest, TwoCopiesToPdfGiveOneFileTwoPagesAndTheMark) {
    const QString pdf = QStringLiteral("PDF:") + out.path();
    const auto r =
        run(section(QStringLiteral("[Rechnung]"),
                    {QStringLiteral("BELEG_1=R|RE|4711|2|%1|Rechnung.fr3|0|N|1").arg(pdf)}));
    EXPECT_EQ(errorFileText(r), QString());
    EXPECT_EQ(r.blocks, 0);
    EXPECT_EQ(jobs.RowCount(), 2);
    const QString file = out.filePath(QStringLiteral("Rechnung_R-RE-4711.pdf"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(pdfPages(file), 2);
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Rechnung R-RE-4711"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Exemplar 2"))) << text.toStdString();
    // each copy starts its own page numbers
    EXPECT_EQ(text.count(QStringLiteral("Seite 1")), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Seite 2"))) << text.toStdString();
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("1"));
}

TEST_F(PrintJobsTest, TwoCopiesArriveAtThePrinterAndTheDocumentIsMarked) {
    // Without a running scheduler there is no printer to send to, so the test is skipped with the
    // scheduler's message.
    if (!cups().error().isEmpty()) GTEST_SKIP() << cups().error().toStdString();
    const auto r = run(section(QStringLiteral("[Rechnung]"),
                               {QStringLiteral("BELEG_1=R|RE|4711|2|Laser1|Rechnung.fr3|0|N|1")}));
    EXPECT_EQ(errorFileText(r), QString());
    EXPECT_EQ(cups().pagesArrived(QStringLiteral("Laser1")), 2);
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("1"));
}

// An unknown printer fails the job; the error names form and printer under the section heading,
// and the document stays unmarked although the line asks for the mark.
TEST_F(PrintJobsTest, RefusedPrinterRecordsAndMarksNothing) {
    const auto r =
        run(section(QStringLiteral("[Rechnung]"),
                    {QStringLiteral("BELEG_1=R|RE|4711|1|Gibtsnicht|Rechnung.fr3|0|N|1")}));
    const QString text = errorFileText(r);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n[Rechnung]\r\nDruck von 'Rechnung.fr3' auf "
                                               "Gibtsnicht fehlgeschlagen: ")))
        << text.toStdString();
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("0"));
}

TEST_F(PrintJobsTest, CancelledPrinterDialogMarksNothing) {
    if (!cups().error().isEmpty()) GTEST_SKIP() << cups().error().toStdString();
    // With dialogs allowed, J in the dialog field shows the printer dialog before printing.
    runner.DialogsAllowed = true;
    bool dialogSeen = false;
    QTimer timer;
    // Polls every 50 ms for a modal window; the reject is queued with the dialog as context, so it
    // is dropped if the dialog is gone before it runs.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            dialogSeen = true;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    });
    timer.start(50);
    const auto r = run(section(QStringLiteral("[Rechnung]"),
                               {QStringLiteral("BELEG_1=R|RE|4711|1|Laser1|Rechnung.fr3|0|J|1")}));
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(errorFileText(r),
              QStringLiteral("\r\n[Rechnung]\r\nDruck von 'Rechnung.fr3' auf Laser1 wurde "
                             "abgebrochen.\r\n"));
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("0"));
}

// A change of form closes a batch: 4711 and 4712 with Rechnung share one file, the uppercase
// LIEFERSCHEIN.FR3 still finds Lieferschein.fr3 and names its own file, and 4711, printed twice,
// is marked once.
TEST_F(PrintJobsTest, FormChangeCutsTwoBatchesEachMarkedOnce) {
    const QString pdf = QStringLiteral("PDF:") + out.path();
    const auto r =
        run(section(QStringLiteral("[Belege]"),
                    {QStringLiteral("BELEG_1=R|RE|4711|1|%1|Rechnung.fr3|0|N|1").arg(pdf),
                     QStringLiteral("BELEG_2=R|RE|4712|1|%1|Rechnung.fr3|0|N|1").arg(pdf),
                     // the form named as a Windows host may write it
                     QStringLiteral("BELEG_3=R|RE|4711|1|%1|LIEFERSCHEIN.FR3|0|N|1").arg(pdf)}));
    EXPECT_EQ(errorFileText(r), QString());
    const QString first = out.filePath(QStringLiteral("Rechnung_R-RE-4711.pdf"));
    const QString second = out.filePath(QStringLiteral("LIEFERSCHEIN_R-RE-4711.pdf"));
    EXPECT_EQ(pdfPages(first), 2); // both documents of the first batch
    EXPECT_TRUE(pdfText(first).contains(QStringLiteral("R-RE-4712")));
    EXPECT_EQ(pdfPages(second), 1);
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("1"));
    EXPECT_EQ(kzAusdruck(4712), QStringLiteral("1"));
}

// Three sections: a missing form is recorded under [Report laden] with the full path in the forms
// folder, the hand-built [Weg] points at a database that does not exist, and [Gut] still prints,
// giving two error blocks.
TEST_F(PrintJobsTest, MissingFormUnreachableDatabaseAndAGoodSection) {
    const QString pdf = QStringLiteral("PDF:") + out.path();
    const QString text =
        section(QStringLiteral("[Fehlt]"),
                {QStringLiteral("BELEG_1=R|RE|4711|1|%1|Fehlt.fr3|0|N|1").arg(pdf)}) +
        QStringLiteral("[Weg]\nDatenpfad=%1/weg.fdb\nBELEG_1=R|RE|4711|1|%2|Rechnung.fr3|0|N|1\n")
            .arg(out.path(), pdf) +
        section(QStringLiteral("[Gut]"),
                {QStringLiteral("BELEG_1=R|RE|4712|1|%1|Rechnung.fr3|0|N|1").arg(pdf)});
    const auto r = run(text);
    EXPECT_EQ(errorFileText(r),
              QStringLiteral("\r\n[Report laden]\r\nDatei '%1/Fehlt.fr3' wurde nicht gefunden.\r\n"
                             "\r\n[Weg]\r\nDatenbankverbindung ist fehlgeschlagen!\r\n"
                             "Bitte überprüfen Sie den 'Datenpfad'.\r\n")
                  .arg(forms.path()));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("Rechnung_R-RE-4712.pdf"))));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("Rechnung_R-RE-4711.pdf"))));
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("0")); // its form was missing
    EXPECT_EQ(r.blocks, 2);
}

// PREVIEW needs a display and so fails while dialogs are not allowed; once allowed, the preview is
// shown and rejected, and nothing is marked. EXPORT writes the PDF into Exportpfad and marks the
// document.
TEST_F(PrintJobsTest, PreviewMarksNothingExportWritesIntoTheExportFolder) {
    const QString lines = section(
        QStringLiteral("[P]"), {QStringLiteral("Ausgabe=PREVIEW"),
                                QStringLiteral("BELEG_1=R|RE|4711|1|Laser1|Rechnung.fr3|0|N|1")});
    auto r = run(lines); // without a display nobody could look
    EXPECT_EQ(errorFileText(r),
              QStringLiteral("\r\n[P]\r\n'Rechnung.fr3': Eine Vorschau braucht eine Anzeige.\r\n"));
    runner.DialogsAllowed = true;
    int pagesShown = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<preview::PreviewWindow*>(QApplication::activeModalWidget())) {
            // The page spin box's maximum is the number of pages in the preview.
            pagesShown = w->pageBox()->maximum();
            QTimer::singleShot(0, w, &QDialog::reject);
        }
    });
    timer.start(50);
    r = run(lines);
    timer.stop();
    EXPECT_EQ(pagesShown, 1);
    EXPECT_EQ(errorFileText(r), QString());
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("0"));
    runner.DialogsAllowed = false;

    // The export folder must exist before the run.
    QDir(out.path()).mkdir(QStringLiteral("export"));
    r = run(section(QStringLiteral("[E]"),
                    {QStringLiteral("Ausgabe=EXPORT"),
                     QStringLiteral("Exportpfad=%1/export").arg(out.path()),
                     QStringLiteral("BELEG_1=R|RE|4711|1|Laser1|Rechnung.fr3|0|N|1")}));
    EXPECT_EQ(errorFileText(r), QString());
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("export/Rechnung_R-RE-4711.pdf"))));
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("1"));
}

// The other connection updates 4711 and does not commit, holding a lock on the row until the end
// of the test, so marking fails while the PDF is still written.
TEST_F(PrintJobsTest, LockedDocumentIsRecordedAndTheRunGoesOn) {
    testdb::Connection other(db.path());
    other.exec(QStringLiteral("update BELEG set BEMERKUNG = 'x' where BELEGNR = 4711"));
    const QString pdf = QStringLiteral("PDF:") + out.path();
    const auto r =
        run(section(QStringLiteral("[Rechnung]"),
                    {QStringLiteral("BELEG_1=R|RE|4711|1|%1|Rechnung.fr3|0|N|1").arg(pdf)}));
    const QString text = errorFileText(r);
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "\r\n[Rechnung]\r\nBeleg R RE 4711 konnte nicht als gedruckt markiert werden: ")))
        << text.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("Rechnung_R-RE-4711.pdf"))));
}

// A form that is not a report, a BELEG line with three of nine fields and a junk line that is no
// BELEG line: all errors land in one [Rechnung] block, the two BELEG lines with a form become job
// rows, and only 4712 prints.
TEST_F(PrintJobsTest, BadInputGivesClearErrorsAndNothingTwice) {
    // a form that is not a report, a line without form, a runaway copy count
    QFile junk(forms.filePath(QStringLiteral("Kaputt.fr3")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // An explicit length, since the literal starts with a NUL byte and would otherwise end there.
    junk.write("\x00\x01\x02 kein Report \xff\xfe", 16);
    junk.close();
    const QString pdf = QStringLiteral("PDF:") + out.path();
    auto r = run(
        section(QStringLiteral("[Rechnung]"),
                {QStringLiteral("BELEG_1=R|RE|4711|1|%1|Kaputt.fr3|0|N|1").arg(pdf),
                 QStringLiteral("BELEG_2=R|RE|4711"), QString::fromLatin1("\x01\x02\x7f junk|||"),
                 QStringLiteral("BELEG_3=R|RE|4712|1|%1|Rechnung.fr3|0|N|0").arg(pdf)}));
    const QString text = errorFileText(r);
    EXPECT_TRUE(text.contains(QStringLiteral("BELEG_2: kein Formular angegeben (3 von 9 Feldern)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Formular 'Kaputt.fr3': "))) << text.toStdString();
    EXPECT_EQ(r.blocks, 1);
    EXPECT_EQ(jobs.RowCount(), 2);
    EXPECT_EQ(pdfPages(out.filePath(QStringLiteral("Rechnung_R-RE-4712.pdf"))), 1);
    EXPECT_EQ(kzAusdruck(4711), QStringLiteral("0"));

    // The row count afterwards equals kMaxCopies, so Fill replaces the earlier rows; the copy
    // count is capped and the cap reported through the callback.
    jobs.Fill({QStringLiteral("BELEG_1=R|RE|4711|999999999|x|Rechnung.fr3|0|N|1")},
              [&](const QString& m) { AddError(errors, QStringLiteral("[X]"), m); });
    EXPECT_EQ(jobs.RowCount(), kMaxCopies);
    EXPECT_TRUE(ErrorText(errors).contains(
        QStringLiteral("BELEG_1: 999999999 Kopien verlangt, nur 999 gedruckt.")));
}

TEST_F(PrintJobsTest, CommandFilesInEitherCodePageOrWithJunk) {
    struct Case {
        QByteArray bytes;
        QString heading;
    };
    // Every case ends at a database that does not exist, so the error file always holds the
    // connection error; only the bytes of the heading differ.
    const QByteArray tail = "\r\nDatenpfad=/weg/x.fdb\r\nBELEG_1=R|RE|1|1|L|R.fr3|0|N|1\r\n";
    // The byte FC in Windows-1252 and the pair C3 BC in UTF-8 must both load as ü.
    const std::vector<Case> cases{
        {"[B\xfcro]" + tail, QStringLiteral("[B\u00fcro]")},     // Windows-1252
        {"[B\xc3\xbcro]" + tail, QStringLiteral("[B\u00fcro]")}, // UTF-8
        {QByteArray("\x00\x01\xff\xfe[J\x00unk]", 10) + tail, QString()},
    };
    for (const Case& c : cases) {
        const QString file = out.filePath(QStringLiteral("liste.prn"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        TStringList list;
        list.LoadFromFile(file);
        // Appended after the last line, so the error file name falls into the one section.
        list.Add(QStringLiteral("ErrorFilename=") + out.filePath(QStringLiteral("fehler.txt")));
        const auto r = runner.RunCommandList(list);
        const QString text = errorFileText(r);
        EXPECT_TRUE(
            text.contains(QStringLiteral("\r\nDatenbankverbindung ist fehlgeschlagen!\r\nBitte ")))
            << text.toStdString();
        if (!c.heading.isEmpty()) {
            EXPECT_TRUE(
                QString::fromLatin1(text.toLatin1())
                    .startsWith(QStringLiteral("\r\n") + c.heading + QStringLiteral("\r\n")))
                << text.toStdString();
        }
    }
}

// The error file's folder does not exist: the result names the failed path and the file written
// beside the program, which holds the section's error and the [Fehlerdatei] block.
TEST_F(PrintJobsTest, ErrorFileInAMissingFolderFallsBack) {
    TStringList list;
    list.SetText(QStringLiteral("[A]\nDatenpfad=/nirgends/x.fdb\nErrorFilename=%1/fehlt/f.txt\n")
                     .arg(out.path()));
    const auto r = runner.RunCommandList(list);
    EXPECT_EQ(r.failedErrorFile, out.path() + QStringLiteral("/fehlt/f.txt"));
    EXPECT_EQ(r.errorFile, out.path() + QStringLiteral("/QUANDOR.ER3"));
    const QString text = errorFileText(r);
    EXPECT_TRUE(text.contains(QStringLiteral("[A]\r\nDatenbankverbindung ist fehlgeschlagen!")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Fehlerdatei]")));
}

} // namespace

namespace {

// The program itself on a command file: its exit code tells the host whether the error file
// has entries; SIGTERM ends a long run with "Abgebrochen" under the running section.
class BatchProcessTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::copy(demoForm(), dir.filePath(QStringLiteral("Rechnung.fr3"))));
        ASSERT_TRUE(QFile::copy(demoForm(), dir.filePath(QStringLiteral("Lieferschein.fr3"))));
    }
    QString commandFile(const QString& text) {
        const QString file = dir.filePath(QStringLiteral("jobs.prn"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return file;
    }
    QString header(const QString& dataPath) {
        return QStringLiteral("[Rechnung]\r\nDatenpfad=%1\r\nReportpfad=%2\r\nErrorFilename=%3\r\n")
            .arg(dataPath, dir.path(), errorFile());
    }
    QString errorFile() const { return dir.filePath(QStringLiteral("fehler.txt")); }
    QByteArray errors() const {
        QFile f(errorFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<keine>");
    }
    // Without DISPLAY and WAYLAND_DISPLAY the program runs as without a display; QUANDOR_BINARY is
    // a build-time path to it.
    void start(QProcess& p, const QString& file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUANDOR_BINARY), {file});
        ASSERT_TRUE(p.waitForStarted());
    }

    QTemporaryDir dir;
    testdb::TempDatabase db;
};

// Exit code 0 when the error file is empty, 1 when it has entries.
TEST_F(BatchProcessTest, ExitCodeTellsWhetherTheErrorFileHasEntries) {
    struct Case {
        bool reachable;
        int exitCode;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        const QString text =
            header(c.reachable ? db.path() : dir.filePath(QStringLiteral("weg.fdb"))) +
            QStringLiteral("BELEG_1=R|RE|4711|1|PDF:%1|Rechnung.fr3|0|N|1\r\n").arg(dir.path());
        QProcess p;
        start(p, commandFile(text));
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << p.readAllStandardError().toStdString();
        if (c.reachable) {
            // errors() returns "<keine>" when the file is missing, so this also requires an empty
            // error file to exist.
            EXPECT_EQ(errors(), QByteArray());
            EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Rechnung_R-RE-4711.pdf"))));
        } else {
            EXPECT_TRUE(errors().startsWith("\r\n[Rechnung]\r\n")) << errors().constData();
        }
    }
}

TEST_F(BatchProcessTest, SigtermEndsALongRunWithAbgebrochenUnderItsSection) {
    QString text = header(db.path());
    // The form alternates with every line, so each line is a batch of its own: even i is
    // Lieferschein, so document 5000 plus i with i even prints to Lieferschein_R-RE-(5000 plus
    // i).pdf.
    for (int i = 0; i < 400; ++i) // every line a batch of its own
        text += QStringLiteral("BELEG_%1=R|RE|%2|1|PDF:%3|%4|0|N|0\r\n")
                    .arg(i)
                    .arg(5000 + i)
                    .arg(dir.path(), i % 2 ? QStringLiteral("Rechnung.fr3")
                                           : QStringLiteral("Lieferschein.fr3"));
    QProcess p;
    start(p, commandFile(text));
    // Once the first batches are written, ask it to stop.
    QElapsedTimer waited;
    waited.start();
    // Lieferschein_R-RE-5002.pdf exists once three batches are done; polling stops after 60
    // seconds or when the process ends.
    while (!QFile::exists(dir.filePath(QStringLiteral("Lieferschein_R-RE-5002.pdf"))) &&
           waited.elapsed() < 60000 && p.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(p.state(), QProcess::Running);
    p.terminate(); // SIGTERM
    ASSERT_TRUE(p.waitForFinished(60000));
    // 128 plus 15, the signal number of SIGTERM, gives 143.
    EXPECT_EQ(p.exitCode(), 128 + 15);
    EXPECT_TRUE(errors().startsWith("\r\n[Rechnung]\r\nAbgebrochen\r\n")) << errors().constData();
    // 5398 belongs to the second-to-last line, so its absence shows the run stopped before the
    // end.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Lieferschein_R-RE-5398.pdf"))));
}

} // namespace
