#pragma once

#include <QString>

namespace quandor {

// Why opening a database failed, read from the engine's error code and message.
enum class TOpenFailure {
    MissingFile,       // no such file (or folder on the way)
    NotADatabase,      // the file is no database (text, too short, a folder)
    NoAccess,          // the file or its folder may not be read or written
    LoginRefused,      // user name or password wrong (server)
    ServerUnreachable, // host unknown, refused or down
    InUse,             // another program's embedded engine holds the file
    Other,
};

TOpenFailure ClassifyOpenFailure(int errorCode, const QString& engineMessage);

// What the user reads when a data path does not open: a German sentence saying what failed
// and what to do, the engine's own message beneath.
QString OpenFailureText(const QString& dataPath, int errorCode, const QString& engineMessage);

} // namespace quandor
