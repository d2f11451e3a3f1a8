#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

namespace quandor {

// Flags of the version probe.
enum TWinVersionFlag : quint8 {
    wvfBackOffice = 1,
    wvfDomainController = 2,
    wvfTerminalServices = 4,
};

// What the version probe reports; 0 in WinVersion and ProductKind means "none applies".
// WinVersion: 1 Win32s, 2 Windows 95, 3 98, 4 Me, 5 NT 4.0 and earlier, 6 2000, 7 XP,
// 8 Server 2003. ProductKind: 1 NT workstation, 2 home, 3 professional, 4 server,
// 5 advanced server, 6 enterprise server, 7 datacenter, 8 web server, 9 small business
// server, 10 small business server restricted.
struct TWinVersion_Info {
    quint8 WinVersion = 0;
    quint8 ProductKind = 0;
    quint32 MajorVersion = 0;
    quint32 MinorVersion = 0;
    quint32 BuildNumber = 0;
    QString CSDVersion; // at most 128 characters
    qint32 ServicePackMajor = 0;
    qint32 ServicePackMinor = 0;
    quint8 VersionFlags = 0; // TWinVersionFlag bits

    bool hasFlag(TWinVersionFlag f) const { return (VersionFlags & f) != 0; }
};

// The operating system's version record as the classification reads it.
struct TOsVersionRecord {
    quint32 PlatformId = 0; // 0 Win32s, 1 Windows 9x, 2 Windows NT, anything else: other
    quint32 MajorVersion = 0;
    quint32 MinorVersion = 0;
    quint32 BuildNumber = 0;
    QString CSDVersion;
    quint16 ServicePackMajor = 0;
    quint16 ServicePackMinor = 0;
    quint16 SuiteMask = 0;
    quint8 ProductType = 0;      // 1 workstation, 2 domain controller, 3 server
    bool Extended = false;       // suite mask, product type and service-pack numbers are valid
    QString RegistryProductType; // read when the extended record is missing
};

// Suite bits of the extended record.
enum TSuiteBit : quint16 {
    suiteSmallBusiness = 1,
    suiteEnterprise = 2,
    suiteBackOffice = 4,
    suiteTerminal = 16,
    suiteSmallBusinessRestricted = 32,
    suiteDatacenter = 128,
    suitePersonal = 512,
    suiteBlade = 1024,
};

// Platform id the Linux probe reports: none of the Windows families.
inline constexpr quint32 PlatformLinux = 0x4C4E5800;

// Classifies a version record into Info (Info's other fields stay as the caller gave them).
void ClassifyWinVersion(const TOsVersionRecord& record, TWinVersion_Info& info);

// The probe of the running system. On Linux: no Windows version, major, minor and build
// from the kernel release, the kernel's version text, and the Terminal Services flag for a
// remote login. Leaves Info untouched when the system reports nothing. Never raises.
void GetWinVersionInfo(TWinVersion_Info& info);
// The record behind it, for the running system.
bool ReadOsVersionRecord(TOsVersionRecord& record);

enum class TSystemFolderKind { Windows, Temp, System, Current };
// The folder with a trailing "/": /etc/, the temporary folder, /usr/lib/, the current folder.
QString SystemFolder(TSystemFolderKind kind);

// Product type text of the registry; there is none on Linux.
QString ReadProductType();

// Address or host of the remote client of a login session, empty for a local session:
// SSH_CONNECTION or SSH_CLIENT, else the host part of a remote X display.
QString RemoteClientAddress(const QProcessEnvironment& env);
bool IsRemoteSession(const QProcessEnvironment& env);

// Client name of a terminal session (-1: the current one); ServerName when there is none
// to report or when the session cannot be asked. Never raises.
QString TerminalClientName(const QString& serverName, int sessionId = -1);

} // namespace quandor
