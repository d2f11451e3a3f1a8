#pragma once

#include <QByteArray>
#include <QString>

namespace quandor::fbcharset {

// The connection character set decides how text crosses the client boundary. Everything
// but UTF8 is handled as WIN1252 (NONE included: the business data are Windows texts).
enum class Codec { Win1252, Utf8 };

Codec codecForLcCtype(const QString& lcCtype);
QString decode(Codec codec, const char* data, int size);
QByteArray encode(Codec codec, const QString& text); // unmappable characters become '?'

// OCTETS columns: one character per byte, both ways, so that keys bind back unchanged.
inline QString fromOctets(const char* data, int size) {
    return QString::fromLatin1(data, size);
}
QByteArray toOctets(const QString& text);

} // namespace quandor::fbcharset
