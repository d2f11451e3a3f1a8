// Several program processes editing one table on a Firebird server through the lock
// procedure: each post adds 1 to a counter of its row, so that the sum of the counters shows
// whether a post was lost.
// Usage: bench_multiuser [processes] [seconds] [rows]
//        bench_multiuser worker DATAPATH SECONDS ROWS INDEX   (one editing program)
#include "basis/basisdef.h"
#include "demodb.h"
#include "fbserver.h"
#include "platform/firebird/query.h"
#include "platform/rtl/shutdown.h"
#include "platform/ui/messagebox.h"
#include "tabledata/stable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quandor;

namespace {

// One program: edits random rows until the time is up; prints its counts as one JSON line.
int worker(const QString& dataPath, int seconds, int rows, int index) {
    // posts counts successful posts, refused counts EAbort, and errors counts any other Exception,
    // keeping the first message.
    int posts = 0, refused = 0, errors = 0;
    QString firstError;
    // Nobody answers the boxes: a refused lock is counted, not waited for.
    DialogResponderScope responder([&](QMessageBox&) { return static_cast<int>(mrOk); });
    TpFIBDatabase db;
    db.setDatabaseName(dataPath);
    db.Open();
    TsTable table;
    table.SetDatabase(&db);
    const QString op = QStringLiteral("W%1").arg(index);
    // Each worker sets these three values from its index before the lock setup and Open, so every
    // process presents its own values, such as W3 and PC3 for index 3.
    BasisDef().SetValue(QStringLiteral("Bed_Prog"), op);
    BasisDef().SetValue(QStringLiteral("Bedname"), op);
    BasisDef().SetValue(QStringLiteral("ClientName"), QStringLiteral("PC%1").arg(index));
    table.LockRecord(QStringLiteral("$BEDIENER$"), QString());
    table.SetTablename(QStringLiteral("KUNDEN"));
    table.SetKeyFields(QStringLiteral("NR"));
    table.Open();
    // A fixed seed per index (7936 for index 1, 15855 for index 2) makes workers pick different
    // rows, and makes a run repeat its own picks.
    QRandomGenerator random(static_cast<quint32>(index * 7919 + 17));
    QElapsedTimer t;
    t.start();
    // The 1000LL makes the product 64-bit.
    while (t.elapsed() < seconds * 1000LL) {
        // bounded excludes its upper end, so NR runs from 1 to rows; a number that Locate does not
        // find is thrown and counted as an error.
        const int nr = random.bounded(1, rows + 1);
        try {
            if (!table.Locate(QStringLiteral("NR"), Variant(nr), 0))
                throw Exception(QStringLiteral("customer %1 not found").arg(nr));
            table.Edit();
            TField& counter = table.FieldByName(QStringLiteral("ZAEHLER"));
            // The counter is read and rewritten, so a post lost between processes shows up as a
            // sum lower than the reported posts.
            counter.SetAsInteger(counter.AsInteger() + 1);
            table.Post();
            ++posts;
        } catch (const EAbort&) {
            ++refused; // locked by another program: the user would try again later
        } catch (const Exception& e) {
            ++errors;
            if (firstError.isEmpty()) firstError = e.message();
            // A failed edit is cancelled so that the next Locate does not start in edit state.
            if (table.State() == dsEdit) table.Cancel();
        }
    }
    table.Close();
    db.Close();
    const QJsonObject out{{QStringLiteral("posts"), posts},
                          {QStringLiteral("refused"), refused},
                          {QStringLiteral("errors"), errors},
                          {QStringLiteral("firstError"), firstError}};
    // One compact JSON line, because the parent parses the worker's whole standard output as a
    // single document.
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

int run(const QString& self, int processes, int seconds, int rows) {
    QTemporaryDir dir;
    if (!dir.isValid()) throw Exception(QStringLiteral("no temporary folder"));
    const testserver::ServerFolder folder =
        testserver::PrepareServerFolder(dir.filePath(QStringLiteral("server")));
    testserver::ServerProcess server(folder);
    server.start(seconds + 600);
    // Set before the workers start, so they inherit the credentials through QProcess's default
    // environment.
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", folder.password().toUtf8());
    const QString path = folder.dataPath(QStringLiteral("KELO.FDB"));
    demo::CreateDemoDatabase(path, rows);
    TpFIBDatabase admin;
    admin.setDatabaseName(path);
    admin.Open();
    // Every counter starts at 0, so the sum of the counters equals the posts when none was lost.
    admin.ExecuteImmediate(
        QStringLiteral("alter table KUNDEN add ZAEHLER integer default 0 not null"));

    std::vector<std::unique_ptr<QProcess>> workers;
    // All workers start before any of them is waited for, so they edit at the same time; stderr
    // goes straight to this console, and stdout is kept for parsing.
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Five arguments after the program name, the exact form main checks for to run a worker.
        p->start(self, {QStringLiteral("worker"), path, QString::number(seconds),
                        QString::number(rows), QString::number(i + 1)});
        workers.push_back(std::move(p));
    }
    long long posts = 0, refused = 0, errors = 0;
    for (auto& p : workers) {
        // Each wait allows the run's length plus two minutes; a worker that overruns is killed,
        // counted as one error, and adds no posts.
        if (!p->waitForFinished((seconds + 120) * 1000)) {
            p->kill();
            p->waitForFinished();
            ++errors;
            continue;
        }
        const QByteArray out = p->readAllStandardOutput();
        std::printf("%s", out.constData());
        const QJsonObject r = QJsonDocument::fromJson(out).object();
        // Missing or unparsable JSON, or a non-zero exit, counts one error; absent keys read as 0.
        if (r.isEmpty() || p->exitCode() != 0) ++errors;
        posts += r[QStringLiteral("posts")].toInt();
        refused += r[QStringLiteral("refused")].toInt();
        errors += r[QStringLiteral("errors")].toInt();
        if (!r[QStringLiteral("firstError")].toString().isEmpty())
            std::printf("error seen: %s\n", qPrintable(r[QStringLiteral("firstError")].toString()));
    }
    TpFIBTransaction tr(&admin);
    TFIBQuery q(&admin, &tr);
    q.setSQL(QStringLiteral("select count(*), sum(ZAEHLER) from KUNDEN"));
    tr.StartTransaction();
    q.ExecQuery();
    std::printf("rows %s, counters %s\n", qPrintable(q.Fields(0).AsString()),
                qPrintable(q.Fields(1).AsString()));
    // For example, 1,000 reported posts and a counter sum of 998 print 2 lost updates.
    const long long counted = q.Fields(1).AsVariant().toInt64();
    q.Close();
    tr.Commit();
    admin.Close();

    std::printf("%d processes, %d s, %d rows: %lld posts, %lld refused locks\n", processes, seconds,
                rows, posts, refused);
    std::printf("multiuser_posts_per_s: %.1f\n", static_cast<double>(posts) / seconds);
    std::printf("multiuser_lost_updates: %lld (target 0)\n", posts - counted);
    std::printf("multiuser_unhandled_errors: %lld (target 0)\n", errors);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is created, and in worker processes as well, since they run this
    // same main.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        const QStringList a = app.arguments();
        try {
            // Exactly "worker" plus four values selects the worker; otherwise the defaults are 8
            // processes, 60 seconds and 100,000 rows.
            if (a.size() == 6 && a[1] == u"worker")
                rc = worker(a[2], a[3].toInt(), a[4].toInt(), a[5].toInt());
            else
                rc = run(QCoreApplication::applicationFilePath(), a.size() > 1 ? a[1].toInt() : 8,
                         a.size() > 2 ? a[2].toInt() : 60, a.size() > 3 ? a[3].toInt() : 100000);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_multiuser: %s\n", e.what());
            rc = 1;
        }
    }
    // Runs after the inner block has destroyed the QApplication.
    runShutdownHooks();
    return rc;
}
