// In-memory table: appending through Append/Post with a grid's worth of record buffers, and
// CSV save and load, at two sizes. The cost per record must not grow with the table.
#include "platform/data/csvformat.h"
#include "platform/data/memtable.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace quandor;

namespace {

// A data link with nothing added; run attaches it to the table through a data source with 20
// buffers, as a grid would be attached.
struct Grid : TDataLink {};

struct Figures {
    double appendNsPerRow;
    double csvNsPerRow;
};

// Field definitions must be added before Open, and the field references are taken after it. The
// append time is divided by the row count, and so is the CSV time, which covers saving to a byte
// array and loading that into a second table.
Figures run(int rows) {
    TkbmMemTable t;
    TDataSource ds(&t);
    Grid grid;
    grid.SetDataSource(&ds);
    grid.SetBufferCount(20);
    t.FieldDefs().Add(QStringLiteral("NR"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    t.FieldDefs().Add(QStringLiteral("BETRAG"), ftFloat);
    t.Open();
    TField& nr = t.Fields(0);
    TField& name = t.Fields(1);
    TField& betrag = t.Fields(2);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        t.Append();
        nr.SetAsInteger(i);
        name.SetAsString(QStringLiteral("Kunde %1").arg(i));
        betrag.SetAsFloat(i * 0.25);
        t.Post();
    }
    const double append = static_cast<double>(timer.nsecsElapsed()) / rows;
    TkbmCSVStreamFormat csv;
    timer.restart();
    const QByteArray text = t.SaveToByteArray(csv);
    TkbmMemTable back;
    back.LoadFromByteArray(text, csv);
    const double csvTime = static_cast<double>(timer.nsecsElapsed()) / rows;
    // A short count is reported, but the figures are still returned.
    if (back.RecordCount() != rows)
        std::fprintf(stderr, "lost rows: %d of %d\n", back.RecordCount(), rows);
    return {append, csvTime};
}

} // namespace

int main() {
    // The 2,000-row run is only a warm-up; at a steady cost per record, ten times the rows gives
    // ratios near 1.
    run(2000); // warm up
    const Figures small = run(20000);
    const Figures large = run(200000);
    std::printf("append_ns_per_row_20k: %.0f\n", small.appendNsPerRow);
    std::printf("append_ns_per_row_200k: %.0f\n", large.appendNsPerRow);
    std::printf("csv_ns_per_row_200k: %.0f\n", large.csvNsPerRow);
    std::printf("append_200k_vs_20k_ratio: %.2f (target <= 2)\n",
                large.appendNsPerRow / small.appendNsPerRow);
    std::printf("csv_200k_vs_20k_ratio: %.2f (target <= 2)\n",
                large.csvNsPerRow / small.csvNsPerRow);
    return 0;
}
