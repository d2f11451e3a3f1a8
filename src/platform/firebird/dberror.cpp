/*
 * Turns a Firebird error code plus the engine's message into a TDatabaseFailure kind, and turns
 * that kind into German text for the user. Network, format and login failures are decided by the
 * code alone. The generic I/O codes are narrowed further by searching the message,
 * case-insensitively, for operating-system phrases. Both text builders append the engine's own
 * message after a blank line, so the raw wording stays beneath the explanation.
 */
#include "platform/firebird/dberror.h"

#include <ibase.h>

namespace quandor {

// When called from IsConnectionLost the message is empty. Every phrase test below then fails, so
// the result comes from the code alone or is Other.
TDatabaseFailure ClassifyDatabaseError(int errorCode, const QString& message) {
    const auto says = [&message](const char* text) {
        return message.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    // Only the first status code is examined. A caller that found no Firebird code passes 0, which
    // falls to the default branch.
    switch (static_cast<ISC_STATUS>(errorCode)) {
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_att_shutdown:
        return TDatabaseFailure::ConnectionLost;
    case isc_bad_db_format:
        return TDatabaseFailure::NotADatabase;
    case isc_login:
        return TDatabaseFailure::LoginRefused;
    case isc_network_error:
        return TDatabaseFailure::ServerUnreachable;
    case isc_io_error:
    // These I/O codes cover several operating-system causes, and the first phrase found wins. A
    // message holding both "No such file or directory" and "Permission denied" gives MissingFile.
    case isc_sys_request:
        // The embedded engine of another process holds the file.
        if (says("already opened with engine instance")) return TDatabaseFailure::InUse;
        if (says("No such file or directory")) return TDatabaseFailure::MissingFile;
        if (says("Permission denied")) return TDatabaseFailure::NoAccess;
        if (says("File size is less than expected") || says("Is a directory"))
            return TDatabaseFailure::NotADatabase;
        return TDatabaseFailure::Other;
    // Any code not listed above ends here, so only the SQLite wording can still turn it into
    // something other than Other.
    default:
        // The second database kind reports in SQLite's words.
        if (says("file is not a database")) return TDatabaseFailure::NotADatabase;
        return TDatabaseFailure::Other;
    }
}

// The message is passed to the classifier here, so kinds that depend on the message text, such as
// InUse or MissingFile, can reach the user.
QString OpenFailureText(const QString& dataPath, int errorCode, const QString& engineMessage) {
    QString sentence;
    switch (ClassifyDatabaseError(errorCode, engineMessage)) {
    case TDatabaseFailure::MissingFile:
        sentence = QStringLiteral("Die Datenbank „%1“ wurde nicht gefunden. Bitte prüfen Sie den "
                                  "Datenpfad oder wählen Sie die Datei mit „Datenpfad“.");
        break;
    case TDatabaseFailure::NotADatabase:
        sentence = QStringLiteral("„%1“ ist keine Datenbank. Bitte wählen Sie als Datenpfad die "
                                  "Datenbankdatei (.FDB oder .GDB).");
        break;
    case TDatabaseFailure::NoAccess:
        sentence = QStringLiteral("Keine Berechtigung für die Datenbank „%1“. Bitte prüfen Sie die "
                                  "Zugriffsrechte der Datei und ihres Ordners.");
        break;
    case TDatabaseFailure::LoginRefused:
        sentence = QStringLiteral(
            "Der Datenbankserver hat die Anmeldung für „%1“ abgelehnt: Benutzername oder "
            "Passwort ist falsch. Bitte prüfen Sie ISC_USER und ISC_PASSWORD oder die Datei "
            "~/.config/quandor/firebird.conf.");
        break;
    case TDatabaseFailure::ServerUnreachable:
        sentence = QStringLiteral("Der Datenbankserver für „%1“ ist nicht erreichbar. Bitte prüfen "
                                  "Sie Rechnername und Port im Datenpfad und ob der "
                                  "Firebird-Server läuft.");
        break;
    case TDatabaseFailure::InUse:
        sentence = QStringLiteral(
            "Die Datenbank „%1“ ist von einem anderen Programm geöffnet. Ohne Server kann nur "
            "ein Programm eine Datenbankdatei zugleich öffnen. Schließen Sie das andere Programm, "
            "oder tragen Sie für gemeinsames Arbeiten einen Firebird-Server in den Datenpfad ein "
            "(Rechner:/Pfad/KELO.FDB, siehe README, Abschnitt „Databases“).");
        break;
    case TDatabaseFailure::ConnectionLost:
    // A connection that breaks while opening gets the generic sentence. ConnectionLostText is used
    // for statements on an already open connection.
    case TDatabaseFailure::Other:
        sentence = QStringLiteral("Die Datenbank „%1“ konnte nicht geöffnet werden.");
        break;
    }
    // Each of the eight enum values sets a sentence with exactly one %1, so the data path is
    // always filled in and sentence is never empty here.
    return sentence.arg(dataPath) + QStringLiteral("\n\n") + engineMessage;
}

// This function does not classify anything. raise chooses it when IsConnectionLost holds for the
// first status code.
QString ConnectionLostText(const QString& engineMessage) {
    return QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen, der Vorgang "
                          "wurde nicht ausgeführt. Bitte prüfen Sie, ob der Firebird-Server "
                          "läuft und erreichbar ist, und verbinden Sie sich neu.\n\n") +
           engineMessage;
}

} // namespace quandor
