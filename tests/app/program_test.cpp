/*
 * Checks that the program, started as a child process on Qt's offscreen platform, ends on SIGINT,
 * SIGTERM or SIGHUP as a closed window would, with exit code 128 plus the signal, and that Qt's
 * own texts and the help texts are German. Each signal test puts the binary in a temporary folder,
 * so the settings file it writes beside itself can be read afterwards. ChildRun starts the child,
 * then waits either for a ready line on standard output or for a signal handler to appear in
 * /proc. Only after that does the test send the signal and wait for the end.
 */
#include "app/program.h"
#include "app/programinfo.h"
#include "platform/rtl/inifile.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quandor;

namespace {

// A copy of a program in a folder of its own (hard link where possible), so that the settings
// file it writes beside itself lands there.
QString placeProgram(const QString& program, const QTemporaryDir& dir) {
    const QString target = dir.filePath(QFileInfo(program).fileName());
    // When the hard link fails, for example across file systems, the file is copied instead.
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(target).constData()) != 0)
        QFile::copy(program, target);
    return target;
}

// Whether the process has a handler for the signal (SigCgt of /proc/PID/status).
bool catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has already gone, or has no status file, counts as catching nothing.
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

struct ChildRun {
    QProcess process;
    QString out;
    ChildRun(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        process.setProcessEnvironment(env);
        process.start(program, args);
    }
    bool waitForLine(const QString& line) {
        // Up to 600 rounds of at most 100 ms each, about a minute. The trailing newline keeps a
        // half-written line from matching.
        for (int i = 0; i < 600 && !out.contains(line + u'\n'); ++i) {
            // A timeout alone keeps the loop going. Only a timeout after the child has ended gives
            // up early.
            if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
                return false;
            out += QString::fromUtf8(process.readAllStandardOutput());
        }
        // Checked again because the loop may also stop when the round count runs out.
        return out.contains(line + u'\n');
    }
    bool waitForHandler(int signal) {
        for (int i = 0; i < 600; ++i) {
            if (catches(process.processId(), signal)) return true;
            // This works as a 50 ms pause that also notices an early exit. 600 rounds make about
            // 30 s.
            process.waitForFinished(50);
            if (process.state() == QProcess::NotRunning) return false;
        }
        return false;
    }
    void finish() {
        // A failing ASSERT here returns only from finish, so the caller's later EXPECTs still run.
        ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not end";
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
};

QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Removed so that only the connected cases hand the child a database.
    env.remove(QStringLiteral("QUANDOR_TEST_DATABASE"));
    return env;
}

} // namespace

TEST(Signals, EndTheProgramAsIfTheUserClosedTheWindow) {
    struct Case {
        int signal;
        bool connected;
    };
    const Case cases[] = {
        {SIGINT, false}, {SIGTERM, false}, {SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "signal " << c.signal << ", connected " << c.connected);
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/signals-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const QString program = placeProgram(QStringLiteral(QUANDOR_SIGNAL_CHILD), dir);
        QProcessEnvironment env = childEnvironment();
        QStringList args;
        std::unique_ptr<testdb::TempDatabase> db;
        QString expectedPath;
        if (c.connected) {
            db = std::make_unique<testdb::TempDatabase>(testdb::TempDatabase::Content::Empty);
            env.insert(QStringLiteral("QUANDOR_TEST_DATABASE"), db->path());
            expectedPath = db->path();
        } else {
            // Report-file mode: the data path comes from Velmarix.ini and is written on close.
            QFile velmarix(dir.filePath(QStringLiteral("Velmarix.ini")));
            ASSERT_TRUE(velmarix.open(QIODevice::WriteOnly));
            velmarix.write("Datenpfad=/velmarix/KELO.FDB\r\n");
            velmarix.close();
            // The report file is passed as an argument; it does not need to exist.
            args << dir.filePath(QStringLiteral("Auftrag.fr3"));
            expectedPath = QStringLiteral("/velmarix/KELO.FDB");
        }
        ChildRun run(program, args, env);
        // A connected child announces "verbunden", a report-file child "bereit". The signal must
        // not arrive before that.
        ASSERT_TRUE(
            run.waitForLine(c.connected ? QStringLiteral("verbunden") : QStringLiteral("bereit")))
            << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(run.process.processId()), c.signal);
        run.finish();
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        // For example, SIGTERM (15) must end with 143.
        EXPECT_EQ(run.process.exitCode(), 128 + c.signal)
            << run.process.readAllStandardError().toStdString();
        if (c.connected) { // the engine was still up when the window closed
            EXPECT_TRUE(run.out.contains(QStringLiteral("Abfrage beim Schliessen: ok\n")))
                << run.out.toStdString();
        }
        // The child writes program path plus ".INI" beside itself, which is why placeProgram gives
        // it its own folder. The key must hold the data path in both modes.
        EXPECT_EQ(TIniFile(program + QStringLiteral(".INI"))
                      .ReadString(QStringLiteral("Datenbank"), QStringLiteral("Name")),
                  expectedPath);
        if (db) { // the child let go of the file
            // Opening a fresh connection to the same file shows that the child released it.
            testdb::Connection again(db->path());
            EXPECT_TRUE(again.db->Connected());
        }
    }
}

TEST(Signals, TheProgramItselfEndsWith128PlusTheSignal) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/signals-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString program = placeProgram(QStringLiteral(QUANDOR_BINARY), dir);
    for (const int signal : {SIGTERM, SIGHUP}) {
        ChildRun run(program, {}, childEnvironment());
        // Both rounds wait for the SIGHUP handler as the sign that handlers are in place, even
        // when SIGTERM is sent next. Each round starts a new process in the same folder.
        ASSERT_TRUE(run.waitForHandler(SIGHUP)) << run.process.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(run.process.processId()), signal);
        run.finish();
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 128 + signal);
    }
}

TEST(GermanTexts, QtsOwnButtonsAndMenusAndTheHelp) {
    InstallGermanQtTexts();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), u"Abbrechen"_qs);
    // Standard button texts may carry an ampersand for the mnemonic, so it is removed before
    // comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), u"Ja"_qs);
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text().remove(u'&').section(u'\t', 0, 0);
    EXPECT_TRUE(items.contains(u"Einfügen"_qs)) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(u"Alles auswählen"_qs)) << items.join(u'|').toStdString();

    const QString help = helpText();
    for (const char* words : {"Aufruf: quandor", "Ende-Codes", "Fehlerdatei enthält",
                              "keine Anzeige", "  3  ", "128 + Signal", "Abgebrochen"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(words))) << words;
    // Given the arguments, the no-display text suggests the same call prefixed with xvfb-run.
    EXPECT_TRUE(noDisplayText({u"Auftrag.fr3"_qs}).contains(u"xvfb-run quandor Auftrag.fr3"_qs));
}
