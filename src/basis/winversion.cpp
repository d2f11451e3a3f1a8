/*
 * Gathers operating-system facts into the version records used by the environment.
 * ReadOsVersionRecord fills a TOsVersionRecord from uname and the process environment, marking a
 * remote login with suiteTerminal. ClassifyWinVersion maps a record's platform, version numbers,
 * product type and suite mask onto the numeric codes and flags of TWinVersion_Info, and
 * GetWinVersionInfo chains the two. The remaining functions answer folder and remote-client
 * questions from fixed paths, QDir and the SSH_CONNECTION, SSH_CLIENT, XRDP_SESSION, X2GO_SESSION
 * and DISPLAY variables.
 */
#include "basis/winversion.h"

#include <QDir>
#include <QRegularExpression>
#include <sys/utsname.h>

namespace quandor {

namespace {

bool isVersion(const TOsVersionRecord& r, quint32 major, quint32 minor) {
    return r.MajorVersion == major && r.MinorVersion == minor;
}

// The first matching bit wins in the order shown; suiteBlade counts only when the mask equals it
// exactly, and any other mask gives 4.
quint8 serverKind(quint16 mask, quint8 winVersion) {
    if (mask & suiteSmallBusiness) return 9;
    if (mask & suiteSmallBusinessRestricted) return 10;
    if (mask & suiteDatacenter) return 7;
    if (mask & suiteEnterprise) return winVersion == 8 ? 6 : 5;
    if (mask == suiteBlade) return 8;
    return 4;
}

// "6.1.0-18-amd64" -> 6, 1, 0; missing numbers stay 0.
void parseKernelRelease(const QString& release, TOsVersionRecord& r) {
    // The match is anchored at the start with optional minor and build parts: "5.15" gives 5, 15,
    // 0, and a release not starting with a digit leaves the record unchanged.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = numbers.match(release);
    if (!m.hasMatch()) return;
    r.MajorVersion = m.captured(1).toUInt();
    r.MinorVersion = m.captured(2).toUInt();
    r.BuildNumber = m.captured(3).toUInt();
}

bool isLocalDisplayHost(const QString& host) {
    return host.isEmpty() || host == QLatin1String("unix") || host == QLatin1String("localhost") ||
           host == QLatin1String("127.0.0.1");
}

QString displayHost(const QProcessEnvironment& env) {
    const QString display = env.value(QStringLiteral("DISPLAY"));
    const qsizetype colon = display.lastIndexOf(u':');
    // No colon at all, or an empty host as in ":0", means a local display.
    if (colon <= 0) return {};
    QString host = display.left(colon);
    if (host.startsWith(u'/')) return {}; // a socket path of a local display
    // DISPLAY "ws12:10.0" gives "ws12", while "localhost:10.0" gives the empty text.
    return isLocalDisplayHost(host) ? QString() : host;
}

} // namespace

void ClassifyWinVersion(const TOsVersionRecord& r, TWinVersion_Info& info) {
    // Only the flags are reset here; WinVersion and ProductKind are set just in matching branches
    // and otherwise keep what the caller's record held.
    info.VersionFlags = 0;
    switch (r.PlatformId) {
    case 0:
        info.WinVersion = 1;
        break;
    case 1:
        if (isVersion(r, 4, 0))
            info.WinVersion = 2;
        else if (isVersion(r, 4, 10))
            info.WinVersion = 3;
        else if (isVersion(r, 4, 90))
            info.WinVersion = 4;
        break;
    case 2:
        // These early settings may be overridden below for versions 5.1 and 5.2 when an extended
        // record is present.
        if (r.MajorVersion <= 4)
            info.WinVersion = 5;
        else if (isVersion(r, 5, 0))
            info.WinVersion = 6;
        if (r.Extended) {
            if (r.ProductType == 1) {
                if (isVersion(r, 5, 1)) info.WinVersion = 7;
                if (r.SuiteMask & suitePersonal) {
                    info.ProductKind = info.WinVersion == 7 ? 2 : 0;
                } else if (info.WinVersion == 5) {
                    info.ProductKind = 1;
                } else if (info.WinVersion == 6 || info.WinVersion == 7) {
                    info.ProductKind = 3;
                } else {
                    info.ProductKind = 0;
                }
            } else if (r.ProductType == 2 || r.ProductType == 3) {
                if (isVersion(r, 5, 2)) info.WinVersion = 8;
                info.ProductKind = serverKind(r.SuiteMask, info.WinVersion);
                if (r.ProductType == 2) info.VersionFlags |= wvfDomainController;
            } else {
                info.ProductKind = 0;
            }
        } else {
            // Without an extended record the product type text decides, compared without regard to
            // case; an unknown text leaves ProductKind as it was.
            const QString type = r.RegistryProductType;
            if (type.compare(QLatin1String("WINNT"), Qt::CaseInsensitive) == 0)
                info.ProductKind = 1;
            else if (type.compare(QLatin1String("LANMANNT"), Qt::CaseInsensitive) == 0)
                info.ProductKind = 4;
            else if (type.compare(QLatin1String("SERVERNT"), Qt::CaseInsensitive) == 0)
                info.ProductKind = 5;
        }
        break;
    default:
        break;
    }
    info.MajorVersion = r.MajorVersion;
    info.MinorVersion = r.MinorVersion;
    info.BuildNumber = r.BuildNumber;
    // The service-pack text is cut to at most 128 characters.
    info.CSDVersion = r.CSDVersion.left(128);
    // Service-pack numbers and suite flags are copied only from an extended record.
    if (r.Extended) {
        info.ServicePackMajor = r.ServicePackMajor;
        info.ServicePackMinor = r.ServicePackMinor;
        if (r.SuiteMask & suiteBackOffice) info.VersionFlags |= wvfBackOffice;
        if (r.SuiteMask & suiteTerminal) info.VersionFlags |= wvfTerminalServices;
    }
}

bool ReadOsVersionRecord(TOsVersionRecord& record) {
    struct utsname u {};
    if (uname(&u) != 0) return false;
    TOsVersionRecord r;
    r.PlatformId = PlatformLinux;
    parseKernelRelease(QString::fromLocal8Bit(u.release), r);
    r.CSDVersion = QString::fromLocal8Bit(u.version);
    // A remote login plays the part of a terminal-server session.
    r.Extended = true;
    // This makes ClassifyWinVersion set wvfTerminalServices, which TBasisDef checks before asking
    // TerminalClientName.
    if (IsRemoteSession(QProcessEnvironment::systemEnvironment())) r.SuiteMask = suiteTerminal;
    record = r;
    return true;
}

void GetWinVersionInfo(TWinVersion_Info& info) {
    TOsVersionRecord record;
    // When uname fails, info is left exactly as the caller passed it.
    if (!ReadOsVersionRecord(record)) return;
    ClassifyWinVersion(record, info);
}

QString SystemFolder(TSystemFolderKind kind) {
    QString folder;
    switch (kind) {
    case TSystemFolderKind::Windows:
        folder = QStringLiteral("/etc");
        break;
    case TSystemFolderKind::Temp:
        folder = QDir::tempPath();
        break;
    case TSystemFolderKind::System:
        folder = QStringLiteral("/usr/lib");
        break;
    case TSystemFolderKind::Current:
        folder = QDir::currentPath();
        break;
    }
    // Every folder returned ends with "/", so a file name can be appended directly.
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString ReadProductType() {
    return {};
}

QString RemoteClientAddress(const QProcessEnvironment& env) {
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT"}) {
        const QString value = env.value(QLatin1String(name)).trimmed();
        if (!value.isEmpty()) return value.section(u' ', 0, 0);
    }
    return displayHost(env);
}

bool IsRemoteSession(const QProcessEnvironment& env) {
    // Any non-blank value among these variables, or a remote X display host, counts as a remote
    // session.
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION", "X2GO_SESSION"})
        if (!env.value(QLatin1String(name)).trimmed().isEmpty()) return true;
    return !displayHost(env).isEmpty();
}

QString TerminalClientName(const QString& serverName, int sessionId) {
    // Only the current session of this machine can be asked.
    if (!serverName.isEmpty() || sessionId != -1) return serverName;
    const QString client = RemoteClientAddress(QProcessEnvironment::systemEnvironment());
    // With the default arguments, the local session's client address is returned, or the empty
    // text when none is found.
    return client.isEmpty() ? serverName : client;
}

} // namespace quandor
