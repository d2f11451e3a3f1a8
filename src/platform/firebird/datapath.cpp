/*
 * Splits a data path into server, port and file, and finds the login for server connections.
 * ParseDataPath decides whether attach talks to a server; connectString puts the parts back
 * together for it. ReadServerLogin takes ISC_PASSWORD from the environment first. Otherwise it
 * reads "key=value" lines from a password file that only its owner may access.
 */
#include "platform/firebird/datapath.h"

#include "platform/firebird/fiberror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace quandor {

QString TDataPath::connectString() const {
    if (!remote) return path;
    // Example: host "srv", port "3050", path "/data/a.fdb" gives "srv/3050:/data/a.fdb".
    return port.isEmpty() ? host + u':' + path : host + u'/' + port + u':' + path;
}

TDataPath ParseDataPath(const QString& dataPath) {
    TDataPath r;
    r.path = dataPath.trimmed();
    // A host name of two or more characters before the first ':'; "D:\..." stays a file.
    static const QRegularExpression re(
        QStringLiteral(R"(^([A-Za-z0-9][A-Za-z0-9._\-]+|\[[0-9A-Fa-f:.]+\])(?:/(\d+))?:(.+)$)"));
    const auto m = re.match(r.path);
    if (m.hasMatch()) {
        r.remote = true;
        r.host = m.captured(1);
        r.port = m.captured(2);
        r.path = m.captured(3);
    }
    return r;
}

QString DefaultPasswordFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quandor/firebird.conf");
}

TServerLogin ReadServerLogin(const QString& passwordFile) {
    TServerLogin login;
    const QString envUser = qEnvironmentVariable("ISC_USER");
    const QString envPassword = qEnvironmentVariable("ISC_PASSWORD");
    // An environment password wins, together with ISC_USER even when that is empty.
    if (!envPassword.isEmpty()) {
        login.user = envUser;
        login.password = envPassword;
        login.found = true;
        return login;
    }
    // A missing file is not an error: found stays false.
    if (passwordFile.isEmpty() || !QFile::exists(passwordFile)) return login;
    struct stat sb {};
    const QByteArray native = QFile::encodeName(passwordFile);
    if (::stat(native.constData(), &sb) != 0) return login;
    // Any group or other permission bit, or a different owner, throws instead of reading the file.
    if ((sb.st_mode & (S_IRWXG | S_IRWXO)) != 0 || sb.st_uid != ::geteuid())
        throw EFIBClientError(
            QStringLiteral("Die Passwortdatei %1 darf nur für ihren Besitzer lesbar sein "
                           "(chmod 600).")
                .arg(QDir::toNativeSeparators(passwordFile)));
    QFile f(passwordFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return login;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        // The value is not trimmed, so spaces after '=' stay part of the password.
        const QString value = line.mid(eq + 1);
        if (key == u"user_name") login.user = value;
        if (key == u"password") {
            login.password = value;
            // Only a password line sets found; a file with just user_name gives found false.
            login.found = true;
        }
    }
    if (login.user.isEmpty()) login.user = envUser;
    return login;
}

} // namespace quandor
