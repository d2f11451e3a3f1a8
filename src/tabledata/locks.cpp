// Record locks and operator sessions, kept by the business database's lock procedure.
#include "basis/basisdef.h"
#include "basis/helpers.h"
#include "platform/firebird/fiberror.h"
#include "platform/rtl/format.h"
#include "platform/ui/messagebox.h"
#include "tabledata/quitrequest.h"
#include "tabledata/stable.h"
#include "tabledata/writehelpers.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

namespace quandor {

using namespace tablewrite;

namespace {

// Constructed on first use and shared by RequestApplicationQuit and SetQuitRequestHandler.
QuitRequestHandler& quitHandler() {
    static QuitRequestHandler handler;
    return handler;
}

// Set by every quit request and cleared only by ClearApplicationQuitRequest, so it stays true
// after the handler or the queued exit has run.
bool& quitRequested() {
    static bool requested = false;
    return requested;
}

// Both statements call the same procedure with the same parameters; the final literal is the only
// difference between taking and releasing a lock.
constexpr auto kLockStatement =
    u"Select * from KELO_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"1\") ";
constexpr auto kReleaseStatement =
    u"Select * from KELO_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"0\") ";

// LockRecord acts on codes 0 to 3 and ReleaseLock on 0, 2 and 4. Holder, computer and since come
// from the ABediener, ARechner and ADatum columns of the first row.
struct LockAnswer {
    int code = 0; // no row counts as granted
    QString holder;
    QString computer;
    TDateTime since = 0;
};

QString systemValue(const char16_t* name) {
    return BasisDef().GetValue(QString::fromUtf16(name));
}

// Calls the procedure in its own short transaction; committed whatever happens.
LockAnswer callLockProcedure(TFIBQuery& q, TpFIBTransaction& tr, const char16_t* statement,
                             const QString& datei, const QString& referenz) {
    LockAnswer a;
    // An already open transaction is reused, so work pending on it is committed together with the
    // call.
    if (!tr.Active()) tr.StartTransaction();
    try {
        q.Close();
        q.setSQL(QString::fromUtf16(statement));
        q.ParamByName(QStringLiteral("Datei")).setAsString(datei);
        q.ParamByName(QStringLiteral("Referenz")).setAsString(referenz);
        // Operator, computer and start time come from BasisDef; the StartDatum that LockRecord
        // stores for $BEDIENER$ is sent back here on later calls.
        q.ParamByName(QStringLiteral("Bediener")).setAsString(systemValue(u"Bed_Prog"));
        q.ParamByName(QStringLiteral("Rechner")).setAsString(systemValue(u"ClientName"));
        q.ParamByName(QStringLiteral("Datum"))
            .setAsDateTime(BasisDef().GetDateTime(QStringLiteral("StartDatum")));
        q.ExecQuery();
        // Only the first result row is read; an empty result leaves code 0, which counts as
        // granted.
        if (q.Next()) {
            a.code = q.FieldByName(QStringLiteral("ErrCode")).AsInteger();
            a.holder = q.FieldByName(QStringLiteral("ABediener")).AsString();
            a.computer = q.FieldByName(QStringLiteral("ARechner")).AsString();
            a.since = q.FieldByName(QStringLiteral("ADatum")).AsDateTime();
        }
        q.Close();
    } catch (...) {
        q.Close();
        // The commit still runs on failure. If it throws too, the transaction is rolled back and
        // the original exception is rethrown.
        try {
            commitIfActive(tr);
        } catch (const Exception&) {
            rollbackQuietly(tr);
        }
        throw;
    }
    commitIfActive(tr);
    return a;
}

// Two programs inserting the same lock row at once: the later insert breaks the key of
// LOCKING, or meets the other's row before it is committed.
bool isLockTakenMeanwhile(const EFIBError& e) {
    constexpr int kUniqueKeyViolation = 335544665;
    constexpr int kLockConflict = 335544345;
    constexpr int kDeadlock = 335544336;
    const int code = e.errorCode();
    return code == kUniqueKeyViolation || code == kLockConflict || code == kDeadlock ||
           e.message().contains(QStringLiteral("PK_LOCKING"));
}

// Several programs wanting one row keep meeting each other's new lock rows; each asks again
// after a pause of its own length, a bounded number of times.
constexpr int kLockRaceAttempts = 10;
// QRandomGenerator::bounded excludes the upper limit, so each pause is 20 to 149 ms.
constexpr int kLockRacePauseMs[] = {20, 150};

void showLoggedOut() {
    // Shows the message and then asks for the quit; both callers follow this by returning false.
    CodedMessageDialog(QStringLiteral("!"), systemValue(u"ProgTitle"),
                       QStringLiteral("Der Bediener %s ist nicht mehr eingeloggt!\n\n\r"
                                      "Das Programm wird jetzt beendet!"),
                       {systemValue(u"Bed_Prog")});
    RequestApplicationQuit();
}

} // namespace

// The flag is set before the handler runs, so the handler can already read it through
// ApplicationQuitRequested.
void RequestApplicationQuit() {
    quitRequested() = true;
    // An installed handler replaces the default exit entirely.
    if (const QuitRequestHandler& h = quitHandler()) {
        h();
        return;
    }
    // Without a handler the exit is queued, so it happens once control returns to the event loop.
    // Without an application object only the flag is set. Headless runs exit with code 1.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const int code = HeadlessMode() ? 1 : 0;
        QMetaObject::invokeMethod(
            app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }
}

bool ApplicationQuitRequested() {
    return quitRequested();
}

void ClearApplicationQuitRequest() {
    quitRequested() = false;
}

QuitRequestHandler SetQuitRequestHandler(QuitRequestHandler handler) {
    // Returns the handler it replaced so a caller can put it back; installing a handler that tests
    // false brings back the queued exit.
    QuitRequestHandler previous = std::move(quitHandler());
    quitHandler() = std::move(handler);
    return previous;
}

bool TsCustomTable::LockRecord(const QString& datei, const QString& referenz) {
    CheckDatabase();
    LockAnswer a;
    // Only the race errors are retried, up to kLockRaceAttempts calls; any other error, and the
    // race error of the last attempt, reach the caller. The pause blocks the calling thread.
    for (int attempt = 1;; ++attempt) {
        try {
            a = callLockProcedure(*FWriteQuery, *FWriteTransaction, kLockStatement, datei,
                                  referenz);
            break;
        } catch (const EFIBError& e) {
            // Another program took the free lock at the same moment; once its transaction
            // has ended the procedure names it as the holder.
            if (!isLockTakenMeanwhile(e) || attempt == kLockRaceAttempts) throw;
            QThread::msleep(static_cast<unsigned long>(
                QRandomGenerator::global()->bounded(kLockRacePauseMs[0], kLockRacePauseMs[1])));
        }
    }
    const QString title = systemValue(u"ProgTitle");
    switch (a.code) {
    case 0:
        // For $BEDIENER$ the time returned by the procedure becomes StartDatum, which
        // callLockProcedure sends as Datum from then on.
        if (datei == QStringLiteral("$BEDIENER$"))
            BasisDef().SetDateTime(QStringLiteral("StartDatum"), a.since);
        return true;
    // Code 1 asks twice before removing the operator's Locking rows; any answer other than yes
    // requests quit and returns false.
    case 1: {
        const QString bedname = systemValue(u"Bedname");
        if (CodedMessageDialog(QStringLiteral("?J_N"), title,
                               QStringLiteral("Anmeldung:\r\n\nDer Bediener %s ist seit %s auf dem "
                                              "Rechner %s aktiv.\n\r\n\rSoll der Bediener "
                                              "abgemeldet werden ?"),
                               {bedname, DateTimeToStr(a.since), a.computer}) != mrYes) {
            RequestApplicationQuit();
            return false;
        }
        if (CodedMessageDialog(QStringLiteral("?J_N"), title,
                               QStringLiteral("A C H T U N G ! ! !\r\n\nSind Sie wirklich "
                                              "sicher,\n\r\n\rdass der Bediener %s abgemeldet "
                                              "werden soll?"),
                               {bedname}) != mrYes) {
            RequestApplicationQuit();
            return false;
        }
        Variant ignored;
        // The rows are deleted by the BED_PROG value while the dialogs show Bedname. The lock is
        // then requested by a recursive call, which comes back here if the procedure answers 1
        // again.
        RunStatement(QStringLiteral("Delete from Locking where Bediener = :Bediener "),
                     QStringLiteral("Bediener"), ignored, Variant(systemValue(u"BED_PROG")));
        return LockRecord(datei, referenz);
    }
    case 2:
        showLoggedOut();
        return false;
    case 3:
        // Code 3 reports the holder, computer and start of the existing lock and returns false
        // without a lock.
        CodedMessageDialog(QStringLiteral("!"), title,
                           QStringLiteral("Der Datensatz %s/%s wird von Bediener %s \n\n\rauf dem "
                                          "Rechner %s \n\n\rseit %s gesperrt"),
                           {datei, referenz, a.holder, a.computer, DateTimeToStr(a.since)});
        return false;
    default:
        return false;
    }
}

bool TsCustomTable::ReleaseLock(const QString& datei, const QString& referenz) {
    // An empty referenz returns false without touching the database. Unlike LockRecord, a release
    // is not retried on race errors.
    if (referenz.isEmpty()) return false;
    CheckDatabase();
    const LockAnswer a =
        callLockProcedure(*FWriteQuery, *FWriteTransaction, kReleaseStatement, datei, referenz);
    switch (a.code) {
    case 0:
        return true;
    case 4:
        // Code 4 shows a detailed message and then a short one, and returns false.
        CodedMessageDialog(QStringLiteral("!"), systemValue(u"ProgTitle"),
                           QStringLiteral("Die Satzsperre %s/%s von Bediener %s \n\n\rauf dem "
                                          "Rechner %s ist nicht mehr vorhanden"),
                           {datei, referenz, systemValue(u"Bed_Prog"), systemValue(u"ClientName")});
        CodedMessageDialog(QStringLiteral("O"), systemValue(u"ProgTitle"),
                           QStringLiteral("Satzsperre nicht mehr vorhanden"));
        return false;
    case 2:
        showLoggedOut();
        return false;
    default:
        return false;
    }
}

} // namespace quandor
