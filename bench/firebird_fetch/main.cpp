// Reading speed of the client: the million-customer demo database read through the plainest
// OO API loop (the physical limit) and through the client's query loop reading every field.
#include "common/fbloops.h"
#include "demodb.h"
#include "platform/firebird/query.h"
#include "platform/rtl/shutdown.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace quandor;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int customers = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    int rc = 0;
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KELO.FDB"));
        QElapsedTimer t;
        t.start();
        demo::CreateDemoDatabase(path, customers);
        const double fillSeconds = t.elapsed() / 1000.0;

        TpFIBDatabase db;
        db.setDatabaseName(path);
        db.Open();
        TpFIBTransaction tr(&db);
        tr.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                      << QStringLiteral("nowait") << QStringLiteral("read");
        tr.StartTransaction();
        TFIBQuery q(&db, &tr);

        // Milliseconds to the first 20 rows of a reverse read.
        const auto first20DescMs = [&] {
            q.setSQL(QStringLiteral("Select * from KUNDEN order by NR desc"));
            q.Prepare();
            t.restart();
            q.ExecQuery();
            for (int i = 1; i < 20 && !q.Eof(); ++i)
                q.Next();
            const double ms = t.nsecsElapsed() / 1e6;
            q.Close();
            return ms;
        };
        // with the descending index: walks it, no sort
        const double withIndexMs = first20DescMs();

        // the same without the descending index: the whole table is sorted first
        q.FreeHandle();
        tr.Commit();
        db.ExecuteImmediate(QStringLiteral("drop index KUNDEN_NR_DESC"));
        tr.StartTransaction();
        const double withoutIndexMs = first20DescMs();

        q.FreeHandle();
        tr.Commit();
        const QString all = QStringLiteral("Select * from KUNDEN order by NR");
        bench::rawLoop(db, all); // warms the cache
        const bench::Loop raw = bench::bestOfTwo([&] { return bench::rawLoop(db, all); });
        const bench::Loop client = bench::bestOfTwo([&] { return bench::clientLoop(db, all); });
        db.Close();
        if (raw.rows != customers || client.rows != customers) {
            std::fprintf(stderr, "read %lld and %lld rows, expected %d\n", raw.rows, client.rows,
                         customers);
            rc = 1;
        }
        std::printf("customers: %d\n", customers);
        std::printf("fill_seconds: %.1f (target < 60)\n", fillSeconds);
        std::printf("first_20_desc_ms: %.2f\n", withIndexMs);
        std::printf("first_20_desc_without_index_ms: %.1f\n", withoutIndexMs);
        std::printf("raw_rows_per_second: %.0f\n", raw.rowsPerSecond);
        std::printf("client_rows_per_second: %.0f\n", client.rowsPerSecond);
        std::printf("client_vs_raw_ratio: %.2f (target >= 0.8)\n",
                    client.rowsPerSecond / raw.rowsPerSecond);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_firebird_fetch: %s\n", e.what());
        rc = 1;
    }
    runShutdownHooks();
    return rc;
}
