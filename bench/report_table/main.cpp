// A report over the whole KUNDEN table through the report table component, against the plain
// cursor loop over the same rows; and how many rows print mode fetches before page 1 is ready.
// Usage: bench_report_table [customers]
#include "common/median.h"
#include "demodb.h"
#include "platform/firebird/query.h"
#include "platform/report/engine/reportengine.h"
#include "platform/report/io/reportfile.h"
#include "platform/rtl/shutdown.h"
#include "reportdata/registration.h"
#include "reportdata/sdatabase.h"
#include "reportdata/sdataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quandor;

namespace {

// Every column of every row as a value, as the table dataset reads them.
double rawRowsPerSecond(TpFIBDatabase& db, int expected) {
    TpFIBTransaction tr(&db);
    tr.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                  << QStringLiteral("nowait") << QStringLiteral("read");
    tr.StartTransaction();
    TFIBQuery q(&db, &tr);
    q.setSQL(QStringLiteral("Select * from KUNDEN order by NR"));
    q.Prepare();
    QElapsedTimer t;
    t.start();
    int n = 0;
    qint64 values = 0;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i)
            values += q.Fields(i).AsVariant().isNullOrUnassigned() ? 0 : 1;
        ++n;
    }
    const double secs = t.nsecsElapsed() / 1e9;
    q.Close();
    tr.Commit();
    if (n != expected || values == 0) throw Exception(QStringLiteral("raw loop read wrong rows"));
    return n / secs;
}

// The report table's dataset alone, in print mode: what the report adds beyond it is layout.
double tableRowsPerSecond(TpFIBDatabase& db, int expected) {
    TsTable table;
    table.SetDatabase(&db);
    table.SetTablename(QStringLiteral("KUNDEN"));
    table.SetUniDirectional(true);
    QElapsedTimer t;
    t.start();
    table.Open();
    int n = 0;
    qint64 chars = 0;
    for (; !table.Eof(); table.Next()) {
        chars += table.FieldByName(QStringLiteral("NAME")).AsString().size();
        ++n;
    }
    const double secs = t.nsecsElapsed() / 1e9;
    table.Close();
    if (n != expected || chars == 0) throw Exception(QStringLiteral("table loop read wrong rows"));
    return n / secs;
}

void loadCustomerList(TfrxReport& report) {
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
        "<TfrxReport Version=\"4.15\" ScriptLanguage=\"PascalScript\" "
        "ScriptText.Text=\"begin&#13;&#10;end.\">\n"
        "<TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\">\n"
        "<TfrxSTable Name=\"Kunden\" UserName=\"Kunden\" TableName=\"KUNDEN\"/>\n"
        "</TfrxDataPage>\n"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\n"
        "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"18\" "
        "DataSet=\"Kunden\" DataSetName=\"Kunden\">\n"
        "<TfrxMemoView Name=\"MNr\" Left=\"0\" Top=\"0\" Width=\"80\" Height=\"18\" "
        "Text=\"[Kunden.&#34;NR&#34;]\"/>\n"
        "<TfrxMemoView Name=\"MName\" Left=\"80\" Top=\"0\" Width=\"300\" Height=\"18\" "
        "Text=\"[Kunden.&#34;NAME&#34;]\"/>\n"
        "</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n";
    TfrxXMLDocument document;
    document.LoadFromBytes(text, QStringLiteral("kunden.fr3"));
    TfrxReportFile::read(report, document, QStringLiteral("kunden.fr3"));
}

struct ReportRound {
    double rowsPerSecond = 0, firstPageMs = 0;
    int fetchedForPage1 = 0, pages = 0;
};

// One whole run of the report, from opening the table to the last page.
ReportRound reportRound(TfrxReport& report, TsTable& table, int expected) {
    int fetched = 0;
    table.OnCalcRecord = [&fetched](TDataSet&) { ++fetched; };
    ReportRound round;
    QElapsedTimer t;
    t.start();
    ReportEngine engine;
    engine.start(report, ReportEngineOptions());
    engine.prepareNextPage();
    round.firstPageMs = t.nsecsElapsed() / 1e6;
    round.fetchedForPage1 = fetched;
    engine.prepareAll();
    const double secs = t.nsecsElapsed() / 1e9;
    if (fetched != expected) throw Exception(QStringLiteral("the report read wrong rows"));
    round.rowsPerSecond = expected / secs;
    round.pages = engine.pageCount();
    table.Close();
    table.OnCalcRecord = nullptr;
    return round;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int customers = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    int rc = 0;
    try {
        RegisterReportDataComponents();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KELO.FDB"));
        demo::CreateDemoDatabase(path, customers);
        TpFIBDatabase db;
        db.setDatabaseName(path);
        db.Open();
        TfrxSComponents package;
        package.SetDefaultDatabase(&db);

        rawRowsPerSecond(db, customers); // warm the file
        const double viaTable = tableRowsPerSecond(db, customers);

        TfrxReport report;
        loadCustomerList(report);
        auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(QStringLiteral("Kunden")));
        // The machine's speed drifts for seconds at a time: the raw loop and the report take
        // turns, each round compares the two sides measured next to each other, and the median
        // of the rounds counts (a drift that spoils one or two rounds does not move it). Page 1
        // is measured in the first round.
        constexpr int kRounds = 5;
        std::vector<double> ratios;
        double raw = 0, viaReport = 0;
        ReportRound first;
        for (int i = 0; i < kRounds; ++i) {
            const double rawRound = rawRowsPerSecond(db, customers);
            const ReportRound round = reportRound(report, table->Table(), customers);
            if (i == 0) first = round;
            std::printf("round %d: raw %.0f, report %.0f rows/s, ratio %.2f\n", i + 1, rawRound,
                        round.rowsPerSecond, round.rowsPerSecond / rawRound);
            ratios.push_back(round.rowsPerSecond / rawRound);
            raw = std::max(raw, rawRound);
            viaReport = std::max(viaReport, round.rowsPerSecond);
        }
        const double ratio = bench::median(ratios);
        const int pages = first.pages;
        const double firstPageMs = first.firstPageMs;
        const int fetchedForPage1 = first.fetchedForPage1;
        db.Close();

        std::printf("customers: %d, pages: %d\n", customers, pages);
        std::printf("raw_rows_per_second: %.0f (best round)\n", raw);
        std::printf("table_rows_per_second: %.0f\n", viaTable);
        std::printf("report_rows_per_second: %.0f (best round)\n", viaReport);
        std::printf("report_first_page_ms: %.1f\n", firstPageMs);
        std::printf("report_table_page1_rows_fetched: %d (target <= %d)\n", fetchedForPage1,
                    3 * table->Table().Bufferchunks());
        std::printf("report_table_rows_per_s_ratio_to_raw: %.2f (target >= 0.5)\n", ratio);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_report_table: %s\n", e.what());
        rc = 1;
    }
    runShutdownHooks();
    return rc;
}
