#pragma once

#include "platform/rtl/exception.h"

#include <QIODevice>
#include <QString>
#include <functional>

namespace quandor::exporting {

// An export that could not be written; the message names the file and the cause.
class ExportError : public Exception {
  public:
    using Exception::Exception;
};

// Writes a file so that the target name holds either the complete new content or what it
// held before: `write` fills a temporary file beside the target, which replaces the target
// only when everything was written and flushed. Any exception from `write` (an error, the
// user's cancel) removes the temporary file and passes on. A target that exists and is no
// regular file (a printer device, a FIFO, /dev/full) is written directly.
void saveFile(const QString& target, const std::function<void(QIODevice&)>& write);

// The same for writers that need a file name of their own (libraries that open the file
// themselves): `write` gets the temporary path to create.
void saveFileByName(const QString& target,
                    const std::function<void(const QString& tempPath)>& write);

// Writes `bytes`, raising ExportError with the device's message when not all were taken.
void writeAll(QIODevice& out, const QByteArray& bytes);

} // namespace quandor::exporting
