/*
 * Checks the version classifier against a table of version records, then the Linux-side probes.
 * ClassifyWinVersion only maps a TOsVersionRecord onto a TWinVersion_Info, so the parameterized
 * suite can cover platform ids, version pairs, product types and suite masks without the real
 * system. nt builds an extended record with a product type and suite mask, and plain builds one
 * that can carry only the registry product text. The LinuxProbe tests compare the live probes with
 * what the host reports, and the RemoteSession tests feed hand-built environments to the
 * remote-session detection.
 */
#include "basis/winversion.h"

#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <cctype>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

// system is only a label, used for the generated test names, printing and failure messages. The
// three numbers are the expected WinVersion, ProductKind and VersionFlags.
struct VersionCase {
    const char* system;
    TOsVersionRecord record;
    quint8 winVersion;
    quint8 productKind;
    quint8 flags;
};

// Uses platform id 2, as every NT row of the table does, and sets Extended. The classification
// test further down shows that product type and suite mask count only when Extended is set.
TOsVersionRecord nt(quint32 major, quint32 minor, quint8 productType, quint16 suites) {
    TOsVersionRecord r;
    r.PlatformId = 2;
    r.MajorVersion = major;
    r.MinorVersion = minor;
    r.ProductType = productType;
    r.SuiteMask = suites;
    r.Extended = true;
    return r;
}

// Leaves product type and suite mask unset. The registry text defaults to empty.
TOsVersionRecord plain(quint32 platform, quint32 major, quint32 minor, const char* registry = "") {
    TOsVersionRecord r;
    r.PlatformId = platform;
    r.MajorVersion = major;
    r.MinorVersion = minor;
    r.RegistryProductType = QLatin1String(registry);
    return r;
}

class Classification : public ::testing::TestWithParam<VersionCase> {};

// Besides the table's three expectations, the major and minor version must be copied unchanged for
// every row.
TEST_P(Classification, VersionEditionAndFlags) {
    const VersionCase& c = GetParam();
    TWinVersion_Info info;
    ClassifyWinVersion(c.record, info);
    EXPECT_EQ(info.WinVersion, c.winVersion) << c.system;
    EXPECT_EQ(info.ProductKind, c.productKind) << c.system;
    EXPECT_EQ(info.VersionFlags, c.flags) << c.system;
    EXPECT_EQ(info.MajorVersion, c.record.MajorVersion);
    EXPECT_EQ(info.MinorVersion, c.record.MinorVersion);
}

// Short aliases keep the table rows on one line each.
constexpr quint8 TS = wvfTerminalServices;
constexpr quint8 DC = wvfDomainController;
constexpr quint8 BO = wvfBackOffice;

// Rows worth noting: the blade bit together with the terminal bit gives kind 4 plus the TS flag
// instead of kind 8. Both small-business bits give 9, the same as the plain bit. Product type 2
// adds the DC flag. Pairs outside the known ones (5.2 with product type 1, and 6.0) give
// WinVersion 0, yet product type 3 still yields kind 4.
INSTANTIATE_TEST_SUITE_P(
    Table, Classification,
    ::testing::Values(
        VersionCase{"Win32s", plain(0, 3, 1), 1, 0, 0},
        VersionCase{"Windows 95", plain(1, 4, 0), 2, 0, 0},
        VersionCase{"Windows 98", plain(1, 4, 10), 3, 0, 0},
        VersionCase{"Windows Me", plain(1, 4, 90), 4, 0, 0},
        VersionCase{"unknown 9x", plain(1, 4, 50), 0, 0, 0},
        VersionCase{"NT 4 workstation", nt(4, 0, 1, 0), 5, 1, 0},
        VersionCase{"NT 3.51 registry WinNT", plain(2, 3, 51, "WinNT"), 5, 1, 0},
        VersionCase{"NT 4 registry LANMANNT", plain(2, 4, 0, "LANMANNT"), 5, 4, 0},
        VersionCase{"NT 4 registry ServerNT", plain(2, 4, 0, "servernt"), 5, 5, 0},
        VersionCase{"NT 4 registry unknown", plain(2, 4, 0, "Other"), 5, 0, 0},
        VersionCase{"2000 Professional", nt(5, 0, 1, 0), 6, 3, 0},
        VersionCase{"2000 Server", nt(5, 0, 3, 0), 6, 4, 0},
        VersionCase{"2000 Server with Terminal Services", nt(5, 0, 3, suiteTerminal), 6, 4, TS},
        VersionCase{"2000 domain controller", nt(5, 0, 2, 0), 6, 4, DC},
        VersionCase{"2000 Advanced Server", nt(5, 0, 3, suiteEnterprise), 6, 5, 0},
        VersionCase{"2000 Datacenter", nt(5, 0, 3, suiteDatacenter | suiteEnterprise), 6, 7, 0},
        VersionCase{"2000 Server BackOffice", nt(5, 0, 3, suiteBackOffice), 6, 4, BO},
        VersionCase{"2000 personal suite", nt(5, 0, 1, suitePersonal), 6, 0, 0},
        VersionCase{"XP Home", nt(5, 1, 1, suitePersonal), 7, 2, 0},
        VersionCase{"XP Professional", nt(5, 1, 1, 0), 7, 3, 0},
        VersionCase{"XP Professional remote desktop", nt(5, 1, 1, suiteTerminal), 7, 3, TS},
        VersionCase{"Server 2003", nt(5, 2, 3, 0), 8, 4, 0},
        VersionCase{"Server 2003 Enterprise", nt(5, 2, 3, suiteEnterprise), 8, 6, 0},
        VersionCase{"Server 2003 Web", nt(5, 2, 3, suiteBlade), 8, 8, 0},
        VersionCase{"Server 2003 blade with TS", nt(5, 2, 3, suiteBlade | suiteTerminal), 8, 4, TS},
        VersionCase{"Small Business Server", nt(5, 2, 3, suiteSmallBusiness), 8, 9, 0},
        VersionCase{"SBS restricted", nt(5, 2, 3, suiteSmallBusinessRestricted), 8, 10, 0},
        VersionCase{"SBS both bits", nt(5, 2, 3, suiteSmallBusiness | suiteSmallBusinessRestricted),
                    8, 9, 0},
        VersionCase{"Server 2003 DC", nt(5, 2, 2, 0), 8, 4, DC},
        VersionCase{"5.2 workstation", nt(5, 2, 1, 0), 0, 0, 0},
        VersionCase{"Vista", nt(6, 0, 1, 0), 0, 0, 0},
        VersionCase{"Server 2008", nt(6, 0, 3, 0), 0, 4, 0},
        VersionCase{"product type 4", nt(5, 0, 4, 0), 6, 0, 0},
        VersionCase{"Linux", plain(PlatformLinux, 6, 1), 0, 0, 0}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character of the label becomes "_".
        std::string name = info.param.system;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Lets gtest print a failing parameter by its label instead of dumping the struct's bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.system;
}

// Version 6.1 is unknown to the table, yet the build number and service pack are still copied, and
// CSDVersion is cut from 200 characters to 128. Clearing Extended then resets the flags and
// service pack to 0.
TEST(Classification, FieldsCopiedAndExtendedOnlyParts) {
    TOsVersionRecord r = nt(6, 1, 1, suiteTerminal | suiteBackOffice);
    r.BuildNumber = 7601;
    r.CSDVersion = QString(200, u'S');
    r.ServicePackMajor = 1;
    r.ServicePackMinor = 2;
    TWinVersion_Info info;
    ClassifyWinVersion(r, info);
    EXPECT_EQ(info.WinVersion, 0);
    EXPECT_EQ(info.BuildNumber, 7601u);
    EXPECT_EQ(info.CSDVersion.size(), 128);
    EXPECT_EQ(info.ServicePackMajor, 1);
    EXPECT_EQ(info.ServicePackMinor, 2);

    r.Extended = false;
    TWinVersion_Info basic;
    basic.ProductKind = 3; // the registry text below leaves it as given
    basic.VersionFlags = TS;
    ClassifyWinVersion(r, basic);
    EXPECT_EQ(basic.ProductKind, 3);
    EXPECT_EQ(basic.VersionFlags, 0);
    EXPECT_EQ(basic.ServicePackMajor, 0);
}

// On Linux the probe reports no Windows version and no product kind. It takes major and minor from
// the first two numbers of the kernel version, and sets the terminal flag exactly when the real
// environment counts as remote.
TEST(LinuxProbe, ReportsNoWindowsAndTheKernelVersion) {
    TWinVersion_Info info;
    GetWinVersionInfo(info);
    EXPECT_EQ(info.WinVersion, 0);
    EXPECT_EQ(info.ProductKind, 0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QSysInfo::kernelVersion());
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(info.MajorVersion, m.captured(1).toUInt());
    EXPECT_EQ(info.MinorVersion, m.captured(2).toUInt());
    EXPECT_EQ(info.hasFlag(wvfTerminalServices),
              IsRemoteSession(QProcessEnvironment::systemEnvironment()));
}

// Each folder kind must exist and end in exactly one slash. Current must equal the current path
// with a slash added, and there is no registry product text on this host.
TEST(LinuxProbe, SystemFoldersEndWithASlash) {
    for (TSystemFolderKind kind : {TSystemFolderKind::Windows, TSystemFolderKind::Temp,
                                   TSystemFolderKind::System, TSystemFolderKind::Current}) {
        const QString folder = SystemFolder(kind);
        EXPECT_TRUE(folder.endsWith(u'/')) << folder.toStdString();
        EXPECT_FALSE(folder.endsWith(QLatin1String("//"))) << folder.toStdString();
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    }
    EXPECT_EQ(SystemFolder(TSystemFolderKind::Current), QDir::currentPath() + u'/');
    EXPECT_EQ(ReadProductType(), QString());
}

// SSH_CONNECTION wins over SSH_CLIENT, and its first field is the address, IPv6 included. A
// DISPLAY host before the colon counts as remote unless it is empty, localhost or a socket path.
// XRDP_SESSION marks the session remote without an address, and a value of only spaces gives
// nothing.
TEST(RemoteSession, ClientAddressFromTheLoginEnvironment) {
    const struct {
        std::vector<std::pair<const char*, const char*>> vars;
        const char* client;
        bool remote;
    } cases[] = {
        {{}, "", false},
        {{{"SSH_CONNECTION", "192.168.1.20 51234 192.168.1.1 22"}}, "192.168.1.20", true},
        {{{"SSH_CLIENT", "fe80::1 51234 22"}}, "fe80::1", true},
        {{{"SSH_CONNECTION", "10.0.0.2 1 10.0.0.1 22"}, {"SSH_CLIENT", "10.9.9.9 1 22"}},
         "10.0.0.2",
         true},
        {{{"DISPLAY", "thinclient7:0.0"}}, "thinclient7", true},
        {{{"DISPLAY", ":0"}}, "", false},
        {{{"DISPLAY", "localhost:10.0"}}, "", false},
        {{{"DISPLAY", "/tmp/launch-x/org.xquartz:0"}}, "", false},
        {{{"XRDP_SESSION", "1"}, {"DISPLAY", ":10"}}, "", true},
        {{{"SSH_CONNECTION", "  "}}, "", false},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env;
        for (const auto& [name, value] : c.vars)
            env.insert(QLatin1String(name), QLatin1String(value));
        EXPECT_EQ(RemoteClientAddress(env), QLatin1String(c.client));
        EXPECT_EQ(IsRemoteSession(env), c.remote) << c.client;
    }
}

// With session -1 the server name itself is returned, and an empty server name stays empty.
TEST(RemoteSession, TerminalClientNameOfOtherServersIsTheServerName) {
    EXPECT_EQ(TerminalClientName(QStringLiteral("srv01"), -1), QStringLiteral("srv01"));
    EXPECT_EQ(TerminalClientName(QString(), 3), QString());
}

} // namespace
