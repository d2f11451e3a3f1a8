/*
 * Reads and writes XML report files as a tree of TfrxXMLItem nodes, each owning its children and
 * an ordered attribute list. LoadFromBytes is a single-pass parser. It decides once whether the
 * whole file is UTF-8, otherwise guesses a Windows code page, and decodes each attribute value and
 * text run through decodeValue. It refuses document type declarations, caps nesting depth and
 * keeps any text after the root as a warning. toBytes and SaveToFile write the tree back as UTF-8
 * with two-space indentation and the line ending seen when loading. ReadReportRootInfo reads only
 * as much of a file as it needs to parse the root's start tag.
 */
#include "platform/report/fr3xml.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstring>

namespace quandor {

namespace {
// memchr over [p, end); nullptr when absent or the range is empty.
inline const char* findChar(const char* p, const char* end, char c) {
    if (p >= end) return nullptr;
    return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}
} // namespace

// ---------------------------------------------------------------- attributes and items

int TfrxXMLAttributes::indexOf(const QString& name) const {
    // Exact spelling is searched first and case-insensitive second, so with names "left" and
    // "Left" a lookup of "Left" gives 1 and "LEFT" gives 0; -1 when neither pass finds the name.
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (m_items[static_cast<size_t>(i)].name == name) return i;
    for (int i = 0; i < n; ++i)
        if (m_items[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Matching follows indexOf, so a name differing only in case still finds the value; the fallback
// is used only when there is none.
QString TfrxXMLAttributes::value(const QString& name, const QString& fallback) const {
    const int i = indexOf(name);
    return i >= 0 ? m_items[static_cast<size_t>(i)].value : fallback;
}

// An existing entry keeps its position and its stored spelling; a new name is appended at the end,
// so attribute order survives a load and save.
void TfrxXMLAttributes::set(const QString& name, const QString& value) {
    const int i = indexOf(name);
    if (i >= 0)
        m_items[static_cast<size_t>(i)].value = value;
    else
        m_items.push_back({name, value});
}

// Removes only the entry indexOf picks; another spelling of the same name stays.
bool TfrxXMLAttributes::remove(const QString& name) {
    const int i = indexOf(name);
    if (i < 0) return false;
    m_items.erase(m_items.begin() + i);
    return true;
}

// The child belongs to this item; the returned pointer stays valid until the child is taken out or
// this item is destroyed.
TfrxXMLItem* TfrxXMLItem::add(const QString& name) {
    m_items.push_back(std::make_unique<TfrxXMLItem>(name));
    return m_items.back().get();
}

// Looks at direct children only, with exact, case-sensitive names, and returns the first match.
TfrxXMLItem* TfrxXMLItem::findItem(const QString& name) const {
    for (const auto& item : m_items)
        if (item->name() == name) return item.get();
    return nullptr;
}

// Passes ownership of child i to the caller and shifts later children down by one; i is not
// range-checked.
std::unique_ptr<TfrxXMLItem> TfrxXMLItem::take(int i) {
    auto item = std::move(m_items[static_cast<size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    return item;
}

// Deep comparison of name, attributes, text and each child in order, so the same children in
// another order compare unequal.
bool TfrxXMLItem::operator==(const TfrxXMLItem& other) const {
    if (m_name != other.m_name || !(m_attributes == other.m_attributes) || m_text != other.m_text ||
        m_items.size() != other.m_items.size())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!(*m_items[i] == *other.m_items[i])) return false;
    return true;
}

// ---------------------------------------------------------------- encoding helpers

namespace fr3 {

namespace {

// Length of the valid UTF-8 sequence starting at p, 0 when it is not one.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    // p must lie before end, since its byte is read before any length check.
    const unsigned char c = *p;
    int len;
    unsigned min;
    unsigned cp;
    if (c < 0x80) return 1;
    // Lead bytes C0, C1 and F5 to FF are rejected outright, because they can only start overlong
    // or out-of-range sequences.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, min = 0x80, cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, min = 0x800, cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, min = 0x10000, cp = c & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the range counts as invalid.
    if (end - p < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    // The min check rejects the remaining overlong forms: E0 80 80 decodes to 0, below 0x800, so
    // it gives 0; UTF-16 surrogate values are rejected as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// A range that is valid UTF-8 is always decoded as UTF-8, whatever code page is passed. Otherwise
// the code page is used, windows-1252 when none is given, and Latin-1 when Qt has no decoder of
// that name.
QString decodeBytes(const char* begin, const char* end, const QByteArray& codePage) {
    const auto size = static_cast<qsizetype>(end - begin);
    if (isValidUtf8(begin, end)) return QString::fromUtf8(begin, size);
    QStringDecoder decoder(codePage.isEmpty() ? "windows-1252" : codePage.constData());
    if (!decoder.isValid()) return QString::fromLatin1(begin, size);
    return decoder.decode(QByteArrayView(begin, size));
}

// Returns false for a reference it cannot accept and then leaves text unchanged, because text is
// replaced only at the end. A '&' whose next ';' is missing or more than 12 characters on stays
// literal, so "R&D" passes, but "a&b;" must be a known reference and fails.
bool resolveReferences(QString& text) {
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
        if (semi < 0 || semi - i > 12) {
            out.append(c); // a bare ampersand, as some writers leave it
            continue;
        }
        const QStringView ref = QStringView(text).mid(i + 1, semi - i - 1);
        if (ref.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // Hex after "#x" or "#X", decimal otherwise, so "&#65;" and "&#x41;" both give U+0041;
            // digits that do not parse, such as an empty "&#;", reject the text.
            uint code = ref.size() > 1 && (ref[1] == QLatin1Char('x') || ref[1] == QLatin1Char('X'))
                            ? ref.mid(2).toUInt(&ok, 16)
                            : ref.mid(1).toUInt(&ok, 10);
            if (!ok) return false;
            // Out-of-range and surrogate values become U+FFFD instead of failing.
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
        // Continues after the ';'.
        i = semi;
    }
    text = std::move(out);
    return true;
}

// The four XML whitespace characters; other control bytes count as content.
inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool isNameEnd(char c) {
    return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

} // namespace

// An empty or pure-ASCII range is valid; one bad or truncated sequence anywhere makes the whole
// range invalid.
bool isValidUtf8(const char* begin, const char* end) {
    auto p = reinterpret_cast<const unsigned char*>(begin);
    const auto e = reinterpret_cast<const unsigned char*>(end);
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

// Returns a code page name for bytes that are not valid UTF-8: an explicit Charset marker first,
// then the byte-pattern heuristic below.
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
    qint64 legacy = 0, adjacent = 0;
    const unsigned char* last = nullptr;
    while (p < e) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // Bytes forming a valid UTF-8 sequence are skipped whole, so only stray high bytes count
        // as legacy.
        const int len = utf8SequenceLength(p, e);
        if (len > 0) {
            p += len;
            continue;
        }
        ++legacy;
        // A stray byte counts as adjacent when the stray byte before it sits directly in front or
        // the next byte is 0x80 or above. Three stray bytes in a row all count, 3 of 3; a lone one
        // between ASCII letters gives 0 of 1.
        if ((last && last == p - 1) || (p + 1 < e && p[1] >= 0x80)) ++adjacent;
        last = p;
        ++p;
    }
    // Cyrillic only when more than half the stray bytes are adjacent; with no stray byte at all
    // the result is windows-1252.
    return legacy > 0 && adjacent * 2 > legacy ? "windows-1251" : "windows-1252";
}

// out holds the decoded text even when false is returned, with its references left unresolved.
bool decodeValue(const char* begin, const char* end, const QByteArray& codePage, QString& out) {
    out = decodeBytes(begin, end, codePage);
    return resolveReferences(out);
}

// Escaping works on the UTF-8 bytes, so bytes of 0x80 and above pass through and the output is
// UTF-8. The apostrophe stays as is because values are always written between double quotes.
void appendEscaped(QByteArray& out, const QString& value) {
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
            // Tab, newline and other control bytes become numeric references, so XML readers do
            // not normalise them to spaces inside attribute values.
            if (c < 0x20) {
                out.append("&#").append(QByteArray::number(c)).append(';');
            } else {
                out.append(ch);
            }
        }
    }
}

namespace {

// Scans `name="value" ...` from p; calls f(name, valueBegin, valueEnd) for each attribute.
// Stops at '>' or "/>" (or the end) and returns the position there; nullptr when malformed.
template <typename F> const char* scanAttributes(const char* p, const char* end, F&& f) {
    // Reads blanks, a name, '=', blanks and a quoted value in each round; both quote kinds are
    // accepted and duplicate names are not checked.
    for (;;) {
        while (p < end && isSpace(*p))
            ++p;
        // A '/' returns at once; whether '>' follows is left to the caller.
        if (p >= end || *p == '>' || *p == '/') return p;
        const char* nameBegin = p;
        while (p < end && !isNameEnd(*p))
            ++p;
        // A name cannot be empty, as happens when the text starts with '=', '<' or a quote.
        if (p == nameBegin) return nullptr;
        const char* nameEnd = p;
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end || *p != '=') return nullptr;
        ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end || (*p != '"' && *p != '\'')) return nullptr;
        const char quote = *p++;
        // The value runs to the next matching quote, so "a='x\"y'" gives x"y undecoded.
        const char* valueEnd = findChar(p, end, quote);
        if (!valueEnd) return nullptr;
        // A false from f aborts the scan as malformed.
        if (!f(nameBegin, nameEnd, p, valueEnd)) return nullptr;
        p = valueEnd + 1;
    }
}

} // namespace

// Attributes are appended in the order found; those appended before a failure stay in out.
bool parseAttributeText(const QByteArray& text, const QByteArray& codePage,
                        TfrxXMLAttributes& out) {
    const char* end = text.constData() + text.size();
    const char* stop = scanAttributes(
        text.constData(), end, [&](const char* nb, const char* ne, const char* vb, const char* ve) {
            QString value;
            if (!decodeValue(vb, ve, codePage, value)) return false;
            out.append(QString::fromUtf8(nb, ne - nb), value);
            return true;
        });
    // Succeeds only when the scan used up the whole text, so `a="1" b='2'` parses but `a="1">`
    // fails at the '>'.
    return stop == end;
}

// Uses the same form as writeItem, a leading space and double quotes, and parseAttributeText reads
// it back to the same values.
QByteArray attributeText(const TfrxXMLAttributes& attributes) {
    QByteArray out;
    for (const auto& a : attributes.items()) {
        out.append(' ').append(a.name.toUtf8()).append("=\"");
        appendEscaped(out, a.value);
        out.append('"');
    }
    return out;
}

} // namespace fr3

// ---------------------------------------------------------------- reader

namespace {

// Limit on elements open at once while loading; a deeper file fails rather than growing the stack
// further.
constexpr int kMaxDepth = 512;

QString positionText(const QByteArray& data, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, data.size());
    const char* d = data.constData();
    qsizetype line = 1, lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i)
        if (d[i] == '\n') ++line, lineStart = i + 1;
    return QStringLiteral("Zeile %1, Spalte %2").arg(line).arg(offset - lineStart + 1);
}

// Every parse error goes through here, so each message names the file and the position.
[[noreturn]] void fail(const QString& fileName, const QByteArray& data, qsizetype offset,
                       const QString& what) {
    throw EReportError(QStringLiteral("Die Datei '%1' ist kein lesbarer Report (%2): %3")
                           .arg(fileName, positionText(data, offset), what));
}

// Checks the remaining length first, so memcmp never reads past end.
inline bool startsWith(const char* p, const char* end, const char* s) {
    const size_t n = std::strlen(s);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, s, n) == 0;
}

using fr3::isSpace;

// Start of the text behind a UTF-8 byte-order mark.
const char* skipByteOrderMark(const char* p, const char* end) {
    return startsWith(p, end, "\xEF\xBB\xBF") ? p + 3 : p;
}

// True also for an empty range.
bool onlyBlanks(const char* p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    return p == end;
}

// Skips the declaration, comments and processing instructions before the root element.
// Returns the position of the root's '<'.
const char* skipProlog(const char* begin, const char* p, const char* end, const QString& fileName,
                       const QByteArray& data, bool* standalone) {
    // Any failure here throws EReportError; ReadReportRootInfo depends on that to ask for more
    // data.
    for (;;) {
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end) fail(fileName, data, p - begin, QStringLiteral("kein Wurzelelement"));
        if (startsWith(p, end, "<?")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "?>", 2));
            if (!close)
                fail(fileName, data, p - begin, QStringLiteral("unvollständige Deklaration"));
            // standalone is set when the declaration merely contains the word, whatever its value,
            // and a later declaration overrides an earlier one.
            if (standalone && startsWith(p, end, "<?xml"))
                *standalone =
                    memmem(p, static_cast<size_t>(close - p), "standalone", 10) != nullptr;
            p = close + 2;
        } else if (startsWith(p, end, "<!--")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "-->", 3));
            if (!close)
                fail(fileName, data, p - begin, QStringLiteral("unvollständiger Kommentar"));
            p = close + 3;
        } else if (startsWith(p, end, "<!")) {
            fail(fileName, data, p - begin,
                 QStringLiteral("Dokumenttyp-Deklarationen sind in Reportdateien nicht erlaubt"));
        } else if (*p == '<') {
            return p;
        } else {
            fail(fileName, data, p - begin, QStringLiteral("keine XML-Datei"));
        }
    }
}

// The two accepted root names.
bool isReportRoot(const QString& name) {
    return name == QLatin1String("TfrxReport") || name == QLatin1String("inherited");
}

} // namespace

TfrxXMLDocument::TfrxXMLDocument() = default;

// The whole file is read into memory before parsing.
void TfrxXMLDocument::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2")
                               .arg(fileName, file.errorString()));
    LoadFromBytes(file.readAll(), fileName);
}

void TfrxXMLDocument::LoadFromBytes(const QByteArray& data, const QString& fileName) {
    // State is cleared first and m_root is set only at the end, so a load that throws leaves the
    // document without a root and with no warnings.
    m_root.reset();
    m_warnings.clear();
    m_trailing.clear();
    m_legacyEncoding = false;
    m_standalone = false;

    const char* begin = data.constData();
    const char* end = begin + data.size();
    const char* p = skipByteOrderMark(begin, end);
    if (onlyBlanks(p, end)) fail(fileName, data, 0, QStringLiteral("die Datei ist leer"));
    // CR LF when the file's first newline follows a CR, LF otherwise; toBytes uses this ending
    // throughout.
    if (const char* nl =
            static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(data.size()))))
        m_lineEnd = (nl > begin && nl[-1] == '\r') ? "\r\n" : "\n";

    // One decision for the file: any invalid UTF-8 makes it legacy with a guessed code page.
    // decodeValue still takes each range that is valid UTF-8 on its own as UTF-8.
    const bool utf8 = fr3::isValidUtf8(begin, end);
    const QByteArray codePage = utf8 ? QByteArray() : fr3::guessCodePage(data);
    m_legacyEncoding = !utf8;

    p = skipProlog(begin, p, end, fileName, data, &m_standalone);

    // stack holds the open elements, innermost last; root owns the tree as it grows, and the stack
    // only borrows pointers into it.
    std::vector<TfrxXMLItem*> stack;
    std::unique_ptr<TfrxXMLItem> root;
    QString value;
    for (;;) {
        if (p >= end) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
        // skipProlog left p at the root's start tag, and the loop stops once the root closes, so
        // stack is non-empty at each stack.back() for text, end tags and CDATA.
        if (*p != '<') {
            const char* lt = findChar(p, end, '<');
            const char* textEnd = lt ? lt : end;
            const char* q = p;
            while (q < textEnd && isSpace(*q))
                ++q;
            // Runs made only of blanks, such as indentation, are dropped. Other runs keep their
            // leading and trailing blanks and are appended, so text split by comments or child
            // elements is joined.
            if (q < textEnd) {
                if (!fr3::decodeValue(p, textEnd, codePage, value))
                    fail(fileName, data, p - begin, QStringLiteral("ungültiger Zeichenverweis"));
                stack.back()->setText(stack.back()->text() + value);
            }
            p = textEnd;
            continue;
        }
        if (startsWith(p, end, "</")) {
            const char* nb = p + 2;
            const char* ne = nb;
            while (ne < end && *ne != '>' && !isSpace(*ne))
                ++ne;
            const char* gt = findChar(ne, end, '>');
            if (!gt) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
            // The end tag must match the innermost open element exactly, with case counted.
            if (stack.back()->name() != QString::fromUtf8(nb, ne - nb))
                fail(fileName, data, p - begin,
                     QStringLiteral("Endmarke passt nicht zu <%1>").arg(stack.back()->name()));
            stack.pop_back();
            p = gt + 1;
            // The root has closed; anything after it is trailing text.
            if (stack.empty()) break;
            continue;
        }
        if (startsWith(p, end, "<!--")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "-->", 3));
            if (!close) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
            p = close + 3;
            continue;
        }
        if (startsWith(p, end, "<![CDATA[")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "]]>", 3));
            if (!close) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
            // CDATA is taken as is: no references are resolved, and it is decoded with the
            // file-wide choice rather than per range.
            QString cdata = utf8 ? QString::fromUtf8(p + 9, close - p - 9)
                                 : QStringDecoder(codePage.constData())
                                       .decode(QByteArrayView(p + 9, close - p - 9));
            stack.back()->setText(stack.back()->text() + cdata);
            p = close + 3;
            continue;
        }
        // Processing instructions inside the document are skipped and not kept.
        if (startsWith(p, end, "<?")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "?>", 2));
            if (!close) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
            p = close + 2;
            continue;
        }
        if (startsWith(p, end, "<!"))
            fail(fileName, data, p - begin,
                 QStringLiteral("Dokumenttyp-Deklarationen sind in Reportdateien nicht erlaubt"));

        // start tag
        const char* nb = p + 1;
        const char* ne = nb;
        // A '<' also ends the name, so "<a<b>" yields the element name "a" and then fails in the
        // attribute scan.
        while (ne < end && !isSpace(*ne) && *ne != '/' && *ne != '>' && *ne != '<')
            ++ne;
        if (ne == nb) fail(fileName, data, p - begin, QStringLiteral("Elementname erwartet"));
        auto item = std::make_unique<TfrxXMLItem>(QString::fromUtf8(nb, ne - nb));
        // Only the first start tag is checked; the names of nested elements are not restricted.
        if (!root && !isReportRoot(item->name()))
            fail(fileName, data, p - begin,
                 QStringLiteral("das Wurzelelement <%1> ist kein Report").arg(item->name()));
        TfrxXMLAttributes& attrs = item->attributes();
        // Records where the failing value starts, so the error points at that value rather than at
        // the tag.
        const char* badRef = nullptr;
        const char* stop = fr3::scanAttributes(
            ne, end, [&](const char* nb, const char* nameEnd, const char* vb, const char* ve) {
                if (!fr3::decodeValue(vb, ve, codePage, value)) {
                    badRef = vb;
                    return false;
                }
                attrs.append(QString::fromUtf8(nb, nameEnd - nb), value);
                return true;
            });
        if (badRef)
            fail(fileName, data, badRef - begin, QStringLiteral("ungültiger Zeichenverweis"));
        // A nullptr stop is a syntax error; stop at end means the tag was cut off.
        if (!stop) fail(fileName, data, p - begin, QStringLiteral("fehlerhafte Attribute"));
        if (stop >= end) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
        bool empty = false;
        // After '/', '>' must follow directly; "/ >" is refused.
        if (*stop == '/') {
            if (stop + 1 >= end || stop[1] != '>')
                fail(fileName, data, stop - begin, QStringLiteral("'>' erwartet"));
            empty = true;
            p = stop + 2;
        } else {
            p = stop + 1;
        }
        TfrxXMLItem* raw = item.get();
        // The first element becomes the root; later ones are moved into the innermost open
        // element, and raw stays valid because that parent now owns the item.
        if (!root)
            root = std::move(item);
        else
            stack.back()->add(std::move(item));
        if (!empty) {
            // Only elements that stay open are counted: with 512 open, a further non-empty start
            // tag fails while an empty one is still accepted.
            if (static_cast<int>(stack.size()) >= kMaxDepth)
                fail(fileName, data, p - begin, QStringLiteral("zu tief verschachtelt"));
            stack.push_back(raw);
        } else if (stack.empty()) {
            break; // an empty root
        }
    }

    // Whatever follows the root: some designer versions append their settings there.
    const char* q = p;
    while (q < end && isSpace(*q))
        ++q;
    // The trailing text is decoded and kept in m_trailing, with references left unresolved if one
    // is not accepted, and a warning is added; toBytes does not write it back.
    if (q < end) {
        QString rest;
        fr3::decodeValue(q, end, codePage, rest);
        m_trailing = rest;
        m_warnings.append(
            QStringLiteral("Die Datei '%1' enthält nach dem Report weiteren Text (%2); "
                           "er wird beim Speichern nicht übernommen.")
                .arg(fileName, positionText(data, q - begin)));
    }
    // Only a complete parse reaches here.
    m_root = std::move(root);
}

// ---------------------------------------------------------------- writer

namespace {

// Two spaces of indentation per depth and attributes in stored order; m_lineEnd follows each tag
// that ends a line.
void writeItem(QByteArray& out, const TfrxXMLItem& item, int depth, const QByteArray& lineEnd) {
    out.append(QByteArray(depth * 2, ' '));
    out.append('<').append(item.name().toUtf8());
    for (const auto& a : item.attributes().items()) {
        out.append(' ').append(a.name.toUtf8()).append("=\"");
        fr3::appendEscaped(out, a.value);
        out.append('"');
    }
    // An element with neither text nor children is written self-closed, so an empty text is not
    // kept apart from no text.
    if (item.count() == 0 && item.text().isEmpty()) {
        out.append("/>").append(lineEnd);
        return;
    }
    out.append('>');
    // Text comes right after '>' and before all children, so text that stood between children in
    // the read file now comes in front of them.
    if (!item.text().isEmpty()) fr3::appendEscaped(out, item.text());
    if (item.count() > 0) {
        out.append(lineEnd);
        for (int i = 0; i < item.count(); ++i)
            writeItem(out, *item.item(i), depth + 1, lineEnd);
        // The closing tag is indented only when children put it on its own line; a text-only
        // element stays on one line, like <A>x</A>.
        out.append(QByteArray(depth * 2, ' '));
    }
    out.append("</").append(item.name().toUtf8()).append('>').append(lineEnd);
}

} // namespace

QByteArray TfrxXMLDocument::toBytes() const {
    QByteArray out;
    // Always declares UTF-8, so a file loaded from a legacy code page is saved converted.
    // standalone="no" appears whenever the loaded declaration mentioned standalone.
    out.append(m_standalone ? "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                            : "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    out.append(m_lineEnd);
    // A document without a root yields only the declaration.
    if (m_root) writeItem(out, *m_root, 0, m_lineEnd);
    return out;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the previous file as it was.
void TfrxXMLDocument::SaveToFile(const QString& fileName) const {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2")
                               .arg(fileName, file.errorString()));
    const QByteArray bytes = toBytes();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2")
                               .arg(fileName, file.errorString()));
}

// ---------------------------------------------------------------- catalogue reader

ReportRootInfo ReadReportRootInfo(const QString& fileName) {
    // Gets author and description from the root's start tag without parsing the rest of the
    // report.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2")
                               .arg(fileName, file.errorString()));
    QByteArray data;
    // The chunk size doubles each round, 4096, 8192, 16384, so after three rounds 28672 bytes are
    // held. Each round re-parses from the start of data.
    qint64 chunk = 4096;
    for (;;) {
        const QByteArray more = file.read(chunk);
        data.append(more);
        // A short read means the end was reached; a file of exactly 4096 bytes needs a second,
        // empty read to see it.
        const bool atEnd = more.size() < chunk;
        chunk *= 2;
        const char* begin = data.constData();
        const char* end = begin + data.size();
        const char* p = skipByteOrderMark(begin, end);
        if (onlyBlanks(p, end)) {
            if (atEnd) fail(fileName, data, 0, QStringLiteral("die Datei ist leer"));
            continue;
        }
        // The prolog or the start tag may continue beyond what was read so far.
        const char* rootTag = nullptr;
        // Any prolog failure before the end is taken as incomplete data and leads to another read,
        // even a document type declaration. Only at the end of the file is the error passed on.
        try {
            rootTag = skipProlog(begin, p, end, fileName, data, nullptr);
        } catch (const EReportError&) {
            if (atEnd) throw;
            continue;
        }
        const char* nb = rootTag + 1;
        const char* ne = nb;
        while (ne < end && !isSpace(*ne) && *ne != '/' && *ne != '>')
            ++ne;
        // A name that runs to the end of the data may continue in the next chunk.
        if (ne == end) {
            if (atEnd)
                fail(fileName, data, rootTag - begin, QStringLiteral("unerwartetes Dateiende"));
            continue;
        }
        const QString name = QString::fromUtf8(nb, ne - nb);
        if (!isReportRoot(name))
            fail(fileName, data, rootTag - begin,
                 QStringLiteral("das Wurzelelement <%1> ist kein Report").arg(name));
        ReportRootInfo info;
        bool badRef = false;
        const char* stop = fr3::scanAttributes(
            ne, end, [&](const char* an, const char* ae, const char* vb, const char* ve) {
                const QByteArrayView attr(an, ae - an);
                QString* target = nullptr;
                // Only these two attributes are decoded, matched without regard to case; all
                // others are scanned and skipped.
                if (attr.compare("ReportOptions.Author", Qt::CaseInsensitive) == 0)
                    target = &info.author;
                else if (attr.compare("ReportOptions.Description.Text", Qt::CaseInsensitive) == 0)
                    target = &info.description;
                if (target) {
                    // The code page is guessed from the value's bytes alone, since the Charset
                    // markers guessCodePage looks for may lie in parts of the file not read yet.
                    const bool utf8 = fr3::isValidUtf8(vb, ve);
                    if (!fr3::decodeValue(vb, ve,
                                          utf8 ? QByteArray()
                                               : fr3::guessCodePage(QByteArray(vb, ve - vb)),
                                          *target))
                        badRef = true;
                }
                return !badRef;
            });
        // stop before end means the scan reached '>' or '/' inside the data read, so the tag is
        // complete. A nullptr stop can also mean a closing quote not read yet, which leads to
        // another round.
        if (stop && stop < end) {
            if (badRef)
                fail(fileName, data, stop - begin, QStringLiteral("ungültiger Zeichenverweis"));
            return info;
        }
        // At the end of the file, or after a reference that cannot be accepted, there is nothing
        // more to read, so the error is raised.
        if (atEnd || badRef)
            fail(fileName, data, rootTag - begin,
                 badRef ? QStringLiteral("ungültiger Zeichenverweis")
                        : QStringLiteral("unerwartetes Dateiende"));
    }
}

} // namespace quandor
