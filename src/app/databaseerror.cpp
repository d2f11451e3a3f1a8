/*
 * Sorts a failed database open into a few kinds and builds the user's message from it.
 * ClassifyOpenFailure decides by the engine's first error code where that suffices. For the I/O
 * and system-call codes, and for unknown codes, it looks for known phrases in the engine message.
 * OpenFailureText turns the kind into a German sentence naming the data path and appends the
 * engine's own message after a blank line, so the details stay visible.
 */
#include "app/databaseerror.h"

namespace quandor {

namespace {
// Firebird's error codes (first code of the status vector).
constexpr int kBadDbFormat = 335544323;
constexpr int kIoError = 335544344;
constexpr int kSysRequest = 335544373;
constexpr int kLogin = 335544472;
constexpr int kNetworkError = 335544721;
} // namespace

TOpenFailure ClassifyOpenFailure(int errorCode, const QString& message) {
    // Phrase matching ignores case and looks anywhere in the message.
    const auto says = [&message](const char* text) {
        return message.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    switch (errorCode) {
    // These three codes settle the kind without looking at the message.
    case kBadDbFormat:
        return TOpenFailure::NotADatabase;
    case kLogin:
        return TOpenFailure::LoginRefused;
    case kNetworkError:
        return TOpenFailure::ServerUnreachable;
    // Both codes share one chain of phrase tests, tried in order. A message containing "Permission
    // denied" gives NoAccess; one with none of the phrases gives Other.
    case kIoError:
    case kSysRequest:
        // The embedded engine of another process holds the file.
        if (says("already opened with engine instance")) return TOpenFailure::InUse;
        if (says("No such file or directory")) return TOpenFailure::MissingFile;
        if (says("Permission denied")) return TOpenFailure::NoAccess;
        // A file too short to be a database, or a directory given as the path, counts as not a
        // database rather than as an access problem.
        if (says("File size is less than expected") || says("Is a directory"))
            return TOpenFailure::NotADatabase;
        return TOpenFailure::Other;
    // Code 0, which OpenDatabase passes for exceptions that carry no Firebird code, lands here as
    // well.
    default:
        // The second database kind reports in SQLite's words.
        if (says("file is not a database")) return TOpenFailure::NotADatabase;
        return TOpenFailure::Other;
    }
}

QString OpenFailureText(const QString& dataPath, int errorCode, const QString& engineMessage) {
    QString sentence;
    // Each kind's sentence holds one %1 for the data path.
    switch (ClassifyOpenFailure(errorCode, engineMessage)) {
    case TOpenFailure::MissingFile:
        sentence = QStringLiteral("Die Datenbank „%1“ wurde nicht gefunden. Bitte prüfen Sie den "
                                  "Datenpfad oder wählen Sie die Datei mit „Datenpfad“.");
        break;
    case TOpenFailure::NotADatabase:
        sentence = QStringLiteral("„%1“ ist keine Datenbank. Bitte wählen Sie als Datenpfad die "
                                  "Datenbankdatei (.FDB oder .GDB).");
        break;
    case TOpenFailure::NoAccess:
        sentence = QStringLiteral("Keine Berechtigung für die Datenbank „%1“. Bitte prüfen Sie die "
                                  "Zugriffsrechte der Datei und ihres Ordners.");
        break;
    case TOpenFailure::LoginRefused:
        sentence = QStringLiteral(
            "Der Datenbankserver hat die Anmeldung für „%1“ abgelehnt: Benutzername oder "
            "Passwort ist falsch. Bitte prüfen Sie ISC_USER und ISC_PASSWORD oder die Datei "
            "~/.config/quandor/firebird.conf.");
        break;
    case TOpenFailure::ServerUnreachable:
        sentence = QStringLiteral("Der Datenbankserver für „%1“ ist nicht erreichbar. Bitte prüfen "
                                  "Sie Rechnername und Port im Datenpfad und ob der "
                                  "Firebird-Server läuft.");
        break;
    case TOpenFailure::InUse:
        sentence = QStringLiteral(
            "Die Datenbank „%1“ ist von einem anderen Programm geöffnet. Ohne Server kann nur "
            "ein Programm eine Datenbankdatei zugleich öffnen. Schließen Sie das andere Programm, "
            "oder tragen Sie für gemeinsames Arbeiten einen Firebird-Server in den Datenpfad ein "
            "(Rechner:/Pfad/KELO.FDB, siehe README, Abschnitt „Databases“).");
        break;
    case TOpenFailure::Other:
        sentence = QStringLiteral("Die Datenbank „%1“ konnte nicht geöffnet werden.");
        break;
    }
    // For a missing /daten/KELO.FDB this yields „/daten/KELO.FDB“ in the not-found sentence, then
    // two line breaks, then the engine's message unchanged.
    return sentence.arg(dataPath) + QStringLiteral("\n\n") + engineMessage;
}

} // namespace quandor
