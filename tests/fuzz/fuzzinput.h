#pragma once
// Helpers shared by the fuzz targets: turning the fuzzer's bytes into the texts the readers
// take.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quandor::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Text as the host hands it over: UTF-8 (invalid sequences become replacement characters).
inline QString textOf(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Two texts from one input: before and after the first line feed (mask and value, ...).
inline std::pair<QString, QString> twoTexts(const QString& text) {
    const qsizetype lf = text.indexOf(u'\n');
    if (lf < 0) return {text, QString()};
    return {text.left(lf), text.mid(lf + 1)};
}

} // namespace quandor::fuzz
