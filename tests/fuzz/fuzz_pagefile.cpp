// The prepared-report file. Each record carries a checksum that random changes would almost
// never match, so the target puts the right checksums in before reading: the fuzzer then
// reaches the record contents.
#include "fuzzinput.h"

#include "platform/report/pages/preparedreport.h"

#include <QGuiApplication>
#include <QtEndian>
#include <zlib.h>

namespace {

constexpr qsizetype kHeaderSize = 10, kRecordHeaderSize = 9;

void fixChecksums(QByteArray& bytes) {
    qsizetype pos = kHeaderSize;
    while (bytes.size() - pos >= kRecordHeaderSize) {
        char* head = bytes.data() + pos;
        const quint32 length = qFromLittleEndian<quint32>(head + 1);
        const qsizetype payloadAt = pos + kRecordHeaderSize;
        if (length > static_cast<quint64>(bytes.size() - payloadAt)) return;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + payloadAt),
                                static_cast<uInt>(length));
        qToLittleEndian(static_cast<quint32>(crc), head + 5);
        pos = payloadAt + static_cast<qsizetype>(length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    // Pages hold fonts and pictures, which need the application object.
    static int argc = 1;
    static char name[] = "fuzz_pagefile";
    static char* argv[] = {name, nullptr};
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    (void)platform;
    QByteArray bytes = fuzz::bytesOf(data, size);
    fixChecksums(bytes);
    try {
        pages::PreparedReport report;
        report.loadFromBytes(bytes, QStringLiteral("fuzz.qrp"));
        for (int i = 0; i < report.pageCount(); ++i)
            report.page(i);
        report.toBytes();
    } catch (const Exception&) {
    }
    return 0;
}
