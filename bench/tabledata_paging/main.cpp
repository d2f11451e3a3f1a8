// The table view over the demo customers: opening and jumping to the end must not grow with
// the table, scrolling must keep up with a plain cursor loop, and memory must stay bounded.
// Usage: bench_tabledata_paging [large customers] [small customers] [rows to scroll]
#include "demodb.h"
#include "platform/data/dataset.h"
#include "platform/rtl/shutdown.h"
#include "tabledata/stable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace quandor;

namespace {

// A grid of 20 rows on the table.
class GridLink : public TDataLink {
  public:
    GridLink(TDataSource& source, int rows) {
        SetDataSource(&source);
        SetBufferCount(rows);
    }
};

struct Sizes {
    double openMs = 1e300;
    double lastMs = 1e300;
};

// Best of a few rounds: open to the first record, then jump to the last.
Sizes measureJumps(TpFIBDatabase& db, int expectedLast) {
    Sizes s;
    for (int round = 0; round < 5; ++round) {
        TsTable table;
        table.SetDatabase(&db);
        table.SetTablename(QStringLiteral("KUNDEN"));
        TDataSource source(&table);
        GridLink grid(source, 20);
        QElapsedTimer t;
        t.start();
        table.Open();
        s.openMs = std::min(s.openMs, t.nsecsElapsed() / 1e6);
        if (table.FieldByName(QStringLiteral("NR")).AsInteger() != 1)
            throw Exception(QStringLiteral("first record is not NR 1"));
        t.restart();
        table.Last();
        s.lastMs = std::min(s.lastMs, t.nsecsElapsed() / 1e6);
        if (table.FieldByName(QStringLiteral("NR")).AsInteger() != expectedLast)
            throw Exception(QStringLiteral("last record is not the last customer"));
        table.Close();
    }
    return s;
}

double rawRowsPerSecond(TpFIBDatabase& db, int rows) {
    TpFIBTransaction tr(&db);
    tr.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                  << QStringLiteral("nowait") << QStringLiteral("read");
    tr.StartTransaction();
    TFIBQuery q(&db, &tr);
    q.setSQL(QStringLiteral("Select * from KUNDEN order by NR"));
    q.Prepare();
    QElapsedTimer t;
    t.start();
    qint64 sum = 0;
    int n = 0;
    for (q.ExecQuery(); !q.Eof() && n < rows; q.Next()) {
        sum += q.Fields(0).AsInteger();
        ++n;
    }
    const double secs = t.nsecsElapsed() / 1e9;
    q.Close();
    tr.Commit();
    if (sum != qint64(n) * (n + 1) / 2) throw Exception(QStringLiteral("raw loop read wrong rows"));
    return n / secs;
}

// Scrolls forward row by row; returns rows per second and the most records held.
double tableRowsPerSecond(TpFIBDatabase& db, int rows, int& maxHeld, int& bufferchunks) {
    TsTable table;
    table.SetDatabase(&db);
    table.SetTablename(QStringLiteral("KUNDEN"));
    TDataSource source(&table);
    GridLink grid(source, 20);
    table.Open();
    maxHeld = table.MemoryRecordCount();
    QElapsedTimer t;
    t.start();
    qint64 sum = 1;
    int n = 1;
    while (n < rows && table.MoveBy(1) == 1) {
        sum += table.FieldByName(QStringLiteral("NR")).AsInteger();
        maxHeld = std::max(maxHeld, table.MemoryRecordCount());
        ++n;
    }
    const double secs = t.nsecsElapsed() / 1e9;
    bufferchunks = table.Bufferchunks();
    table.Close();
    if (n != rows || sum != qint64(n) * (n + 1) / 2)
        throw Exception(QStringLiteral("table scroll read wrong rows"));
    return n / secs;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int large = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int small = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;
    const int scroll = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 200000;
    int rc = 0;
    try {
        QTemporaryDir dir;
        const QString bigPath = dir.filePath(QStringLiteral("BIG.FDB"));
        const QString smallPath = dir.filePath(QStringLiteral("SMALL.FDB"));
        demo::CreateDemoDatabase(bigPath, large);
        demo::CreateDemoDatabase(smallPath, small);

        TpFIBDatabase bigDb, smallDb;
        bigDb.setDatabaseName(bigPath);
        bigDb.Open();
        smallDb.setDatabaseName(smallPath);
        smallDb.Open();

        // warm both files once so neither round starts with a cold cache
        measureJumps(smallDb, small);
        measureJumps(bigDb, large);
        const Sizes s = measureJumps(smallDb, small);
        const Sizes b = measureJumps(bigDb, large);

        const int rows = std::min(scroll, large);
        const double raw = rawRowsPerSecond(bigDb, rows);
        int maxHeld = 0, bufferchunks = 0;
        const double viaTable = tableRowsPerSecond(bigDb, rows, maxHeld, bufferchunks);
        bigDb.Close();
        smallDb.Close();

        std::printf("customers: %d against %d\n", large, small);
        std::printf("open_ms: %.2f against %.2f\n", b.openMs, s.openMs);
        std::printf("last_ms: %.2f against %.2f\n", b.lastMs, s.lastMs);
        std::printf("raw_rows_per_second: %.0f\n", raw);
        std::printf("table_rows_per_second: %.0f\n", viaTable);
        std::printf("bufferchunks: %d\n", bufferchunks);
        std::printf("open_ratio: %.2f (target <= 2)\n", b.openMs / s.openMs);
        std::printf("last_ratio: %.2f (target <= 2)\n", b.lastMs / s.lastMs);
        std::printf("scroll_ratio: %.2f (target >= 0.5)\n", viaTable / raw);
        std::printf("max_records_held: %d (target <= %d)\n", maxHeld, bufferchunks + 5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tabledata_paging: %s\n", e.what());
        rc = 1;
    }
    runShutdownHooks();
    return rc;
}
