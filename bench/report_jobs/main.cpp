// A host command list of 1,000 documents with 2 copies each, written as PDF: documents per
// second, peak memory, and the run against preparing and writing the same pages in one
// report (what loading forms, batching, connecting and marking add).
#include "app/errorfile.h"
#include "app/printjobs.h"
#include "app/reportrun.h"
#include "common/median.h"
#include "demodb.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/rtl/shutdown.h"
#include "reportdata/registration.h"
#include "reportdata/sdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quandor;

namespace {

double peakRssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    int rc = 0;
    try {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("KELO.FDB"));
        demo::CreateDemoDatabase(db, 100);
        {
            TpFIBDatabase conn;
            conn.setDatabaseName(db);
            conn.Open();
            TpFIBTransaction tr(&conn);
            tr.StartTransaction();
            TFIBQuery insert(&conn, &tr);
            insert.setSQL(QStringLiteral("insert into BELEG (BELEGTYP, BELEGART, BELEGNR, "
                                         "KZAUSDRUCK) values (\"R\", \"RE\", :NR, \"0\")"));
            for (int i = 0; i < documents; ++i) {
                insert.ParamByName(QStringLiteral("NR")).setAsInteger(100000 + i);
                insert.ExecQuery();
            }
            tr.Commit();
        }
        QFile::copy(QStringLiteral(QUANDOR_DEMO_FORM),
                    dir.filePath(QStringLiteral("Rechnung.fr3")));
        QString text = QStringLiteral("[Rechnung]\nDatenpfad=%1\nErrorFilename=%2\n")
                           .arg(db, dir.filePath(QStringLiteral("fehler.txt")));
        for (int i = 0; i < documents; ++i)
            text += QStringLiteral("BELEG_%1=R|RE|%2|2|PDF:%3|Rechnung.fr3|0|N|1\n")
                        .arg(i + 1)
                        .arg(100000 + i)
                        .arg(dir.path());
        TStringList list;
        list.SetText(text);

        TkbmMemTable errors;
        DefineErrorTable(errors);
        TReportRun report(errors);
        TBelegJobs jobs;
        TpFIBDatabase database;
        // the form's positions query reads through the default connection, as in the program
        RegisterReportDataComponents();
        TfrxSComponents package;
        package.SetDefaultDatabase(&database);
        TCommandRunner runner(errors, report, jobs);
        runner.ExePath = dir.path() + u'/';
        runner.ReportFolder = dir.path() + u'/';
        runner.Database = &database;
        runner.OpenDatabase = [&database](const QString& path) {
            database.setDatabaseName(path);
            if (!database.Connected()) database.Open();
            return true;
        };
        // Warm-up (fonts, first PDF, first statement): a short list, not measured.
        {
            TStringList warm;
            warm.SetText(list.lines().mid(0, 13).join(u'\n'));
            runner.RunCommandList(warm);
        }
        // The machine's speed drifts for seconds at a time: the three timings are taken in
        // turn, several rounds; each time is the best of its rounds, and the overhead figure is
        // the median of the rounds' own ratios (sides measured next to each other).
        TStringList unmarked;
        unmarked.SetText(
            QString(text).replace(QStringLiteral("|0|N|1\n"), QStringLiteral("|0|N|0\n")));
        const auto resetMarks = [&database] {
            TpFIBTransaction tr(&database);
            tr.StartTransaction();
            TFIBQuery reset(&database, &tr);
            reset.setSQL(QStringLiteral("update BELEG set KZAUSDRUCK = \"0\""));
            reset.ExecQuery();
            tr.Commit();
        };
        constexpr int kRounds = 5;
        double runSeconds = 1e9, unmarkedSeconds = 1e9, oneSeconds = 1e9;
        std::vector<double> overheads;
        int pages = 0;
        QElapsedTimer t;
        for (int round = 0; round < kRounds && rc == 0; ++round) {
            resetMarks(); // every round marks all documents
            t.start();
            const TCommandRunner::TResult result = runner.RunCommandList(list);
            const double runRound = t.nsecsElapsed() / 1e9;
            runSeconds = std::min(runSeconds, runRound);
            if (result.blocks != 0) {
                std::fprintf(stderr, "errors: %s\n", qPrintable(ErrorText(errors)));
                rc = 1;
            }

            // The same run without printed marks: what marking costs.
            t.restart();
            runner.RunCommandList(unmarked);
            unmarkedSeconds = std::min(unmarkedSeconds, t.nsecsElapsed() / 1e9);

            // The same pages in one report: the job table as it stands, one prepare, one PDF.
            t.restart();
            report.LoadFormular(dir.filePath(QStringLiteral("Rechnung.fr3")));
            ReportDataSetList datasets;
            datasets.addDBDataset(QStringLiteral("FR_BELEGdruck_intern"),
                                  jobs.TA_Belegdruck_intern);
            report.Prepare(std::move(datasets));
            pages = report.PreparedReport().pageCount();
            report.ExportPdf(dir.filePath(QStringLiteral("eins.pdf")));
            report.ClearPrepared();
            const double oneRound = t.nsecsElapsed() / 1e9;
            oneSeconds = std::min(oneSeconds, oneRound);
            std::printf("round %d: jobs %.2f s, one report %.2f s, overhead %.2f\n", round + 1,
                        runRound, oneRound, runRound / oneRound);
            overheads.push_back(runRound / oneRound);
        }
        database.Close();

        std::printf("documents: %d, copies: %d, pages: %d\n", documents, 2 * documents, pages);
        std::printf("jobs_run_s: %.2f\n", runSeconds);
        std::printf("jobs_run_without_marks_s: %.2f\n", unmarkedSeconds);
        std::printf("jobs_one_report_s: %.2f\n", oneSeconds);
        std::printf("jobs_documents_per_s: %.1f\n", documents / runSeconds);
        std::printf("jobs_peak_rss_mb: %.0f (target < 300)\n", peakRssMb());
        std::printf("jobs_overhead_ratio: %.2f (target <= 1.5)\n", bench::median(overheads));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        rc = 1;
    }
    runShutdownHooks();
    return rc;
}
