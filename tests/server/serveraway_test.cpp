// A server that goes away under a program holding an open table and an edit, and comes back.
#include "demodb.h"
#include "platform/data/dataset.h"
#include "serverfixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quandor;
using namespace quandor::servertest;

namespace {

// A server of this test alone: stopping it must not disturb the tests beside it.
class ServerAway : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = testserver::PrepareServerFolder(dir.filePath(u"server"_s));
        server = std::make_unique<testserver::ServerProcess>(folder);
        server->start(600);
        login = {{u"ISC_USER"_s, u"SYSDBA"_s}, {u"ISC_PASSWORD"_s, folder.password()}};
        for (const auto& [name, value] : login)
            qputenv(name.toUtf8().constData(), value.toUtf8());
        demo::CreateDemoDatabase(folder.dataPath(u"KELO.FDB"_s), 20);
    }
    QString ort(int nr) {
        testdb::Connection c(folder.dataPath(u"KELO.FDB"_s));
        return c.row(u"select ORT from KUNDEN where NR = "_s + QString::number(nr))
            .at(0)
            .toString();
    }
    // Runs a command that fails now that the server is gone; it must fail soon.
    QJsonObject failsSoon(Program& p, const QStringList& words) {
        QElapsedTimer t;
        t.start();
        const QJsonObject a = p.call(words);
        EXPECT_LT(t.elapsed(), 10000) << words.join(u' ').toStdString() << " waited";
        EXPECT_FALSE(a[u"ok"_s].toBool());
        return a;
    }

    QTemporaryDir dir;
    testserver::ServerFolder folder;
    std::unique_ptr<testserver::ServerProcess> server;
    std::vector<std::pair<QString, QString>> login;
};

TEST_F(ServerAway, EditSurvivesAServerRestart) {
    Program p(login);
    p.ok({u"connect"_s, folder.dataPath(u"KELO.FDB"_s)});
    EXPECT_TRUE(p.ok({u"operator"_s, u"SA"_s, u"PC9"_s}).toBool());
    p.ok({u"open"_s, u"KUNDEN"_s, u"NR"_s});
    p.ok({u"locate"_s, u"NR"_s, u"3"_s});
    p.ok({u"edit"_s});
    p.ok({u"set"_s, u"ORT"_s, u"Gespeichert"_s});
    p.ok({u"post"_s});
    p.ok({u"locate"_s, u"NR"_s, u"4"_s});
    p.ok({u"edit"_s});
    p.ok({u"set"_s, u"ORT"_s, u"Noch offen"_s});

    server->stop();
    const QJsonObject post = failsSoon(p, {u"post"_s});
    const QString message = post[u"error"_s].toString();
    // A German sentence says what failed and what to do, Firebird's own words beneath.
    EXPECT_TRUE(message.startsWith(u"Die Verbindung zum Datenbankserver ist abgebrochen"_s))
        << message.toStdString();
    EXPECT_TRUE(
        message.contains(u"verbinden Sie sich neu.\n\nError writing data to the connection"_s))
        << message.toStdString();
    // The edit is still there with what the user typed.
    EXPECT_EQ(p.ok({u"state"_s}).toInt(), dsEdit);
    EXPECT_EQ(p.ok({u"get"_s, u"ORT"_s}).toString(), u"Noch offen"_s);
    // Connecting again fails at once while the server is down.
    const QString refused = failsSoon(p, {u"reconnect"_s})[u"error"_s].toString();
    EXPECT_TRUE(refused.contains(u"Unable to complete network request"_s)) << refused.toStdString();

    server->start(600);
    EXPECT_EQ(ort(3), u"Gespeichert"_s) << "a posted change was lost";
    p.ok({u"reconnect"_s});
    p.ok({u"post"_s});
    EXPECT_EQ(ort(4), u"Noch offen"_s);
    p.ok({u"locate"_s, u"NR"_s, u"5"_s});
    p.ok({u"edit"_s});
    p.ok({u"cancel"_s});
}

// A server that takes the connection but never answers (frozen): the connect gives up after
// its timeout instead of holding the program for minutes.
TEST(ServerFrozen, ConnectGivesUp) {
    // Listens, never accepts or answers.
    const int frozen = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(frozen, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(frozen, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(frozen, 4), 0);
    ASSERT_EQ(::getsockname(frozen, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);
    Program p({{u"ISC_USER"_s, u"SYSDBA"_s}, {u"ISC_PASSWORD"_s, u"x"_s}});
    QElapsedTimer t;
    t.start();
    const QJsonObject a = p.call({u"connect"_s, u"127.0.0.1/%1:/tmp/KELO.FDB"_s.arg(port)});
    EXPECT_FALSE(a[u"ok"_s].toBool());
    EXPECT_LT(t.elapsed(), 40000);
    ::close(frozen);
}

} // namespace
