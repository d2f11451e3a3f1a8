/*
 * Builds the texts and checks that start-up uses before any window exists: the version line, the
 * German help text, the no-display message, and whether the arguments need a display and whether
 * one is present. RunProgram prints the version or help text and returns 0. It calls needsDisplay
 * only when displayAvailable is false, and for a window mode it prints noDisplayText and returns
 * NoDisplayExitCode.
 */
#include "app/programinfo.h"

#include <QFileInfo>

namespace quandor {

QString versionText() {
    // QStringLiteral pastes QUANDOR_VERSION into a literal, so the macro must expand to a string
    // literal.
    return QStringLiteral("quandor %1").arg(QStringLiteral(QUANDOR_VERSION));
}

QString helpText() {
    return QStringLiteral(
        "Aufruf: quandor [MODUS] [MATCHCODE]\n"
        "\n"
        "Listet die Report-Dateien (*.fr3) eines Reportverzeichnisses mit Autor, Beschreibung,\n"
        "Datum und Größe, gruppiert sie nach Report.INI und verbindet mit der Datenbank des\n"
        "Datenpfads (Firebird oder ABS-Datei).\n"
        "\n"
        "Modus (das erste Argument entscheidet):\n"
        "  (keins)           Fenster mit den Reports des Programmverzeichnisses\n"
        "  DATEI.fr3         Fenster mit den Reports des Verzeichnisses von DATEI, DATEI ist\n"
        "                    ausgewählt; der Datenpfad kommt aus Velmarix.ini beim Programm\n"
        "  DATEI.frp         Vorschau nur dieser Datei (Report oder vorbereiteter Report);\n"
        "                    Ende, wenn die Vorschau geschlossen wird\n"
        "  DATEI.prn         Stapellauf: die Befehlsliste in DATEI abarbeiten (drucken oder\n"
        "                    PDF schreiben), die Fehlerdatei schreiben, Ende\n"
        "  CLIPBOARD         der Text der Zwischenablage ist die Befehlsliste: Stapellauf, außer\n"
        "                    ReportName ist *.fr3, dann Fenster auf dessen Reportpfad\n"
        "  OPEN              Fenster mit Reportpfad, Reportname und Datenpfad aus dem Text der\n"
        "                    Zwischenablage\n"
        "  MATCHCODE         (an beliebiger Stelle) verkleinertes Fenster mit der Seite\n"
        "                    Selektion; DateiFilter der Zwischenablage begrenzt die Reports\n"
        "\n"
        "Optionen:\n"
        "  --version         Programmname und Version ausgeben, Ende\n"
        "  --help            diesen Text ausgeben, Ende\n"
        "\n"
        "Ende-Codes:\n"
        "  0                 ohne Fehler beendet\n"
        "  1                 Stapellauf: die Fehlerdatei enthält Einträge\n"
        "  2                 ein Modus mit Fenster fand keine Anzeige (xvfb-run hilft)\n"
        "  3                 ein Modus, den diese Version nicht hat (diese Version hat alle)\n"
        "  128 + Signal      durch SIGINT (130), SIGTERM (143) oder SIGHUP (129) beendet:\n"
        "                    geschlossen wie durch den Benutzer, im Stapellauf steht\n"
        "                    \"Abgebrochen\" in der Fehlerdatei\n"
        "\n"
        "Modi mit Fenster brauchen eine Anzeige; ohne eine starten Sie sie unter xvfb-run.\n");
}

QString noDisplayText(const QStringList& args) {
    // %1 is the caller's arguments joined by single spaces, so the suggested xvfb-run line repeats
    // the same call.
    return QStringLiteral("quandor: Dieser Modus zeigt ein Fenster und braucht eine Anzeige.\n"
                          "Starten Sie ihn unter einer Anzeige, ohne eine so: xvfb-run quandor "
                          "%1\n")
        .arg(args.join(u' '));
}

// Only the first argument decides: a first argument ending in .prn, in any case, needs no display.
// Every other first argument and an empty list return true. Example: ["X.PRN", "MATCHCODE"] gives
// false although MATCHCODE appears.
bool needsDisplay(const QStringList& args) {
    if (args.isEmpty()) return true;
    const QString first = args.first();
    if (first.endsWith(QStringLiteral(".prn"), Qt::CaseInsensitive)) return false;
    return true;
}

bool displayAvailable() {
    // Any one of the three being non-empty is enough. An explicit QT_QPA_PLATFORM such as
    // offscreen counts even with no display server.
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace quandor
