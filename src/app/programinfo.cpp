#include "app/programinfo.h"

#include <QFileInfo>

namespace quandor {

QString versionText() {
    return QStringLiteral("quandor %1").arg(QStringLiteral(QUANDOR_VERSION));
}

QString helpText() {
    return QStringLiteral(
        "Usage: quandor [MODE] [MATCHCODE]\n"
        "\n"
        "Lists, previews, prints and designs the report files of a report folder against the\n"
        "business database, and runs the print command lists of the host application.\n"
        "\n"
        "Modes (the first argument chooses):\n"
        "  (none)            interactive: catalogue of the program folder\n"
        "  FILE.fr3          report-file mode: catalogue of the file's folder with the file\n"
        "                    preselected; data path from Velmarix.ini\n"
        "  FILE.frp          one-shot preview of that file; ends when the preview closes\n"
        "  FILE.prn          batch: run the command list in FILE, write the error file, end\n"
        "  CLIPBOARD         the clipboard text is the command list: batch, unless its\n"
        "                    ReportName is *.fr3, which opens the window on its Reportpfad\n"
        "  OPEN              open the window with Reportpfad, Reportname and Datenpfad taken\n"
        "                    from the clipboard text\n"
        "  MATCHCODE         (anywhere) reduced window on the selection page; DateiFilter of\n"
        "                    the clipboard text limits the catalogue\n"
        "\n"
        "Options:\n"
        "  --version         print the program name and version and exit\n"
        "  --help            print this text and exit\n"
        "\n"
        "Modes that show a window need a display; without one, run them under xvfb-run.\n");
}

bool needsDisplay(const QStringList& args) {
    if (args.isEmpty()) return true;
    const QString first = args.first();
    if (first.endsWith(QStringLiteral(".prn"), Qt::CaseInsensitive)) return false;
    return true;
}

bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace quandor
