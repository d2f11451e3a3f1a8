#pragma once

#include "platform/data/memtable.h"
#include "platform/rtl/stringlist.h"

#include <QString>

namespace quandor {

// The error table of a run (`TA_Errors`): one row per heading, its messages one per line.
void DefineErrorTable(TkbmMemTable& errors);
// Adds a message under a heading (case counts); a known heading gets it on a new line.
void AddError(TkbmMemTable& errors, const QString& heading, const QString& message);
// For each row, in table order: an empty line, the heading, the messages; lines end in CR LF.
QString ErrorText(TkbmMemTable& errors);

// Where a command list wants its errors: `ErrorFilename` (trimmed), else the program folder.
QString ErrorFileNameOf(const TStringList& commandList, const QString& exePath);
QString DefaultErrorFileName(const QString& exePath);

struct ErrorFileResult {
    QString fileName; // the file written; empty when none could be
    QString failed;   // the file asked for, when it could not be written
};

// Writes the error text for the host program, replacing the file only once it is complete.
// A file that cannot be written falls back to the program folder's QUANDOR.ER3 with one more
// block naming the path that failed, and says so on standard error.
ErrorFileResult WriteErrorFile(TkbmMemTable& errors, const QString& fileName,
                               const QString& exePath);

} // namespace quandor
