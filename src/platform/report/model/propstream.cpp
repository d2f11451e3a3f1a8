/*
 * Reads and rewrites a binary property stream, where each entry is a length-prefixed name followed
 * by a value whose first byte gives its type and layout. valueLength measures any value without
 * decoding it, so splitPropStream can cut a stream into named raw entries and joinPropStream can
 * put them back byte for byte. readPropList decodes a list or collection value into attribute
 * items and keeps each item's raw bytes. writePropList copies those raw bytes unchanged and
 * re-encodes only items whose raw bytes are empty. The hex helpers convert between bytes and hex
 * text.
 */
#include "platform/report/model/propstream.h"

namespace quandor::fr3 {

namespace {

// Type bytes that open each value; the numbers come from the stream format, so changing any of
// them breaks reading.
enum : unsigned char {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21
};

using U = const unsigned char*;

// The caller must already have checked that four bytes remain; the top byte is widened to quint32
// before the shift so it never lands in int's sign bit.
quint32 le32(U p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}

// Length in bytes of the value starting at p (its type byte included), -1 when malformed.
qsizetype valueLength(U p, U end, int depth = 0) {
    // The depth cap limits recursion through nested lists and collections, so very deep nesting
    // yields -1 instead of exhausting the stack.
    if (p >= end || depth > 64) return -1;
    const U start = p;
    const unsigned char type = *p++;
    // need counts only the bytes after the type byte; for example vaInt16 needs 2 of them, giving
    // a total length of 3.
    auto need = [&](qsizetype n) { return end - p >= n; };
    switch (type) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return 1;
    case vaInt8:
        return need(1) ? 2 : -1;
    case vaInt16:
        return need(2) ? 3 : -1;
    case vaInt32:
    case vaSingle:
        return need(4) ? 5 : -1;
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaDouble:
        return need(8) ? 9 : -1;
    case vaExtended:
        return need(10) ? 11 : -1;
    case vaString:
    case vaIdent:
        // A short string is a length byte followed by that many bytes, so a length of 5 gives 2 +
        // 5 = 7.
        if (!need(1) || !need(1 + *p)) return -1;
        return 2 + *p;
    case vaLString:
    case vaBinary:
    case vaUTF8String: {
        if (!need(4)) return -1;
        const quint32 n = le32(p);
        if (!need(4 + qsizetype(n))) return -1;
        return 5 + qsizetype(n);
    }
    case vaWString: {
        if (!need(4)) return -1;
        // The count is in UTF-16 units, so it is doubled to get bytes; qint64 keeps the doubled
        // count from overflowing 32 bits.
        const qint64 n = qint64(le32(p)) * 2;
        if (!need(4 + n)) return -1;
        return 5 + n;
    }
    // A set is a run of length-prefixed names ended by a zero byte; p has already passed that
    // zero, so the returned length includes it.
    case vaSet:
        for (;;) {
            if (!need(1)) return -1;
            const unsigned char n = *p++;
            if (n == 0) return p - start;
            if (!need(n)) return -1;
            p += n;
        }
    // A list is a run of values ended by a zero byte; any malformed inner value makes the whole
    // list malformed.
    case vaList:
        for (;;) {
            if (!need(1)) return -1;
            if (*p == 0) return p + 1 - start;
            const qsizetype n = valueLength(p, end, depth + 1);
            if (n < 0) return -1;
            p += n;
        }
    // Each collection item may start with an integer order value, then has a vaList byte and
    // name/value pairs ended by zero; the collection itself ends with one more zero.
    case vaCollection:
        for (;;) {
            if (!need(1)) return -1;
            if (*p == 0) return p + 1 - start;
            if (*p == vaInt8 || *p == vaInt16 || *p == vaInt32) { // item order
                const qsizetype n = valueLength(p, end, depth + 1);
                if (n < 0) return -1;
                p += n;
            }
            if (!need(1) || *p != vaList) return -1;
            ++p;
            for (;;) { // the item's properties
                if (!need(1)) return -1;
                if (*p == 0) {
                    ++p;
                    break;
                }
                const unsigned char nameLen = *p;
                if (!need(1 + nameLen)) return -1;
                p += 1 + nameLen;
                const qsizetype n = valueLength(p, end, depth + 1);
                if (n < 0) return -1;
                p += n;
            }
        }
    // Any other type byte, vaNil inside a collection item included, makes the value malformed, and
    // the callers then reject the whole stream or list.
    default:
        return -1;
    }
}

// Text of a string-like value; nullopt for other types.
std::optional<QString> stringValue(U p, U end, const QByteArray& codePage) {
    // Measuring the whole value first guarantees that the length bytes read below lie within the
    // buffer.
    const qsizetype len = valueLength(p, end);
    if (len < 0) return std::nullopt;
    const unsigned char type = *p;
    QString out;
    if (type == vaString || type == vaIdent) {
        out = QString(); // decoded below without references: stream texts are not XML-escaped
        const char* b = reinterpret_cast<const char*>(p + 2);
        const char* e = b + p[1];
        // Short text is read as UTF-8 only when it is valid UTF-8; any other non-empty bytes fall
        // through to decoding with the code page.
        out = isValidUtf8(b, e) ? QString::fromUtf8(b, e - b) : QString();
        if (out.isEmpty() && e > b) {
            QString tmp;
            QByteArray raw(b, e - b);
            raw.replace('&', "&#38;"); // keep decodeValue from reading references
            decodeValue(raw.constData(), raw.constData() + raw.size(), codePage, tmp);
            out = tmp;
        }
        return out;
    }
    if (type == vaLString || type == vaUTF8String) {
        const char* b = reinterpret_cast<const char*>(p + 5);
        const char* e = reinterpret_cast<const char*>(p + len);
        // vaUTF8String is always UTF-8; a vaLString counts as UTF-8 only when its bytes are valid
        // UTF-8, otherwise the code page applies.
        if (type == vaUTF8String || isValidUtf8(b, e)) return QString::fromUtf8(b, e - b);
        QByteArray raw(b, e - b);
        raw.replace('&', "&#38;");
        decodeValue(raw.constData(), raw.constData() + raw.size(), codePage, out);
        return out;
    }
    if (type == vaWString) {
        // valueLength has already checked that all 2·n bytes are present; each code unit is put
        // together low byte first.
        const auto n = static_cast<qsizetype>(le32(p + 1));
        out.resize(n);
        for (qsizetype i = 0; i < n; ++i)
            out[i] = QChar(char16_t(p[5 + 2 * i] | (p[6 + 2 * i] << 8)));
        return out;
    }
    return std::nullopt;
}

void appendLength32(QByteArray& out, quint32 n) {
    for (int i = 0; i < 4; ++i)
        out.append(char((n >> (8 * i)) & 0xFF));
}

// Chooses the smallest fitting form: any character at or above 0x80 gives vaUTF8String; ASCII of
// up to 255 bytes gives shortType unless longStrings is set, and vaIdent stays short even then;
// anything else gives vaLString. For example, "abc" without longStrings becomes 06 03 61 62 63.
QByteArray encodeString(const QString& text, bool longStrings, unsigned char shortType = vaString) {
    QByteArray out;
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) ascii = false;
    const QByteArray bytes = text.toUtf8();
    if (!ascii) {
        out.append(char(vaUTF8String));
        appendLength32(out, quint32(bytes.size()));
    } else if (bytes.size() <= 255 && (!longStrings || shortType == vaIdent)) {
        out.append(char(shortType)).append(char(bytes.size()));
    } else {
        out.append(char(vaLString));
        appendLength32(out, quint32(bytes.size()));
    }
    return out.append(bytes);
}

} // namespace

// Gives nullopt when any entry is malformed; an empty stream gives an empty vector.
std::optional<std::vector<PropStreamEntry>> splitPropStream(const QByteArray& bytes) {
    std::vector<PropStreamEntry> entries;
    U p = reinterpret_cast<U>(bytes.constData());
    const U end = p + bytes.size();
    while (p < end) {
        const unsigned char nameLen = *p;
        // The lone trailing zero is kept as an empty entry so that joinPropStream writes it back
        // and the round trip keeps every byte.
        if (nameLen == 0 && p + 1 == end) { // some writers end the stream with a 0
            entries.push_back({});
            break;
        }
        if (nameLen == 0 || end - p < 1 + nameLen) return std::nullopt;
        PropStreamEntry e;
        e.name = QByteArray(reinterpret_cast<const char*>(p + 1), nameLen);
        p += 1 + nameLen;
        const qsizetype n = valueLength(p, end);
        if (n < 0) return std::nullopt;
        e.value = QByteArray(reinterpret_cast<const char*>(p), n);
        p += n;
        entries.push_back(std::move(e));
    }
    return entries;
}

// Each entry is written as its name length byte, its name, then its stored value unchanged; an
// empty entry becomes a single zero byte.
QByteArray joinPropStream(const std::vector<PropStreamEntry>& entries) {
    QByteArray out;
    for (const auto& e : entries)
        out.append(char(e.name.size())).append(e.name).append(e.value);
    return out;
}

std::optional<PropList> readPropList(const QByteArray& value, const QByteArray& codePage) {
    U p = reinterpret_cast<U>(value.constData());
    const U end = p + value.size();
    if (p >= end) return std::nullopt;
    PropList list;
    // In list form each item is a vaList that holds exactly one string, and that string's text is
    // parsed as attribute text.
    if (*p == vaList) {
        ++p;
        while (p < end && *p != 0) {
            const qsizetype n = valueLength(p, end);
            if (n < 0 || *p != vaList) return std::nullopt;
            // an item: a list holding one attribute text
            U q = p + 1;
            const unsigned char type = *q;
            auto text = stringValue(q, end, codePage);
            if (!text) return std::nullopt;
            const qsizetype tn = valueLength(q, end);
            // The string must fill the item exactly, ending right before the item's closing zero;
            // anything else in the item is rejected.
            if (q + tn != p + n - 1) return std::nullopt;
            // A single long string marks the whole list, so that writePropList keeps the long form
            // for re-encoded items.
            if (type == vaLString) list.longStrings = true;
            PropListItem item;
            if (!parseAttributeText(text->toUtf8(), QByteArray(), item.attributes))
                return std::nullopt;
            item.raw = QByteArray(reinterpret_cast<const char*>(p), n);
            list.items.push_back(std::move(item));
            p += n;
        }
        return list;
    }
    // In collection form each item holds name/value pairs whose values are all string-like or
    // vaNil.
    if (*p == vaCollection) {
        list.form = PropListForm::Collection;
        ++p;
        while (p < end && *p != 0) {
            const U itemStart = p;
            // Items that carry an order value are not decoded, so the whole list is rejected and
            // its bytes stay as they are.
            if (*p == vaInt8 || *p == vaInt16 || *p == vaInt32)
                return std::nullopt; // ordered items: keep opaque
            if (*p != vaList) return std::nullopt;
            ++p;
            PropListItem item;
            while (p < end && *p != 0) {
                const unsigned char nameLen = *p;
                if (end - p < 1 + nameLen) return std::nullopt;
                const QString name =
                    QString::fromLatin1(reinterpret_cast<const char*>(p + 1), nameLen);
                p += 1 + nameLen;
                if (p < end && *p == vaLString) list.longStrings = true;
                if (p < end && *p == vaNil) { // no value: as if not written
                    ++p;
                    continue;
                }
                auto text = stringValue(p, end, codePage);
                const qsizetype n = valueLength(p, end);
                if (!text || n < 0) return std::nullopt;
                item.attributes.append(name, *text);
                p += n;
            }
            // Running out of bytes before the item's closing zero makes the list malformed.
            if (p >= end) return std::nullopt;
            ++p;
            item.raw = QByteArray(reinterpret_cast<const char*>(itemStart), p - itemStart);
            list.items.push_back(std::move(item));
        }
        return list;
    }
    return std::nullopt;
}

// Writes the list or collection marker, the items, and a closing zero. An item read from a stream
// is written back with its original bytes, so only new or cleared items are re-encoded.
QByteArray writePropList(const PropList& list) {
    QByteArray out;
    out.append(char(list.form == PropListForm::List ? vaList : vaCollection));
    for (const auto& item : list.items) {
        if (!item.raw.isEmpty()) {
            out.append(item.raw);
            continue;
        }
        out.append(char(vaList));
        if (list.form == PropListForm::List) {
            out.append(
                encodeString(QString::fromUtf8(attributeText(item.attributes)), list.longStrings));
        } else {
            for (const auto& a : item.attributes.items()) {
                const QByteArray name = a.name.toLatin1();
                out.append(char(name.size())).append(name);
                // component references are identifiers in this form
                out.append(encodeString(
                    a.value, list.longStrings,
                    a.name.compare(QLatin1String("DataSet"), Qt::CaseInsensitive) == 0 ? vaIdent
                                                                                       : vaString));
            }
        }
        out.append(char(0));
    }
    out.append(char(0));
    return out;
}

// The length and every character are checked first because QByteArray::fromHex skips invalid
// characters without reporting them. An empty string sets ok to true and returns empty bytes.
QByteArray fromHex(const QString& hex, bool* ok) {
    *ok = false;
    if (hex.size() % 2 != 0) return {};
    for (const QChar c : hex)
        if (!isxdigit(c.toLatin1())) return {};
    *ok = true;
    return QByteArray::fromHex(hex.toLatin1());
}

// Hex digits come out in upper case, two per byte.
QString toHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace quandor::fr3
