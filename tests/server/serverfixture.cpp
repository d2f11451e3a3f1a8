/*
 * Runs the helpers of the server tests. Program starts the table driver as a child process with an
 * adjusted environment, writes each command as one tab-separated line and reads its answer as one
 * JSON line. ServerTest loads the run's server folder once, exports its login for itself and every
 * child, and gives each test an administrator attachment that commits after every call. send and
 * receive split call so several programs can each get a command before any answer is awaited.
 */
#include "serverfixture.h"

#include "platform/firebird/datapath.h"

#include <QJsonDocument>

namespace quandor::servertest {

// Shared by every ServerTest suite; created on the first SetUpTestSuite and kept to the end of the
// run.
std::unique_ptr<testserver::ServerFolder> ServerTest::s_server;

Program::Program(const std::vector<std::pair<QString, QString>>& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env)
        value.isEmpty() ? e.remove(name) : e.insert(name, value);
    m_process.setProcessEnvironment(e);
    // The driver's stderr goes to the test's own stderr, so stdout carries only JSON answer lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUANDOR_TABLEDRIVER), {});
    if (!m_process.waitForStarted(20000)) ADD_FAILURE() << "table driver did not start";
}

Program::~Program() {
    if (m_process.state() == QProcess::NotRunning) return;
    // With its stdin closed the driver reads end of input and quits its event loop; it is killed
    // only if that takes over 20 s.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(20000)) m_process.kill(), m_process.waitForFinished(5000);
}

void Program::send(const QStringList& words) {
    m_process.write(words.join(u'\t').toUtf8() + '\n');
    // Written now, not when this process next waits for it: programs must run side by side.
    m_process.waitForBytesWritten(5000);
    m_last = words.join(u' ');
}

QJsonObject Program::receive(int ms) {
    // Data may arrive in pieces, so this waits until a whole line is buffered.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(ms)) {
            ADD_FAILURE() << "no answer to " << m_last.toStdString();
            m_process.kill();
            m_process.waitForFinished(5000);
            // Shaped like a driver answer, so callers that check "ok" fail in the usual way.
            return {{u"ok"_s, false}, {u"error"_s, u"no answer"_s}};
        }
    }
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

QJsonObject Program::call(const QStringList& words) {
    send(words);
    return receive();
}

QJsonValue Program::ok(const QStringList& words) {
    const QJsonObject a = call(words);
    EXPECT_TRUE(a[u"ok"_s].toBool())
        << words.join(u' ').toStdString() << ": " << QJsonDocument(a).toJson().toStdString();
    return a[u"value"_s];
}

bool Program::ends(int ms) {
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
}

QStringList boxTexts(const QJsonObject& answer) {
    QStringList out;
    for (const QJsonValue& b : answer[u"boxes"_s].toArray())
        out << b.toObject()[u"text"_s].toString();
    return out;
}

QStringList strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray())
        out << v.toString();
    return out;
}

void ServerTest::SetUpTestSuite() {
    if (!s_server)
        s_server = std::make_unique<testserver::ServerFolder>(
            testserver::ServerFolder::load(QStringLiteral(QUANDOR_TEST_SERVER_DIR)));
    // The login reaches this process and the programs it starts through Firebird's own
    // variables, read from the owner-only password file of the run.
    const TServerLogin login = ReadServerLogin(s_server->passwordFile());
    qputenv("ISC_USER", login.user.toUtf8());
    qputenv("ISC_PASSWORD", login.password.toUtf8());
}

void ServerTest::SetUp() {
    m_admin = std::make_unique<testdb::Connection>(kelo());
}

void ServerTest::exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params) {
    m_admin->exec(sql, params);
    // Committing at once lets the programs, on their own attachments, see the change.
    m_admin->tr->Commit();
}

std::vector<Variant> ServerTest::row(const QString& sql,
                                     const std::vector<std::pair<QString, Variant>>& params) {
    auto r = m_admin->row(sql, params);
    m_admin->tr->Commit();
    return r;
}

std::unique_ptr<Program> ServerTest::program() {
    auto p = std::make_unique<Program>();
    p->ok({u"connect"_s, kelo()});
    return p;
}

} // namespace quandor::servertest
