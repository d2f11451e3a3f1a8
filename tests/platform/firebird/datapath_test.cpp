/*
 * Checks how a database name is split into server and file, and how the server login is read. The
 * parameterised cases show when a name counts as remote. A host before a colon, optionally
 * followed by /port, makes the name remote. A drive letter, a relative name or an absolute path
 * stays local. ReadServerLogin refuses a login file that group or others may read, and reads
 * user_name and password from a private one. It reports found as false for a missing file and
 * prefers the ISC_USER and ISC_PASSWORD environment variables over the file.
 */
#include "platform/firebird/datapath.h"
#include "platform/firebird/fiberror.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

// One expected split; an empty host or port means the input gave none.
struct PathCase {
    const char16_t* input;
    bool remote;
    const char16_t* host;
    const char16_t* port;
    const char16_t* path;
};

class DataPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DataPath, LocalFileOrServer) {
    const auto& c = GetParam();
    const TDataPath p = ParseDataPath(QString::fromUtf16(c.input));
    EXPECT_EQ(p.remote, c.remote);
    EXPECT_EQ(p.host, QString::fromUtf16(c.host));
    EXPECT_EQ(p.port, QString::fromUtf16(c.port));
    EXPECT_EQ(p.path, QString::fromUtf16(c.path));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DataPath,
    ::testing::Values(PathCase{u"/daten/KELO.FDB", false, u"", u"", u"/daten/KELO.FDB"},
                      PathCase{u"KELO.FDB", false, u"", u"", u"KELO.FDB"},
                      PathCase{u"D:\\Daten\\KELO.FDB", false, u"", u"", u"D:\\Daten\\KELO.FDB"},
                      PathCase{u"server:/daten/KELO.FDB", true, u"server", u"", u"/daten/KELO.FDB"},
                      PathCase{u"db.firma.de/3051:/daten/KELO.FDB", true, u"db.firma.de", u"3051",
                               u"/daten/KELO.FDB"},
                      PathCase{u"srv:kelo", true, u"srv", u"", u"kelo"}));

TEST(ServerLogin, PasswordFileOnlyWhenPrivate) {
    // The variables are cleared first so that the file, not the environment, supplies the login
    // below.
    qunsetenv("ISC_PASSWORD");
    qunsetenv("ISC_USER");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"firebird.conf"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("user_name=KELO\npassword=geheim\n");
    f.close();
    // Group and others may read the file now, so the next read must throw rather than return the
    // password.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_THROW(ReadServerLogin(file), EFIBClientError);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const TServerLogin login = ReadServerLogin(file);
    EXPECT_TRUE(login.found);
    EXPECT_EQ(login.user, u"KELO"_s);
    EXPECT_EQ(login.password, u"geheim"_s);
    EXPECT_FALSE(ReadServerLogin(dir.filePath(u"none.conf"_s)).found);

    // Firebird's own variables come first
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", "aus-der-umgebung");
    const TServerLogin env = ReadServerLogin(file);
    EXPECT_EQ(env.user, u"SYSDBA"_s);
    EXPECT_EQ(env.password, u"aus-der-umgebung"_s);
    // Cleared again so that the environment holds no login after this test.
    qunsetenv("ISC_PASSWORD");
    qunsetenv("ISC_USER");
}
