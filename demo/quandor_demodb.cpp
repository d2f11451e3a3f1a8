// Creates the demo business database: quandor_demodb [--customers N] FILE.FDB
#include "demodb.h"
#include "platform/rtl/shutdown.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Without --customers the tool creates 1000 customers, not the 100 that CreateDemoDatabase
    // takes by default.
    int customers = 1000;
    QString path;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--customers" && i + 1 < args.size()) {
            bool ok = false;
            customers = args[++i].toInt(&ok);
            // A count that is not a number or is negative makes customers -1, which the usage
            // check below turns into exit code 2.
            if (!ok || customers < 0) path.clear(), customers = -1;
        } else if (path.isEmpty()) {
            path = args[i];
        }
    }
    if (path.isEmpty() || customers < 0) {
        std::fprintf(stderr, "usage: quandor_demodb [--customers N] FILE.FDB\n");
        return 2;
    }
    int rc = 0;
    try {
        QElapsedTimer t;
        t.start();
        quandor::demo::CreateDemoDatabase(path, customers);
        std::printf("%s: %d customers, %.1f s\n", qPrintable(path), customers,
                    t.elapsed() / 1000.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quandor_demodb: %s\n", e.what());
        rc = 1;
    }
    // Shutdown hooks run after success and failure alike; a failure returns 1.
    quandor::runShutdownHooks();
    return rc;
}
