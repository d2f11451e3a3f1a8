#pragma once

#include <QString>

namespace quandor {

// What a database failure means for the user, read from the engine's error code (the first
// code of Firebird's status vector) and its message.
enum class TDatabaseFailure {
    MissingFile,       // no such file (or folder on the way)
    NotADatabase,      // the file is no database (text, too short, a folder)
    NoAccess,          // the file or its folder may not be read or written
    LoginRefused,      // user name or password wrong (server)
    ServerUnreachable, // host unknown, refused or down
    InUse,             // another program's embedded engine holds the file
    ConnectionLost,    // an open connection broke: the server stopped or the network went away
    Other,
};

TDatabaseFailure ClassifyDatabaseError(int errorCode, const QString& engineMessage = {});

inline bool IsConnectionLost(int errorCode) {
    return ClassifyDatabaseError(errorCode) == TDatabaseFailure::ConnectionLost;
}

// The German sentences: what failed and what to do, the engine's own message beneath.
// For a data path that does not open:
QString OpenFailureText(const QString& dataPath, int errorCode, const QString& engineMessage);
// For a statement on a connection that broke:
QString ConnectionLostText(const QString& engineMessage);

} // namespace quandor
