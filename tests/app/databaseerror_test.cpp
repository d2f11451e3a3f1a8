/*
 * Checks how an engine error from opening a database is turned into a failure kind and into the
 * German sentence the user sees. Six errors come from real open attempts in this process, against
 * a missing file, a text file, a file of zero bytes, a folder, an unanswered server port and a
 * database another process holds. Two more are built by hand. The holding child process must
 * report itself connected before the case table is built.
 */
#include "app/databaseerror.h"
#include "platform/firebird/database.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

// The engine's own error for opening a data path in this process.
EFIBError openError(const QString& path) {
    // Each call uses a fresh connection and returns the error that Open throws. If the open
    // succeeds, the test is marked failed and an empty error with code 0 is returned, so the case
    // table can still be filled.
    TpFIBDatabase db;
    db.setDatabaseName(path);
    db.DBParams() = QStringList{u"lc_ctype=WIN1252"_qs, u"user_name=SYSDBA"_qs};
    try {
        db.Open();
    } catch (const EFIBError& e) {
        return e;
    }
    ADD_FAILURE() << "opened: " << path.toStdString();
    return EFIBError(QString(), 0, 0);
}

// ASSERT_TRUE in a void helper only returns from this helper, so the calling test goes on even
// when the file could not be written.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(OpenFailure, EachEngineErrorGetsItsGermanSentence) {
    QTemporaryDir dir;
    const QString text = dir.filePath(u"notiz.fdb"_qs);
    writeFile(text, "Dies ist keine Datenbank.\n");
    const QString zeros = dir.filePath(u"leer.fdb"_qs);
    // Two files that exist but are no database: a line of text and 32768 zero bytes. Both are
    // expected as NotADatabase.
    writeFile(zeros, QByteArray(32768, '\0'));

    // Another program holds a database file with its embedded engine.
    testdb::TempDatabase held(testdb::TempDatabase::Content::Empty);
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=0"_qs);
    // The child finds the database path in this variable. It runs offscreen, so it needs no
    // display, and its leak report is turned off because it is ended by a signal.
    env.insert(u"QUANDOR_TEST_DATABASE"_qs, held.path());
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(QUANDOR_SIGNAL_CHILD), {});
    QByteArray said;
    // Output is gathered until the child prints "verbunden", or until 30 seconds pass with nothing
    // new. Only then is the file held, and the "in use" case below opens it after that.
    while (!said.contains("verbunden\n") && holder.waitForReadyRead(30000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("verbunden\n")) << said.constData();

    struct Case {
        const char* what;
        QString path;
        EFIBError error;
        TDatabaseFailure failure;
        const char16_t* sentence; // the start of the German sentence
    };
    // openError runs while this array is built, so every real error is caught at this point. The
    // "in use" case is index 5, which the checks after the loop depend on.
    const Case cases[] = {
        {"missing", dir.filePath(u"fehlt/KELO.FDB"_qs),
         openError(dir.filePath(u"fehlt/KELO.FDB"_qs)), TDatabaseFailure::MissingFile,
         u"Die Datenbank „%1“ wurde nicht gefunden."},
        {"text file", text, openError(text), TDatabaseFailure::NotADatabase,
         u"„%1“ ist keine Datenbank."},
        {"zeros", zeros, openError(zeros), TDatabaseFailure::NotADatabase,
         u"„%1“ ist keine Datenbank."},
        {"folder", dir.path(), openError(dir.path()), TDatabaseFailure::NotADatabase,
         u"„%1“ ist keine Datenbank."},
        {"server down", u"127.0.0.1/1:/daten/KELO.FDB"_qs,
         openError(u"127.0.0.1/1:/daten/KELO.FDB"_qs), TDatabaseFailure::ServerUnreachable,
         u"Der Datenbankserver für „%1“ ist nicht erreichbar."},
        {"in use", held.path(), openError(held.path()), TDatabaseFailure::InUse,
         u"Die Datenbank „%1“ ist von einem anderen Programm geöffnet."},
        // A server's refusal, as the client reports it.
        {"login", u"server:/daten/KELO.FDB"_qs,
         EFIBError(u"Your user name and password are not defined. Ask your database "
                   "administrator to set up a Firebird login."_qs,
                   335544472, -902),
         TDatabaseFailure::LoginRefused,
         u"Der Datenbankserver hat die Anmeldung für „%1“ abgelehnt"},
        {"other", u"/daten/KELO.FDB"_qs,
         EFIBError(u"internal gds software consistency check"_qs, 335544333, -902),
         TDatabaseFailure::Other, u"Die Datenbank „%1“ konnte nicht geöffnet werden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassifyDatabaseError(c.error.errorCode(), c.error.message()), c.failure)
            << c.error.message().toStdString();
        const QString shown = OpenFailureText(c.path, c.error.errorCode(), c.error.message());
        // The sentence's %1 is filled with the path. startsWith leaves room for the sentence to
        // continue, for example the login sentence, which is given here without its full stop.
        EXPECT_TRUE(shown.startsWith(QString::fromUtf16(c.sentence).arg(c.path)))
            << shown.toStdString();
        // The engine's message stays beneath, unchanged.
        EXPECT_TRUE(shown.endsWith(u"\n\n"_qs + c.error.message())) << shown.toStdString();
    }
    // Beyond the sentence, the in-use text must point to the README, and the engine message must
    // really be the one about another engine instance, so this case cannot pass on some other
    // error.
    const QString inUse =
        OpenFailureText(held.path(), cases[5].error.errorCode(), cases[5].error.message());
    EXPECT_TRUE(inUse.contains(u"README"_qs));
    EXPECT_TRUE(cases[5].error.message().contains(u"already opened with engine instance"_qs));

    ::kill(static_cast<pid_t>(holder.processId()), SIGTERM);
    // The holder was sent SIGTERM just above and must end within 30 seconds.
    EXPECT_TRUE(holder.waitForFinished(30000));
}
