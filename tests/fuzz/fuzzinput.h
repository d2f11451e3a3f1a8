#pragma once
// Helpers shared by the fuzz targets: turning the fuzzer's bytes into the texts the readers
// take.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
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

// The input as a file named `name` for readers that take a file name; empty when it cannot be
// written. Each call reads the file back: in memory when the system offers that.
inline QString inputFile(const QString& name, const uint8_t* data, size_t size) {
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm")
                                    : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/quandor-fuzz-XXXXXX"));
    const QString fileName = folder.filePath(name);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytesOf(data, size)) != static_cast<qint64>(size))
        return QString();
    return fileName;
}

} // namespace quandor::fuzz
