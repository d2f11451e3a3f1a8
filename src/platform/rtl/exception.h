#pragma once

#include <QString>
#include <exception>

namespace quandor {

// Base of every failure the program raises; carries a (German) message.
class Exception : public std::exception {
  public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

  private:
    QString m_message;
    QByteArray m_utf8;
};

// A value that cannot be converted (text to number, text to date).
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// A variant of one kind read as another kind it cannot become.
class EVariantError : public Exception {
  public:
    using Exception::Exception;
};

// Format text whose placeholders do not match the arguments.
class EFormatError : public Exception {
  public:
    using Exception::Exception;
};

// Silent abort: ends an operation without a message; user-interface code swallows it.
class EAbort : public Exception {
  public:
    EAbort() : Exception(QStringLiteral("Operation abgebrochen")) {}
};

[[noreturn]] void Abort();

} // namespace quandor
