// Prepared-report file: reading a 2,000-page file back, against building the same pages
// in code, and random access to a page of a report spilled to disk.
#include "platform/report/pages/preparedreport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace quandor::pages;

namespace {

// Used both as each page's total and as the number of pages built.
constexpr int kPages = 2000;

// A list page as a run makes it: a header, 45 rows of five columns, a footer line.
Page listPage(int number) {
    Page p;
    p.number = number;
    p.total = kPages;
    p.designPage = QStringLiteral("Seite1");
    auto text = [&](double x, double y, double w, const QString& s, const char* object) {
        Text t;
        t.rect = QRectF(x, y, w, 18.9);
        t.lines = {s};
        t.font.size = 9;
        t.frame.sides = Frame::Bottom;
        t.source = {QString::fromLatin1(object), QStringLiteral("MasterData1")};
        p.items.push_back(std::move(t));
    };
    text(37.8, 20, 600, QStringLiteral("Kundenliste – Seite %1").arg(number), "Titel");
    for (int row = 0; row < 45; ++row) {
        const double y = 60 + row * 20;
        const int n = number * 100 + row;
        text(37.8, y, 80, QString::number(n), "Nummer");
        text(120, y, 220, QStringLiteral("Müller & Söhne GmbH %1").arg(n), "Name");
        text(340, y, 180, QStringLiteral("Hauptstraße %1").arg(row), "Strasse");
        text(520, y, 120, QStringLiteral("Köln"), "Ort");
        text(640, y, 100, QStringLiteral("%1,%2 €").arg(n % 9000).arg(n % 100), "Betrag");
    }
    Line l;
    l.line = QLineF(37.8, 1000, 740, 1000);
    p.items.push_back(l);
    return p;
}

// Returns the fastest round in milliseconds, timing each round on its own timer.
template <typename F> double bestMs(int rounds, F&& f) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("liste.qpr"));

    PreparedReport built;
    const double buildMs = bestMs(3, [&] {
        // Reset each round, so every round builds the 2,000 pages from empty and built ends up
        // holding one copy.
        built = PreparedReport();
        for (int i = 1; i <= kPages; ++i)
            built.addPage(listPage(i));
    });
    const double writeMs = bestMs(3, [&] { built.saveToFile(path); });
    PreparedReport read;
    const double readMs = bestMs(5, [&] { read.loadFromFile(path); });
    // Compares what the last read round loaded with the pages built in code.
    if (!(read == built)) {
        std::fprintf(stderr, "read report differs from the written one\n");
        return 1;
    }

    // a preview of a spilled report jumping to page 1500
    PreparedReport spilled(8 * 1024 * 1024);
    spilled.loadFromFile(path);
    const double jumpMs = bestMs(5,
                                 [&] {
                                     // Four pages far apart, starting with index 1499; the abort
                                     // checks each page and also keeps the access from being
                                     // dropped. The best time is divided by 4 to give the time for
                                     // one page.
                                     for (int i : {1499, 12, 1999, 700})
                                         if (spilled.page(i)->items.empty()) std::abort();
                                 }) /
                          4;

    // This is 0.5 for 2,000 pages, so a 2,000-page time halves to its per-1,000 figure.
    const double per1000 = 1000.0 / kPages;
    std::printf("file: %d pages, %.1f MB\n", kPages, QFileInfo(path).size() / 1e6);
    std::printf("pages_read_ms_per_1000_pages: %.1f (target: at least 20x faster than preparing "
                "the pages again)\n",
                readMs * per1000);
    std::printf("pages_built_in_code_ms_per_1000_pages: %.1f (comparison only: the same pages "
                "built in code, without data access or layout)\n",
                buildMs * per1000);
    std::printf("pages_write_ms_per_1000_pages: %.1f\n", writeMs * per1000);
    std::printf("spilled_page_random_read_ms: %.2f (%d of %d pages in memory)\n", jumpMs,
                spilled.pagesInMemory(), spilled.pageCount());
    return 0;
}
