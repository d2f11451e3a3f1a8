#pragma once

#include <QString>

namespace quandor {

// Where a data path leads: a local file (embedded engine) or a Firebird server
// ("host:/path/file.fdb", "host/3051:/path", "host:alias").
struct TDataPath {
    bool remote = false;
    QString host;
    QString port;                  // empty: the default port
    QString path;                  // file (local) or the path/alias on the server
    QString connectString() const; // what the client library is given
};

TDataPath ParseDataPath(const QString& dataPath);

// Credentials for a server connection. From Firebird's ISC_USER / ISC_PASSWORD first, else
// from the password file (lines "user_name=" and "password="), which is refused unless
// only its owner may read it. The default file is ~/.config/quandor/firebird.conf.
struct TServerLogin {
    QString user;
    QString password;
    bool found = false;
};
QString DefaultPasswordFile();
// Raises EFIBClientError when the file exists but others may read it.
TServerLogin ReadServerLogin(const QString& passwordFile);

} // namespace quandor
