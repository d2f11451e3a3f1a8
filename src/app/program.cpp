#include "app/program.h"

#include "app/mainform.h"
#include "app/programinfo.h"
#include "app/signalwatch.h"
#include "basis/basisdef.h"
#include "platform/rtl/shutdown.h"
#include "reportdata/editors/registration.h"
#include "reportdata/registration.h"
#include "reportlib/registration.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace quandor {

void InstallGermanQtTexts() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    static QTranslator* translator = nullptr;
    if (translator) return;
    translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

int RunProgram(int argc, char** argv, const std::function<void(TMainform&)>& afterShow) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("%s\n", qPrintable(versionText()));
        return 0;
    }
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("%s", helpText().toLocal8Bit().constData());
        return 0;
    }
    if (!displayAvailable()) {
        if (needsDisplay(args)) {
            std::fprintf(stderr, "%s", noDisplayText(args).toLocal8Bit().constData());
            return NoDisplayExitCode;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Before the first database attachment, so that the engine never handles them itself.
    TSignalWatch::InstallHandlers();

    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
        InstallGermanQtTexts();
        // The environment first (date formats, system values), then the report functions and
        // the report data components with their designer editors.
        StartBasis();
        RegisterReportFunctions();
        RegisterReportDataComponents();
        RegisterReportDataEditors();
        {
            TMainform mainform;
            QApplication::setFont(mainform.font()); // message boxes and dialogs alike
            TSignalWatch watch;
            watch.OnSignal = [&mainform](int signal) { mainform.Interrupt(signal); };
            mainform.show();
            if (afterShow) afterShow(mainform);
            // A signal during start-up has already ended the run.
            if (!mainform.Interrupted()) rc = QApplication::exec();
            // Ended by a signal inside a dialog: close as the user would.
            if (mainform.isVisible()) mainform.close();
            if (mainform.ExitCode() != 0) rc = mainform.ExitCode();
        }
        UnregisterReportFunctions();
        StopBasis();
    }
    runShutdownHooks();
    return rc;
}

} // namespace quandor
