#pragma once

#include "platform/report/pages/preparedreport.h"

#include <QIODevice>

// The binary form of prepared pages, shared by the prepared-report file and the spill file.
// A file is a header ("QDRPAGES", format version) followed by records: tag, payload length,
// CRC-32 of the payload, payload. See the README for the layout.
namespace quandor::pages::codec {

constexpr char kMagic[8] = {'Q', 'D', 'R', 'P', 'A', 'G', 'E', 'S'};
constexpr quint16 kVersion = 1;
constexpr int kHeaderSize = 10;
constexpr int kRecordHeaderSize = 9;
// Far beyond real runs (a page of 40 text lines takes about 3 KB: 10,000 such pages make
// 32 MB); reading a larger file raises EPagesError.
constexpr qint64 kMaxFileSize = 1LL << 30;

enum class Tag : quint8 { Info = 1, Outline = 2, Page = 3, End = 4 };

QByteArray header();
QByteArray encodePage(const Page& page);
// A whole record: tag, length, checksum, payload.
QByteArray record(Tag tag, const QByteArray& payload);
// The whole record of a page, written in one buffer (what record(Tag::Page, encodePage(page))
// gives, without copying the payload).
QByteArray pageRecord(const Page& page);
// Reads the page record at `offset` of the device; `name` and the offset go into errors.
Page readPageRecord(QIODevice& device, qint64 offset, const QString& name);

} // namespace quandor::pages::codec
