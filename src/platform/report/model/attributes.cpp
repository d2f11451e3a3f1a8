/*
 * Keeps element attributes as an ordered name/value list and converts attribute text between file
 * bytes and QString. Reading runs parseAttributeText, then scanAttributes, which hands each name
 * and raw value span to decodeValue. decodeValue decodes the bytes as UTF-8 when they are valid
 * and otherwise in the given code page, then resolves character and entity references. Writing
 * runs attributeText, which emits each attribute with a leading blank and a double-quoted value
 * escaped by appendEscaped. guessCodePage picks the code page that callers pass in for values that
 * are not UTF-8.
 */
#include "platform/report/model/attributes.h"

#include <QStringDecoder>

namespace quandor {

// Two passes, so an exact spelling beats a case-only match: with items "text" then "Text", looking
// up "Text" gives 1, not 0.
int TfrxXMLAttributes::indexOf(const QString& name) const {
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (m_items[static_cast<size_t>(i)].name == name) return i;
    for (int i = 0; i < n; ++i)
        if (m_items[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TfrxXMLAttributes::value(const QString& name, const QString& fallback) const {
    const int i = indexOf(name);
    return i >= 0 ? m_items[static_cast<size_t>(i)].value : fallback;
}

// Because lookup ignores case, an update keeps the stored spelling: with "Memo.text" stored,
// set("Memo.Text", v) changes only the value. Absent names go to the end, which keeps file order.
void TfrxXMLAttributes::set(const QString& name, const QString& value) {
    const int i = indexOf(name);
    if (i >= 0)
        m_items[static_cast<size_t>(i)].value = value;
    else
        m_items.push_back({name, value});
}

// Removes only the one entry indexOf picks; another entry differing only in case stays.
bool TfrxXMLAttributes::remove(const QString& name) {
    const int i = indexOf(name);
    if (i < 0) return false;
    m_items.erase(m_items.begin() + i);
    return true;
}

// ---------------------------------------------------------------- encoding helpers

namespace fr3 {

namespace {

// Length of the valid UTF-8 sequence starting at p, 0 when it is not one.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    int len;
    unsigned min;
    unsigned cp;
    if (c < 0x80) return 1;
    // Lead bytes 0xC0, 0xC1, 0xF5 and above, and lone continuation bytes 0x80 to 0xBF, all end up
    // in the rejecting branch.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, min = 0x80, cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, min = 0x800, cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, min = 0x10000, cp = c & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer counts as invalid.
    if (end - p < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    // Rejects overlong forms (0xE0 0x80 0x80 gives cp 0, below min 0x800), values past U+10FFFF
    // and surrogate code points.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

QString decodeBytes(const char* begin, const char* end, const QByteArray& codePage) {
    const auto size = static_cast<qsizetype>(end - begin);
    // Valid UTF-8 wins over the code page, so ASCII or correctly encoded values decode the same
    // whatever page is passed.
    if (isValidUtf8(begin, end)) return QString::fromUtf8(begin, size);
    // An empty code page means windows-1252; a name QStringDecoder does not know falls back to
    // Latin-1, one code point per byte.
    QStringDecoder decoder(codePage.isEmpty() ? "windows-1252" : codePage.constData());
    if (!decoder.isValid()) return QString::fromLatin1(begin, size);
    return decoder.decode(QByteArrayView(begin, size));
}

bool resolveReferences(QString& text) {
    // Text without '&' stays untouched and counts as well formed.
    if (!text.contains(QLatin1Char('&'))) return true;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            out.append(c);
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        // A ';' within reach makes the text a reference that must be valid, so "A & B; C" fails on
        // the reference " B". Only a '&' with no ';' after it, or with one more than 12 characters
        // away, is copied literally.
        if (semi < 0 || semi - i > 12) {
            out.append(c); // a bare ampersand, as some writers leave it
            continue;
        }
        const QStringView ref = QStringView(text).mid(i + 1, semi - i - 1);
        if (ref.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // Decimal "&#65;" and hexadecimal "&#x41;" both give 65; an empty or non-numeric
            // number such as "&#;" fails the whole value.
            uint code = ref.size() > 1 && (ref[1] == QLatin1Char('x') || ref[1] == QLatin1Char('X'))
                            ? ref.mid(2).toUInt(&ok, 16)
                            : ref.mid(1).toUInt(&ok, 10);
            if (!ok) return false;
            // Code points beyond U+10FFFF or in the surrogate range become U+FFFD instead of
            // failing.
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
            const char32_t cp = code;
            out.append(QString::fromUcs4(&cp, 1));
        } else if (ref == u"amp") {
            out.append(QLatin1Char('&'));
        } else if (ref == u"lt") {
            out.append(QLatin1Char('<'));
        } else if (ref == u"gt") {
            out.append(QLatin1Char('>'));
        } else if (ref == u"quot") {
            out.append(QLatin1Char('"'));
        } else if (ref == u"apos") {
            out.append(QLatin1Char('\''));
        } else {
            return false; // no document type, so no other entity exists
        }
        i = semi;
    }
    text = std::move(out);
    return true;
}

} // namespace

bool isValidUtf8(const char* begin, const char* end) {
    auto p = reinterpret_cast<const unsigned char*>(begin);
    const auto e = reinterpret_cast<const unsigned char*>(end);
    // An empty range is valid; every non-ASCII byte must begin a complete sequence as judged by
    // utf8SequenceLength.
    while (p < e) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = utf8SequenceLength(p, e);
        if (len == 0) return false;
        p += len;
    }
    return true;
}

QByteArray guessCodePage(const QByteArray& data) {
    // Windows charsets written beside the text say best which code page the author used.
    if (data.contains("Charset=\"204\"")) return "windows-1251";
    if (data.contains("Charset=\"178\"")) return "windows-1256";
    if (data.contains("Charset=\"238\"")) return "windows-1250";
    if (data.contains("Charset=\"161\"")) return "windows-1253";
    if (data.contains("Charset=\"162\"")) return "windows-1254";
    // Otherwise: Cyrillic text puts non-ASCII bytes next to each other (whole words),
    // Western text has single accented letters between ASCII ones.
    auto p = reinterpret_cast<const unsigned char*>(data.constData());
    const auto e = p + data.size();
    // Only bytes that do not begin a valid UTF-8 sequence count as legacy. Such a byte counts as
    // adjacent when the legacy byte before it sits directly next to it, or when the next byte is
    // >= 0x80. Two such bytes in a row give legacy 2 and adjacent 2; since 4 > 2, the result is
    // windows-1251. One such byte between ASCII bytes gives 1 and 0, so the result is
    // windows-1252, as it is for a file without legacy bytes.
    qint64 legacy = 0, adjacent = 0;
    const unsigned char* last = nullptr;
    while (p < e) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = utf8SequenceLength(p, e);
        if (len > 0) {
            p += len;
            continue;
        }
        ++legacy;
        if ((last && last == p - 1) || (p + 1 < e && p[1] >= 0x80)) ++adjacent;
        last = p;
        ++p;
    }
    return legacy > 0 && adjacent * 2 > legacy ? "windows-1251" : "windows-1252";
}

bool decodeValue(const char* begin, const char* end, const QByteArray& codePage, QString& out) {
    out = decodeBytes(begin, end, codePage);
    // On a bad reference, out keeps the decoded text with its references unresolved, because
    // resolveReferences replaces the text only on success.
    return resolveReferences(out);
}

void appendEscaped(QByteArray& out, const QString& value) {
    // Escaping works on UTF-8 bytes. Bytes of multi-byte characters are >= 0x80 and pass through.
    // Only ASCII '"', '&', '<', '>' and bytes below 0x20 become references; a line feed becomes
    // "&#10;".
    const QByteArray utf8 = value.toUtf8();
    out.reserve(out.size() + utf8.size() + 16);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("&#34;");
            break;
        case '&':
            out.append("&#38;");
            break;
        case '<':
            out.append("&#60;");
            break;
        case '>':
            out.append("&#62;");
            break;
        default:
            if (c < 0x20) {
                out.append("&#").append(QByteArray::number(c)).append(';');
            } else {
                out.append(ch);
            }
        }
    }
}

bool parseAttributeText(const QByteArray& text, const QByteArray& codePage,
                        TfrxXMLAttributes& out) {
    const char* end = text.constData() + text.size();
    // Success needs the scan to reach the very end. A '>' or '/' before the end, or a malformed
    // pair, gives false, yet attributes scanned before that point stay appended to out. Blank text
    // gives true and adds nothing.
    const char* stop = scanAttributes(
        text.constData(), end, [&](const char* nb, const char* ne, const char* vb, const char* ve) {
            QString value;
            if (!decodeValue(vb, ve, codePage, value)) return false;
            out.append(QString::fromUtf8(nb, ne - nb), value);
            return true;
        });
    return stop == end;
}

QByteArray attributeText(const TfrxXMLAttributes& attributes) {
    QByteArray out;
    for (const auto& a : attributes.items()) {
        // Names are written as given, unescaped; values always go in double quotes, which is why
        // appendEscaped leaves apostrophes alone.
        out.append(' ').append(a.name.toUtf8()).append("=\"");
        appendEscaped(out, a.value);
        out.append('"');
    }
    return out;
}

} // namespace fr3

} // namespace quandor
