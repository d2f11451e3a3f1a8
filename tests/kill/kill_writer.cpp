// The child of the kill tests: writes its file (or posts) in a loop until it is killed.
//   kill_writer <writer> <folder>
// It prints "ready" once the first complete version is in place.
#include "writers.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/shutdown.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace quandor::killtest;
    // The report run lays out texts with fonts: a GUI application without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("kill_writer <post|report|settings|pages|errorfile|run> <folder>\n", stderr);
        return 2;
    }
    try {
        const Writer writer = WriterByName(QString::fromLocal8Bit(argv[1]));
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (writer == Writer::Post) PostForever(TargetFile(writer, folder));
        for (int version = 0;; version ^= 1) {
            WriteVersion(writer, folder, version);
            if (version == 0) {
                std::puts("ready");
                std::fflush(stdout);
            }
        }
    } catch (const quandor::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        quandor::runShutdownHooks();
        return 1;
    }
}
