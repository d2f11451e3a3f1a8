/*
 * Prepares and runs a private Firebird 3 server for tests on top of Debian's installed server.
 * PrepareServerFolder stops any server recorded for the folder and wipes it, then picks a free
 * loopback port and writes a configuration root that links Debian's files. It also creates a
 * security database with a random SYSDBA password through isql-fb and records the password and
 * port in files. ServerProcess::start launches the server under timeout with environment variables
 * pointing at that root, records the process id in server.pid and waits until the port accepts
 * connections, so StopServerOf in a later process can stop it. Failures throw std::runtime_error
 * through fail.
 */
#include "fbserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quandor::testserver {

namespace {

// Where Debian installs the server's root (messages, character sets, plugin settings).
const QString kDebianRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kServerBinary = QStringLiteral("/usr/sbin/firebird");

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back before the
// socket is closed.
int freeLocalPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) fail(QStringLiteral("no socket"));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    ::close(s);
    if (!ok) fail(QStringLiteral("no free port on 127.0.0.1"));
    return ntohs(addr.sin_port);
}

bool acceptsConnections(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
}

// NewOnly makes the call fail on an existing file, so callers wipe or remove first, as start does
// with server.pid. The default mode is owner read-write and read for everyone else.
void writeFile(const QString& path, const QByteArray& content,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther) {
    QFile f(path);
    // Permissions are set before anything is written, so that no one can read the password.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !f.setPermissions(permissions) ||
        f.write(content) != content.size() || !f.flush())
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

// Builds 20 characters drawn by the system generator from an alphabet that leaves out l, I, O, 0
// and 1. sizeof minus 1 excludes the terminating zero from the draw.
QString randomPassword() {
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 20; ++i)
        out += QLatin1Char(
            alphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof alphabet - 1))]);
    return out;
}

// FIREBIRD, FIREBIRD_LOCK and FIREBIRD_TMP point the server and isql-fb at the folder's own root,
// lock and temp folders; isServerOf later recognises a server by its FIREBIRD_LOCK entry. The
// caller's ISC_USER and ISC_PASSWORD never reach these processes.
QProcessEnvironment serverEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), folder + QStringLiteral("/root"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), folder + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), folder + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    // The sanitizer settings of the test run are no business of the server.
    env.remove(QStringLiteral("LD_PRELOAD"));
    return env;
}

// The configuration root: our firebird.conf and databases.conf, everything else (messages,
// character sets, plugin list, trace settings) linked from Debian's root.
void writeRoot(const QString& folder, int port) {
    const QString root = folder + QStringLiteral("/root");
    if (!QDir().mkpath(root)) fail(QStringLiteral("cannot create %1").arg(root));
    const QDir debian(kDebianRoot);
    // Checked before any link is made, so a missing installation fails with the package name
    // rather than a link error.
    if (!debian.exists(QStringLiteral("firebird.msg")) || !QFileInfo(kServerBinary).isExecutable())
        fail(QStringLiteral("the Firebird 3 server is not installed (package firebird3.0-server)"));
    for (const QString& entry :
         debian.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        // These entries are written or copied below; a link in their place would make writeFile
        // fail, since it refuses an existing file.
        if (entry == u"firebird.conf" || entry == u"databases.conf" || entry == u"intl") continue;
        if (!QFile::link(debian.filePath(entry), root + u'/' + entry))
            fail(QStringLiteral("cannot link %1").arg(entry));
    }
    // The server reads the character set list from Debian's folder but loads the module from
    // under our root, and refuses a linked one ("CHARACTER SET WIN1252 is not defined"): a copy.
    const QString intl = QStringLiteral("/intl/libfbintl.so");
    if (!QDir().mkpath(root + QStringLiteral("/intl")) ||
        !QFile::copy(kDebianRoot + intl, root + intl))
        fail(QStringLiteral("cannot copy %1").arg(kDebianRoot + intl));
    // DatabaseAccess Restrict confines databases to the folder's db, so dataPath must name a file
    // there, and RemoteBindAddress keeps the server on loopback. databases.conf maps security.db
    // to the same file with remote access off.
    const QString security = folder + QStringLiteral("/security3.fdb");
    writeFile(root + QStringLiteral("/firebird.conf"),
              QStringLiteral("RemoteServicePort = %1\n"
                             "RemoteBindAddress = 127.0.0.1\n"
                             "SecurityDatabase = %2\n"
                             "DatabaseAccess = Restrict %3\n"
                             "AuthServer = Srp\n"
                             "UserManager = Srp\n")
                  .arg(port)
                  .arg(security, folder + QStringLiteral("/db"))
                  .toUtf8());
    writeFile(root + QStringLiteral("/databases.conf"),
              QStringLiteral("security.db = %1\n{\n    RemoteAccess = false\n}\n")
                  .arg(security)
                  .toUtf8());
}

// The security database with the one user SYSDBA, made by the embedded engine under the
// folder's own configuration.
void createSecurityDatabase(const QString& folder, const QString& password) {
    // -b stops the script at the first error with a non-zero exit code, which fails the call with
    // isql's merged output; a run longer than 60 s fails as well.
    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment(folder));
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")});
    const QString script = QStringLiteral("create database '%1/security3.fdb' user 'SYSDBA';\n"
                                          "create user SYSDBA password '%2' using plugin Srp;\n"
                                          "commit;\n")
                               .arg(folder, password);
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        fail(QStringLiteral("security database not created: %1")
                 .arg(QString::fromLocal8Bit(isql.readAll())));
}

// Signal 0 only probes whether the process exists, and a zombie still passes that test. So the
// state letter in /proc/<pid>/stat is read: it follows the last ')' after a space, because the
// process name in parentheses may itself contain ')'. For example, ') Z' marks a zombie. Ids of 0
// or less count as dead, so a detached or stopped object never signals anything.
bool processAlive(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    // A child that has ended but is not reaped yet counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// Whether the process is a server of this folder (a recorded id may have been reused).
bool isServerOf(pid_t pid, const QString& folder) {
    QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!env.open(QIODevice::ReadOnly)) return false;
    const QByteArray wanted = "FIREBIRD_LOCK=" + QFile::encodeName(folder) + "/lock";
    return env.readAll().split('\0').contains(wanted);
}

QString pidFile(const QString& folder) {
    return folder + QStringLiteral("/server.pid");
}

// Returns at once for a process already gone. Otherwise it sends SIGTERM and polls every 20 ms.
// After 15 s, each poll sends SIGKILL to the process group named by the id and to the process
// itself; after 30 s it throws.
void stopProcess(pid_t pid) {
    if (!processAlive(pid)) return;
    ::kill(pid, SIGTERM);
    QElapsedTimer t;
    t.start();
    while (processAlive(pid)) {
        if (t.elapsed() > 15000) ::kill(-pid, SIGKILL), ::kill(pid, SIGKILL);
        if (t.elapsed() > 30000) fail(QStringLiteral("server %1 does not end").arg(pid));
        QThread::msleep(20);
    }
}

} // namespace

QString ServerFolder::passwordFile() const {
    return folder + QStringLiteral("/quandor/firebird.conf");
}

// Reads the line PrepareServerFolder wrote; mid(9) drops the nine characters of "password=".
// Throws when the file or the line is missing.
QString ServerFolder::password() const {
    QFile f(passwordFile());
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("no password file in %1").arg(folder));
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("password=")) return QString::fromUtf8(line.mid(9));
    fail(QStringLiteral("no password in %1").arg(passwordFile()));
}

QString ServerFolder::databaseFile(const QString& name) const {
    return folder + QStringLiteral("/db/") + name;
}

QString ServerFolder::dataPath(const QString& name) const {
    return QStringLiteral("127.0.0.1/%1:").arg(port) + databaseFile(name);
}

// Only the port file is read. Content that is not a number gives port 0.
ServerFolder ServerFolder::load(const QString& folder) {
    QFile f(folder + QStringLiteral("/port"));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no test server prepared in %1").arg(folder));
    ServerFolder s;
    s.folder = QDir(folder).absolutePath();
    s.port = f.readAll().trimmed().toInt();
    return s;
}

// The order matters: the old server stops before its folder is removed, the port is chosen before
// writeRoot puts it into firebird.conf, and the password is recorded only once the security
// database exists. The port file comes last, so load finds a folder only when it is complete. The
// quandor folder is owner-only because it holds the password.
ServerFolder PrepareServerFolder(const QString& path) {
    ServerFolder s;
    s.folder = QDir(path).absolutePath();
    StopServerOf(s.folder);
    QDir(s.folder).removeRecursively();
    for (const char* sub : {"lock", "tmp", "db", "quandor"})
        if (!QDir().mkpath(s.folder + u'/' + QLatin1String(sub)))
            fail(QStringLiteral("cannot create %1").arg(s.folder));
    QFile::setPermissions(s.folder + QStringLiteral("/quandor"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    s.port = freeLocalPort();
    writeRoot(s.folder, s.port);
    const QString password = randomPassword();
    createSecurityDatabase(s.folder, password);
    writeFile(s.passwordFile(),
              QStringLiteral("user_name=SYSDBA\npassword=%1\n").arg(password).toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner);
    writeFile(s.folder + QStringLiteral("/port"), QByteArray::number(s.port) + '\n');
    return s;
}

ServerProcess::~ServerProcess() {
    try {
        stop();
    } catch (const std::exception&) {
        // the server's own time limit ends it
    }
}

bool ServerProcess::running() const {
    return processAlive(m_pid);
}

// A running server makes start a no-op. The recorded id is that of timeout, the detached parent of
// the server; -k 10 has timeout kill the server 10 s after the lifetime's SIGTERM if it is still
// running.
void ServerProcess::start(int lifetimeSeconds) {
    if (running()) return;
    QProcess p;
    p.setProcessEnvironment(serverEnvironment(m_folder.folder));
    p.setProgram(QStringLiteral("timeout"));
    // timeout passes a SIGTERM on to the server and kills it when the lifetime is over.
    p.setArguments({QStringLiteral("-k"), QStringLiteral("10"), QString::number(lifetimeSeconds),
                    kServerBinary});
    p.setWorkingDirectory(m_folder.folder);
    // Both streams append to one log, which the start failure message points to.
    p.setStandardOutputFile(m_folder.folder + QStringLiteral("/server.log"), QIODevice::Append);
    p.setStandardErrorFile(m_folder.folder + QStringLiteral("/server.log"), QIODevice::Append);
    qint64 pid = 0;
    if (!p.startDetached(&pid)) fail(QStringLiteral("cannot start %1").arg(kServerBinary));
    m_pid = static_cast<pid_t>(pid);
    // Removed first because writeFile refuses an existing file; the id is kept in the folder so
    // that StopServerOf in another process can find it.
    QFile::remove(pidFile(m_folder.folder));
    writeFile(pidFile(m_folder.folder), QByteArray::number(pid) + '\n');
    QElapsedTimer t;
    t.start();
    // Polls every 20 ms. A server that exits during start throws at once; after 30 s the server is
    // stopped and start throws.
    while (!acceptsConnections(m_folder.port)) {
        if (!running())
            fail(QStringLiteral("the server ended at start; see %1/server.log")
                     .arg(m_folder.folder));
        if (t.elapsed() > 30000) {
            stop();
            fail(QStringLiteral("the server does not listen on port %1").arg(m_folder.port));
        }
        QThread::msleep(20);
    }
}

// m_pid is reset only when stopProcess returns; if stopProcess throws, the id stays, so the
// destructor tries again.
void ServerProcess::stop() {
    stopProcess(m_pid);
    m_pid = 0;
}

// No pid file means there is nothing to stop. The recorded id must belong to a server of this
// folder before any signal is sent, so an unrelated process that reuses the id is left alone.
void StopServerOf(const QString& folder) {
    QFile f(pidFile(folder));
    if (!f.open(QIODevice::ReadOnly)) return;
    const pid_t pid = static_cast<pid_t>(f.readAll().trimmed().toLongLong());
    if (isServerOf(pid, QDir(folder).absolutePath())) stopProcess(pid);
}

} // namespace quandor::testserver
