// Starts and stops the Firebird server of a test run (a ctest fixture):
//   quandor_testserver start FOLDER [CUSTOMERS]   prepares the folder, starts the server and
//                                                 creates the demo database KELO.FDB on it
//   quandor_testserver stop FOLDER
#include "demodb.h"
#include "fbserver.h"
#include "platform/rtl/shutdown.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace quandor;

namespace {

// Long enough for the whole suite; a killed run leaves the server no longer than this.
constexpr int kLifetimeSeconds = 3600;

int start(const QString& folder, int customers) {
    QElapsedTimer t;
    t.start();
    const testserver::ServerFolder f = testserver::PrepareServerFolder(folder);
    testserver::ServerProcess server(f);
    server.start(kLifetimeSeconds);
    // The demo database is made through the server, logged in the way the program is:
    // Firebird's own environment variables.
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", f.password().toUtf8());
    demo::CreateDemoDatabase(f.dataPath(QStringLiteral("KELO.FDB")), customers);
    std::printf("Firebird server on 127.0.0.1:%d, demo database %s, %.1f s\n", f.port,
                qPrintable(f.databaseFile(QStringLiteral("KELO.FDB"))), t.elapsed() / 1000.0);
    // Stays running for the tests; `stop` ends it.
    server.detach();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int rc = 2;
    try {
        if (args.size() >= 2 && args[0] == u"start")
            rc = start(args[1], args.size() > 2 ? args[2].toInt() : 100);
        else if (args.size() == 2 && args[0] == u"stop")
            testserver::StopServerOf(args[1]), rc = 0;
        else
            std::fprintf(stderr, "usage: quandor_testserver start|stop FOLDER [CUSTOMERS]\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quandor_testserver: %s\n", e.what());
        rc = 1;
    }
    runShutdownHooks();
    return rc;
}
