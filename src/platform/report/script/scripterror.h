#pragma once

#include "platform/rtl/exception.h"

namespace quandor {

// A script text that does not parse; line and column are 1-based.
class EScriptSyntaxError : public Exception {
  public:
    EScriptSyntaxError(const QString& reason, int line, int column);
    const QString& reason() const { return m_reason; }
    int line() const { return m_line; }
    int column() const { return m_column; }

  private:
    QString m_reason;
    int m_line;
    int m_column;
};

// A failure while a script or expression runs. The message is the failure's own message
// (for example the one a registered function raised); the position says where it happened.
class EScriptRuntimeError : public Exception {
  public:
    EScriptRuntimeError(const QString& message, int line = 0, int column = 0)
        : Exception(message), m_line(line), m_column(column) {}
    int line() const { return m_line; }
    int column() const { return m_column; }

  private:
    int m_line;
    int m_column;
};

} // namespace quandor
