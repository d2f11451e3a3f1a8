// The table view over the demo customers: opening and jumping to the end must not grow with
// the table, scrolling must keep up with the client's loop and beat Qt's SQL module, a
// forward-only (print) read must come near the plainest cursor loop, and memory must stay
// bounded. Every loop reads the same rows and every field of them.
// Usage: bench_tabledata_paging [large customers] [small customers]
#include "common/fbloops.h"
#include "demodb.h"
#include "platform/data/dataset.h"
#include "platform/rtl/shutdown.h"
#include "tabledata/stable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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

// Reads every field of the current record.
qint64 readAll(const TDataSet& table) {
    qint64 nulls = 0;
    for (int i = 0; i < table.FieldCount(); ++i)
        nulls += table.Fields(i).AsVariant().isNullOrUnassigned();
    return nulls;
}

// Scrolls forward row by row as a grid of 20 rows does; the most records held comes back.
bench::Loop tableScroll(TpFIBDatabase& db, int& maxHeld, int& bufferchunks) {
    TsTable table;
    table.SetDatabase(&db);
    table.SetTablename(QStringLiteral("KUNDEN"));
    TDataSource source(&table);
    GridLink grid(source, 20);
    table.Open();
    maxHeld = table.MemoryRecordCount();
    QElapsedTimer t;
    t.start();
    bench::Loop loop;
    qint64 nulls = readAll(table);
    loop.rows = 1;
    while (table.MoveBy(1) == 1) {
        nulls += readAll(table);
        maxHeld = std::max(maxHeld, table.MemoryRecordCount());
        ++loop.rows;
    }
    loop.rowsPerSecond = loop.rows / (t.nsecsElapsed() / 1e9);
    bufferchunks = table.Bufferchunks();
    table.Close();
    if (nulls < 0) loop.rows = 0;
    return loop;
}

// A report's read: forward only, no grid, every record once.
bench::Loop printRead(TpFIBDatabase& db) {
    TsTable table;
    table.SetDatabase(&db);
    table.SetTablename(QStringLiteral("KUNDEN"));
    table.SetUniDirectional(true);
    QElapsedTimer t;
    t.start();
    table.Open();
    bench::Loop loop;
    qint64 nulls = 0;
    for (; !table.Eof(); table.Next()) {
        nulls += readAll(table);
        ++loop.rows;
    }
    loop.rowsPerSecond = loop.rows / (t.nsecsElapsed() / 1e9);
    table.Close();
    if (nulls < 0) loop.rows = 0;
    return loop;
}

// The same rows through Qt's SQL module and its Firebird driver.
bench::Loop qtSqlRead(const QString& path) {
    bench::Loop loop;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("q"));
        db.setDatabaseName(path);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
        if (!db.open()) throw Exception(QStringLiteral("Qt SQL: ") + db.lastError().text());
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QElapsedTimer t;
        t.start();
        if (!q.exec(QStringLiteral("Select * from KUNDEN order by NR")))
            throw Exception(QStringLiteral("Qt SQL: ") + q.lastError().text());
        const int columns = q.record().count();
        qint64 nulls = 0;
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                nulls += q.value(i).isNull();
            ++loop.rows;
        }
        loop.rowsPerSecond = loop.rows / (t.nsecsElapsed() / 1e9);
        if (nulls < 0) loop.rows = 0;
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("q"));
    return loop;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int large = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int small = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;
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

        const QString all = QStringLiteral("Select * from KUNDEN order by NR");
        bench::rawLoop(bigDb, all); // warms the cache
        int maxHeld = 0, bufferchunks = 0;
        const bench::Loop raw = bench::bestOfTwo([&] { return bench::rawLoop(bigDb, all); });
        const bench::Loop client = bench::bestOfTwo([&] { return bench::clientLoop(bigDb, all); });
        const bench::Loop scroll =
            bench::bestOfTwo([&] { return tableScroll(bigDb, maxHeld, bufferchunks); });
        const bench::Loop print = bench::bestOfTwo([&] { return printRead(bigDb); });
        bigDb.Close();
        smallDb.Close();
        const bench::Loop qt = qtSqlRead(bigPath);
        for (const bench::Loop* l : {&raw, &client, &scroll, &print, &qt})
            if (l->rows != large)
                throw Exception(QStringLiteral("a loop read %1 rows").arg(l->rows));

        std::printf("customers: %d against %d\n", large, small);
        std::printf("open_ms: %.2f against %.2f\n", b.openMs, s.openMs);
        std::printf("last_ms: %.2f against %.2f\n", b.lastMs, s.lastMs);
        std::printf("raw_rows_per_second: %.0f\n", raw.rowsPerSecond);
        std::printf("client_rows_per_second: %.0f\n", client.rowsPerSecond);
        std::printf("table_rows_per_second: %.0f\n", scroll.rowsPerSecond);
        std::printf("print_rows_per_second: %.0f\n", print.rowsPerSecond);
        std::printf("qt_sql_rows_per_second: %.0f\n", qt.rowsPerSecond);
        std::printf("bufferchunks: %d\n", bufferchunks);
        std::printf("open_ratio: %.2f (target <= 2)\n", b.openMs / s.openMs);
        std::printf("last_ratio: %.2f (target <= 2)\n", b.lastMs / s.lastMs);
        std::printf("client_vs_raw_ratio: %.2f (target >= 0.8)\n",
                    client.rowsPerSecond / raw.rowsPerSecond);
        std::printf("scroll_ratio: %.2f (target >= 0.8)\n",
                    scroll.rowsPerSecond / client.rowsPerSecond);
        std::printf("scroll_vs_qt_sql_ratio: %.2f (target >= 1.5)\n",
                    scroll.rowsPerSecond / qt.rowsPerSecond);
        std::printf("print_mode_vs_raw_ratio: %.2f (target >= 0.7)\n",
                    print.rowsPerSecond / raw.rowsPerSecond);
        std::printf("max_records_held: %d (target <= %d)\n", maxHeld, bufferchunks + 5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tabledata_paging: %s\n", e.what());
        rc = 1;
    }
    runShutdownHooks();
    return rc;
}
