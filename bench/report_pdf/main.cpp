// A list report prepared by the engine and written to PDF, at 10,000 and 100,000 rows, each
// size in a child process that reads its own peak memory. The baseline draws the same texts
// at the same places straight onto a PDF writer: each font made once, drawText at a point.
#include "platform/report/engine/reportengine.h"
#include "platform/report/export/pdfexport.h"
#include "platform/report/model/report.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/resource.h>

using namespace quandor;

namespace {

// Given to the engine as maxMemoryMb in each round.
constexpr double MemoryLimitMb = 8;

// A band or view of the list report.
TfrxComponent* place(TfrxComponent* parent, const char* cls, const QString& name, double left,
                     double top, double width, double height) {
    // Creates the component by class name, sets its name and geometry, and hands ownership to the
    // parent; the pointer returned is the one insertChild gives back.
    auto c = TfrxClassRegistry::instance().create(QString::fromLatin1(cls));
    c->setName(name);
    c->setLeft(left);
    c->setTop(top);
    c->setWidth(width);
    c->setHeight(height);
    return parent->insertChild(std::move(c));
}

void text(TfrxComponent* band, const QString& name, double left, double width, const QString& value,
          bool right = false) {
    // Every memo sits at the top of its band and is 18 high; right alignment is set only when
    // asked for.
    TfrxComponent* m = place(band, "TfrxMemoView", name, left, 0, width, 18);
    m->setProp(QStringLiteral("Text"), value);
    if (right) m->setProp(QStringLiteral("HAlign"), QStringLiteral("haRight"));
}

// Page header, a data band of six columns, a page footer with the page number.
void listReport(TfrxReport& report) {
    // The page gets zero geometry here; the header at 10, the data band at 40 and the footer at 80
    // sit one below another.
    auto* page = place(&report, "TfrxReportPage", QStringLiteral("Page1"), 0, 0, 0, 0);
    auto* header = place(page, "TfrxPageHeader", QStringLiteral("PageHeader1"), 0, 10, 718, 22);
    text(header, QStringLiteral("Titel"), 0, 400, QStringLiteral("Umsatzliste"));
    auto* data = place(page, "TfrxMasterData", QStringLiteral("MasterData1"), 0, 40, 718, 18);
    data->setProp(QStringLiteral("DataSetName"), QStringLiteral("D"));
    const char* fields[] = {"Nr", "Kunde", "Ort", "Menge", "Preis", "Betrag"};
    // Six columns 118 wide fill 708 of the band's 718. Columns 3 to 5 (Menge, Preis, Betrag) are
    // right-aligned, and each text is an expression on dataset D, the name the data band is bound
    // to.
    for (int i = 0; i < 6; ++i)
        text(data, QStringLiteral("F%1").arg(i), i * 118, 118,
             QStringLiteral("[D.\"%1\"]").arg(QString::fromLatin1(fields[i])), i >= 3);
    auto* footer = place(page, "TfrxPageFooter", QStringLiteral("PageFooter1"), 0, 80, 718, 20);
    text(footer, QStringLiteral("Seite"), 0, 300,
         QStringLiteral("Seite [Page#] von [TotalPages#]"));
}

// Values are computed from the row index, so nothing is stored; Betrag equals Menge times Preis.
// For example, row 105 gives Menge 4, Preis 6.25 and Betrag 25.
std::shared_ptr<UserDataset> rowsOf(int count) {
    return std::make_shared<UserDataset>(
        QStringList{"Nr", "Kunde", "Ort", "Menge", "Preis", "Betrag"}, count,
        [](int row, int field) -> Variant {
            switch (field) {
            case 0:
                return row + 1;
            case 1:
                return QStringLiteral("Kunde %1").arg(row % 997);
            case 2:
                return QStringLiteral("Ort %1").arg(row % 31);
            case 3:
                return row % 17 + 1;
            case 4:
                return (row % 100) * 1.25;
            default:
                return (row % 17 + 1) * (row % 100) * 1.25;
            }
        });
}

// The same texts straight onto a PDF writer.
double directPainter(const pages::PreparedReport& prepared, const QString& file) {
    struct Draw {
        QPointF at;
        QString text;
        int font;
    };
    // The draw lists are built before the timer starts, so only writing the PDF is timed.
    std::vector<std::vector<Draw>> pages(size_t(prepared.pageCount()));
    std::map<std::pair<QString, double>, int> fontIds;
    for (int p = 0; p < prepared.pageCount(); ++p)
        for (const pages::Item& item : prepared.page(p)->items)
            if (const auto* t = std::get_if<pages::Text>(&item))
                for (int l = 0; l < t->lines.size(); ++l) {
                    // Fonts are keyed by family and size; emplace keeps an existing id, so ids
                    // number the distinct fonts in order of first use.
                    const auto key = std::pair{t->font.family, t->font.size};
                    const int id = fontIds.emplace(key, int(fontIds.size())).first->second;
                    // Each text line is drawn 2 right of the rectangle's left edge, at a baseline
                    // 14 below its top, plus 16 for each further line.
                    pages[size_t(p)].push_back(
                        {t->rect.topLeft() + QPointF(2, 14 + 16 * l), t->lines[l], id});
                }
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    std::vector<QFont> fonts(fontIds.size());
    for (const auto& [key, id] : fontIds) {
        fonts[size_t(id)] = QFont(key.first);
        // The painter is scaled by resolution / 96 so that positions stay in the 96-per-inch units
        // of the prepared pages; dividing the point size by the same factor keeps the printed
        // size. At 1200 dpi, for example, a 9 point font is set to 0.72 and scaled back up by
        // 12.5.
        fonts[size_t(id)].setPointSizeF(key.second * 96.0 / writer.resolution());
    }
    QPainter painter(&writer);
    painter.scale(writer.resolution() / 96.0, writer.resolution() / 96.0);
    for (size_t p = 0; p < pages.size(); ++p) {
        // The writer starts on its first page, so new pages are added only from the second page
        // on.
        if (p > 0) writer.newPage();
        int current = -1;
        for (const Draw& d : pages[p]) {
            // The font is changed only when it differs from the last one set.
            if (d.font != current) {
                painter.setFont(fonts[size_t(d.font)]);
                current = d.font;
            }
            painter.drawText(d.at, d.text);
        }
    }
    painter.end();
    return timer.nsecsElapsed() / 1e9;
}

// Child: prepare and write the PDF, then the direct loop, `rounds` times in turn, each the
// best of its rounds (single runs on a busy machine vary by half); prints
// "seconds peak_kb pages direct_seconds prepare_seconds".
int runOnce(int rows, int rounds) {
    QTemporaryDir dir;
    TfrxReport report;
    listReport(report);
    double seconds = 1e9, direct = 1e9, prepared = 1e9;
    int pageCount = 0;
    long peakKb = 0;
    // Each round makes a fresh engine and dataset, and every time kept is the best over the
    // rounds.
    for (int round = 0; round < rounds; ++round) {
        ReportEngineOptions options;
        options.maxMemoryMb = MemoryLimitMb;
        options.datasets.add(QStringLiteral("D"), rowsOf(rows));
        QElapsedTimer timer;
        timer.start();
        ReportEngine engine;
        engine.start(report, options);
        engine.prepareAll();
        // Read from the same timer before the export, so seconds covers prepare plus PDF, while
        // prepared covers the first part alone.
        prepared = std::min(prepared, timer.nsecsElapsed() / 1e9);
        exporting::exportPdf(engine.preparedReport(), dir.filePath(QStringLiteral("liste.pdf")));
        seconds = std::min(seconds, timer.nsecsElapsed() / 1e9);
        // Peak memory is read once, after the first round; ru_maxrss is in kilobytes on Linux.
        if (round == 0) {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            peakKb = usage.ru_maxrss;
        }
        direct = std::min(direct, directPainter(engine.preparedReport(),
                                                dir.filePath(QStringLiteral("direkt.pdf"))));
        pageCount = engine.pageCount();
    }
    // The field order is the one child parses: seconds, peak kilobytes, pages, direct, prepare.
    std::printf("%f %ld %d %f %f\n", seconds, peakKb, pageCount, direct, prepared);
    return 0;
}

struct Run {
    double seconds = 0, peakMb = 0, direct = 0, prepare = 0;
    int pages = 0;
};

Run child(const QString& exe, int rows, int rounds) {
    QProcess p;
    // The arguments form the --rows call that main checks for; the wait has no time limit.
    p.start(exe, {QStringLiteral("--rows"), QString::number(rows), QString::number(rounds)});
    p.waitForFinished(-1);
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).split(u' ');
    // Fewer than five fields gives a Run of zeros and prints the child's error output.
    if (parts.size() < 5) {
        std::fprintf(stderr, "child failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    // Peak kilobytes become megabytes, and the last field is trimmed of the newline that printf
    // added. The braces follow Run's member order, so pages comes last.
    return {parts[0].toDouble(), parts[1].toDouble() / 1024, parts[3].toDouble(),
            parts[4].trimmed().toDouble(), parts[2].toInt()};
}

} // namespace

int main(int argc, char** argv) {
    // QGuiApplication serves both the parent and the children, which run this same main.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--rows"))
        return runOnce(args[2].toInt(), args[3].toInt());
    // Each size runs in its own process so that its peak memory is its own: 10,000 rows in 5
    // rounds, and 100,000 rows in 2.
    const Run small = child(app.applicationFilePath(), 10000, 5);
    const Run large = child(app.applicationFilePath(), 100000, 2);
    std::printf(
        "pages_10k: %d, pages_100k: %d, direct_10k_seconds: %.2f, prepare_10k_seconds: %.2f\n",
        small.pages, large.pages, small.direct, small.prepare);
    std::printf("pdf_10k_seconds: %.2f (best of 5; no target; another engine: 35.6)\n",
                small.seconds);
    std::printf("pdf_vs_direct_painter_ratio: %.2f (target <= 2)\n", small.seconds / small.direct);
    std::printf("pdf_100k_peak_rss_mb: %.1f (target < 200)\n", large.peakMb);
    // The large run has ten times the rows, so a time ratio near 10 means a steady cost per row.
    std::printf("pdf_time_ratio_100k_10k: %.2f (target <= 11)\n", large.seconds / small.seconds);
    return 0;
}
