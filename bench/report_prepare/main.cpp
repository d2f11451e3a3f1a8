// Preparing a list report over generated rows: a page header, a data band of 8 columns (one
// computed with a report function, one with a display format), a group with its total, a
// page footer "Seite [Page#] von [TotalPages#]" and a summary with totals. Each size runs in
// its own child process, which reads its own peak memory; the pages beyond the memory limit
// go to the spill file, so memory should stay nearly flat while time grows with the rows.
#include "platform/report/engine/reportengine.h"
#include "platform/report/model/report.h"
#include "platform/report/pages/preparedreport.h"
#include "reportlib/registration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace quandor;

namespace {

// Budget in MB, used twice: as the engine's maxMemoryMb while preparing, and times 1024*1024
// (8388608 bytes at 8) as the byte budget of the PreparedReport that reads the saved file back.
constexpr double MemoryLimitMb = 8;

// Creates the component by class name through the registry, sets its name, top and height, and
// passes ownership to parent through insertChild; the returned pointer is the one the parent now
// holds.
TfrxComponent* add(TfrxComponent* parent, const char* cls, const QString& name, double top,
                   double height) {
    auto c = TfrxClassRegistry::instance().create(QString::fromLatin1(cls));
    c->setName(name);
    c->setTop(top);
    c->setHeight(height);
    return parent->insertChild(std::move(c));
}

// Every memo is 18 high at top 0 of its band; the DisplayFormat properties are set only when a
// format is given, so memos without one leave them untouched.
void memo(TfrxComponent* band, const QString& name, double left, double width, const QString& text,
          const QString& format = QString()) {
    TfrxComponent* m = add(band, "TfrxMemoView", name, 0, 18);
    m->setLeft(left);
    m->setWidth(width);
    m->setProp(QStringLiteral("Text"), text);
    if (!format.isEmpty()) {
        m->setProp(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
        m->setProp(QStringLiteral("DisplayFormat.FormatStr"), format);
    }
}

void buildReport(TfrxReport& report) {
    // The page itself gets top and height 0; the bands follow with tops 10, 40, 70, 100, 130 and
    // 160 in the order they are added.
    auto* page = add(&report, "TfrxReportPage", QStringLiteral("Page1"), 0, 0);
    auto* header = add(page, "TfrxPageHeader", QStringLiteral("PageHeader1"), 10, 20);
    memo(header, QStringLiteral("Titel"), 0, 400, QStringLiteral("Umsatzliste"));
    auto* group = add(page, "TfrxGroupHeader", QStringLiteral("GroupHeader1"), 40, 20);
    // The group breaks when D."Gruppe" changes; generated() yields Gruppe = row / 500, so 10000
    // rows make 20 groups and 100000 rows make 200.
    group->setProp(QStringLiteral("Condition"), QStringLiteral("<D.\"Gruppe\">"));
    memo(group, QStringLiteral("Gruppe"), 0, 300, QStringLiteral("Gruppe [D.\"Gruppe\"]"));
    auto* data = add(page, "TfrxMasterData", QStringLiteral("MasterData1"), 70, 18);
    data->setProp(QStringLiteral("DataSetName"), QStringLiteral("D"));
    const char* fields[] = {"Nr", "Kunde", "Ort", "Datum", "Menge", "Preis"};
    // Six plain field memos, 80 wide at left 0 to 400, ending at 480 where Betrag starts;
    // fields[i] must follow the dataset's field names.
    for (int i = 0; i < 6; ++i)
        memo(data, QStringLiteral("F%1").arg(i), i * 80, 80,
             QStringLiteral("[D.\"%1\"]").arg(QString::fromLatin1(fields[i])));
    memo(data, QStringLiteral("Betrag"), 480, 100,
         QStringLiteral("[<D.\"Menge\"> * <D.\"Preis\">]"), QStringLiteral("%2.2n"));
    // Runden is a report function, so RegisterReportFunctions must have run before this report is
    // prepared.
    memo(data, QStringLiteral("Gerundet"), 580, 100,
         QStringLiteral("[Runden(<D.\"Preis\"> * 1.19, 2)]"));
    auto* footer = add(page, "TfrxGroupFooter", QStringLiteral("GroupFooter1"), 100, 20);
    // The same product as Betrag, summed over MasterData1 in the group footer, so it totals the
    // rows of one group.
    memo(footer, QStringLiteral("Summe"), 380, 200,
         QStringLiteral("[SUM(<D.\"Menge\"> * <D.\"Preis\">, MasterData1)]"),
         QStringLiteral("%2.2n"));
    auto* summary = add(page, "TfrxReportSummary", QStringLiteral("Summary1"), 130, 20);
    // The same sum in the summary, together with COUNT over the data band.
    memo(summary, QStringLiteral("Gesamt"), 280, 300,
         QStringLiteral(
             "Gesamt [SUM(<D.\"Menge\"> * <D.\"Preis\">, MasterData1)] in [COUNT(MasterData1)]"));
    auto* pageFooter = add(page, "TfrxPageFooter", QStringLiteral("PageFooter1"), 160, 20);
    memo(pageFooter, QStringLiteral("Seite"), 0, 300,
         QStringLiteral("Seite [Page#] von [TotalPages#]"));
}

// Each value is computed from the row index; for row 1234: Nr 1235, Kunde "Kunde 237", Ort "Ort
// 25", Datum 45139, Menge 11, Preis 42.5, Gruppe 2.
std::shared_ptr<UserDataset> generated(int rows) {
    return std::make_shared<UserDataset>(
        QStringList{"Nr", "Kunde", "Ort", "Datum", "Menge", "Preis", "Gruppe"}, rows,
        [](int row, int field) -> Variant {
            switch (field) {
            case 0:
                return row + 1;
            case 1:
                return QStringLiteral("Kunde %1").arg(row % 997);
            case 2:
                return QStringLiteral("Ort %1").arg(row % 31);
            case 3:
                return Variant::fromDateTime(45000 + row % 365);
            case 4:
                return row % 17 + 1;
            case 5:
                return (row % 100) * 1.25;
            default:
                return row / 500;
            }
        });
}

// Child: prepare once, then read the pages back from a prepared-report file as a preview
// opening it does; print "seconds peak_kb pages read_seconds" (the peak before reading).
int runOnce(int rows) {
    // Registered first, because the Betrag, Gerundet and total memos call report functions.
    RegisterReportFunctions();
    TfrxReport report;
    buildReport(report);
    ReportEngineOptions options;
    options.maxMemoryMb = MemoryLimitMb;
    options.datasets.add(QStringLiteral("D"), generated(rows));
    QElapsedTimer timer;
    // The timer covers only engine start and prepareAll, not building the report or the dataset.
    timer.start();
    ReportEngine engine;
    engine.start(report, options);
    engine.prepareAll();
    const double seconds = timer.nsecsElapsed() / 1e9;
    rusage usage{};
    // Read before saving and reading back, so the peak covers preparing only; ru_maxrss is in
    // kilobytes, and a fresh child per size starts each peak from zero.
    getrusage(RUSAGE_SELF, &usage);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liste.qpr"));
    engine.preparedReport().saveToFile(file);
    timer.restart();
    // The reader gets the same page memory budget, in bytes.
    pages::PreparedReport read(static_cast<qint64>(MemoryLimitMb * 1024 * 1024));
    read.loadFromFile(file);
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    // On a page count mismatch nothing is printed, so the parent finds fewer than four fields and
    // reports the failure.
    if (read.pageCount() != engine.pageCount()) return 1;
    std::printf("%f %ld %d %f\n", seconds, usage.ru_maxrss, engine.pageCount(), readSeconds);
    return 0;
}

// All zero by default; child() returns it unchanged when the child fails.
struct Run {
    double seconds = 0;
    double peakMb = 0;
    int pages = 0;
    double readSeconds = 0;
};

Run child(const QString& exe, int rows) {
    QProcess p;
    // Runs this same executable in child mode and waits without a timeout.
    p.start(exe, {QStringLiteral("--rows"), QString::number(rows)});
    p.waitForFinished(-1);
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).split(u' ');
    if (parts.size() < 4) {
        std::fprintf(stderr, "child failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    // The peak comes in KB and is divided by 1024 (10240 KB gives 10.0 MB); trimmed() drops the
    // newline after the last field.
    return {parts[0].toDouble(), parts[1].toDouble() / 1024, parts[2].toInt(),
            parts[3].trimmed().toDouble()};
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // fonts for line breaking
    const QStringList args = app.arguments();
    // Child mode needs exactly "--rows N"; any other arguments run the parent, which starts both
    // sizes.
    if (args.size() == 3 && args[1] == QLatin1String("--rows")) return runOnce(args[2].toInt());
    const Run small = child(app.applicationFilePath(), 10000);
    const Run large = child(app.applicationFilePath(), 100000);
    std::printf("pages_10k: %d, pages_100k: %d, memory limit for pages: %.0f MB\n", small.pages,
                large.pages, MemoryLimitMb);
    std::printf("prepare_peak_mb_10k: %.1f, prepare_peak_mb_100k: %.1f\n", small.peakMb,
                large.peakMb);
    // Throughput is taken from the 100k run only.
    std::printf("prepare_rows_per_s: %.0f (target none)\n", 100000 / large.seconds);
    std::printf("prepare_time_ratio_100k_10k: %.2f (target <= 11)\n",
                large.seconds / small.seconds);
    std::printf("prepare_peak_mb_ratio_100k_10k: %.2f (target <= 1.5)\n",
                large.peakMb / small.peakMb);
    std::printf("pages_read_s_100k: %.3f, prepare_s_100k: %.3f\n", large.readSeconds,
                large.seconds);
    // the same pages read back from their file, against preparing them
    std::printf("pages_read_speed_ratio_to_prepare: %.1f (target >= 20)\n",
                large.seconds / large.readSeconds);
    return 0;
}
