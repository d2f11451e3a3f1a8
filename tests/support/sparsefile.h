#pragma once
// A file beyond a reader's size limit without writing it: `head` followed by a hole up to
// `size` bytes.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quandor::testing {

inline bool MakeSparseFile(const QString& fileName, const QByteArray& head, qint64 size) {
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
}

} // namespace quandor::testing
