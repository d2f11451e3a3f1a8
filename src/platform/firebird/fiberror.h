#pragma once

#include "platform/rtl/exception.h"

namespace quandor {

// A failure reported by the database: Firebird's own message text, its error code (the
// first code of the status vector, e.g. 335544569 for a syntax error) and the SQLCODE.
class EFIBError : public Exception {
  public:
    EFIBError(QString message, int errorCode, int sqlCode)
        : Exception(std::move(message)), m_errorCode(errorCode), m_sqlCode(sqlCode) {}
    int errorCode() const { return m_errorCode; }
    int sqlCode() const { return m_sqlCode; }

  private:
    int m_errorCode;
    int m_sqlCode;
};

// Misuse of the client objects (no database, statement not prepared, unknown parameter).
class EFIBClientError : public Exception {
  public:
    using Exception::Exception;
};

} // namespace quandor
