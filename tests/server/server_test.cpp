// The run's Firebird server, and how a program process logs in to it.
#include "serverfixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quandor;
using namespace quandor::servertest;

namespace {

class Server : public ServerTest {};

// The password reaches the program through ISC_PASSWORD or the owner-only password file
// (~/.config/quandor/firebird.conf, here under XDG_CONFIG_HOME), and nowhere else.
TEST_F(Server, ProgramLogsInThroughTheEnvironmentOrTheOwnerOnlyFile) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir().mkpath(home.filePath(u"quandor"_s)));
    const QString file = home.filePath(u"quandor/firebird.conf"_s);
    ASSERT_TRUE(QFile::copy(server().passwordFile(), file));
    const QString otherHome = home.filePath(u"empty"_s);

    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> env;
        QFile::Permissions filePermissions;
        const char16_t* error; // part of the error, empty when the login succeeds
    };
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const std::vector<Case> cases = {
        {"environment", {{u"XDG_CONFIG_HOME"_s, otherHome}}, owner, u""},
        {"password file",
         {{u"ISC_USER"_s, u""_s}, {u"ISC_PASSWORD"_s, u""_s}, {u"XDG_CONFIG_HOME"_s, home.path()}},
         owner,
         u""},
        {"file others may read",
         {{u"ISC_USER"_s, u""_s}, {u"ISC_PASSWORD"_s, u""_s}, {u"XDG_CONFIG_HOME"_s, home.path()}},
         owner | QFile::ReadGroup | QFile::ReadOther,
         u"darf nur für ihren Besitzer lesbar sein"},
        {"no password",
         {{u"ISC_USER"_s, u""_s}, {u"ISC_PASSWORD"_s, u""_s}, {u"XDG_CONFIG_HOME"_s, otherHome}},
         owner,
         u"Your user name and password are not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::setPermissions(file, c.filePermissions));
        Program p(c.env);
        const QJsonObject a = p.call({u"connect"_s, kelo()});
        const QString error = QString::fromUtf16(c.error);
        if (error.isEmpty()) {
            EXPECT_TRUE(a[u"ok"_s].toBool()) << a[u"error"_s].toString().toStdString();
            EXPECT_EQ(p.ok({u"open"_s, u"KUNDEN"_s, u"NR"_s}).toString(), u"1"_s);
        } else {
            EXPECT_FALSE(a[u"ok"_s].toBool());
            EXPECT_TRUE(a[u"error"_s].toString().contains(error))
                << a[u"error"_s].toString().toStdString();
        }
    }
}

// The database is served by our server on its port: the attachment is a TCP one.
TEST_F(Server, DemoDatabaseIsServedOverTcp) {
    const auto r = row(u"select MON$REMOTE_PROTOCOL, MON$REMOTE_ADDRESS from MON$ATTACHMENTS "
                       u"where MON$ATTACHMENT_ID = CURRENT_CONNECTION"_s);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].toString().trimmed(), u"TCPv4"_s);
    EXPECT_TRUE(r[1].toString().startsWith(u"127.0.0.1/"_s)) << r[1].toString().toStdString();
    EXPECT_GE(count(u"select count(*) from KUNDEN"_s), 100);
}

} // namespace
