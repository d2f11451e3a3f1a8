/*
 * Converts text between QString and the bytes a Firebird connection exchanges. UTF-8 goes through
 * Qt's own codec. Every other character set uses a one-byte mapping that matches Latin-1 except at
 * 0x80..0x9F, where kHigh is consulted in both directions. encode writes '?' for any character
 * that has no byte. toOctets reverses fromOctets by keeping only the low byte of each UTF-16 unit.
 */
#include "platform/firebird/charset.h"

#include <array>

namespace quandor::fbcharset {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes (kept as the C1 control).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

Codec codecForLcCtype(const QString& lcCtype) {
    // Trimming and upper-casing let " utf8 " match; UNICODE_FSS is read as UTF-8 too, and anything
    // else falls back to the one-byte mapping.
    const QString c = lcCtype.trimmed().toUpper();
    return (c == u"UTF8" || c == u"UNICODE_FSS") ? Codec::Utf8 : Codec::Win1252;
}

QString decode(Codec codec, const char* data, int size) {
    if (codec == Codec::Utf8) return QString::fromUtf8(data, size);
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        char16_t c = b;
        // A byte whose table entry is 0 falls through unchanged, so 0x81 becomes U+0081.
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
        dst[i] = QChar(c);
    }
    return out;
}

QByteArray encode(Codec codec, const QString& text) {
    if (codec == Codec::Utf8) return text.toUtf8();
    // One byte per UTF-16 unit, so a surrogate pair ends up as two '?'.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<char>(c);
        } else if (c >= 0x80 && c <= 0x9F) {
            // a C1 control survives only where Windows-1252 leaves the byte unassigned
            if (kHigh[c - 0x80] == 0) b = static_cast<char>(c);
        } else {
            // Linear search over the 32 entries; a character found at index k is written as byte
            // 0x80+k.
            for (int k = 0; k < 32; ++k)
                if (kHigh[k] == c) {
                    b = static_cast<char>(0x80 + k);
                    break;
                }
        }
        out[i] = b;
    }
    return out;
}

QByteArray toOctets(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(text.at(i).unicode() & 0xFF);
    return out;
}

} // namespace quandor::fbcharset
