#include "app/mainform.h"
#include "app/programinfo.h"
#include "basis/basisdef.h"
#include "platform/rtl/shutdown.h"
#include "reportlib/registration.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("%s\n", qPrintable(quandor::versionText()));
        return 0;
    }
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("%s", qPrintable(quandor::helpText()));
        return 0;
    }
    if (!quandor::displayAvailable()) {
        if (quandor::needsDisplay(args)) {
            std::fprintf(stderr,
                         "quandor: this mode shows a window and needs a display.\n"
                         "Start it under a display server, or without one as: xvfb-run ./run %s\n",
                         qPrintable(args.join(u' ')));
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QString::fromLatin1(quandor::ApplicationTitle));
        // The environment first (date formats, system values), then the report functions.
        quandor::StartBasis();
        quandor::RegisterReportFunctions();
        {
            quandor::TMainform mainform;
            mainform.show();
            rc = QApplication::exec();
            if (mainform.ExitCode() != 0) rc = mainform.ExitCode();
        }
        quandor::UnregisterReportFunctions();
        quandor::StopBasis();
    }
    quandor::runShutdownHooks();
    return rc;
}
