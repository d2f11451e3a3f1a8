#pragma once

#include "../export/testpages.h"
#include "platform/report/pages/pagecodec.h"

#include <QFile>

namespace quandor::testpages {

// Writes the prepared file of listReport(120), three pages, with one byte flipped inside the
// second page: the file loads, reading that page fails.
inline bool writeDamagedListFile(const QString& path) {
    const pages::PreparedReport report = listReport(120);
    QByteArray bytes = report.toBytes();
    const auto recordSize = [&](int page) {
        return pages::codec::record(pages::codec::Tag::Page,
                                    pages::codec::encodePage(*report.page(page)))
            .size();
    };
    const qsizetype end = bytes.size() - (pages::codec::kRecordHeaderSize + 4);
    const qsizetype second = end - recordSize(2) - recordSize(1);
    bytes[second + pages::codec::kRecordHeaderSize + 40] ^= 0x5A;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace quandor::testpages
