/*
 * Reads and writes report files stored as XML, as a tree of TfrxXMLItem nodes. LoadFromBytes scans
 * the raw bytes with its own parser. It skips the byte-order mark and the prolog, and decodes text
 * with UTF-8 or with a guessed code page. It builds the tree through a stack of open elements and
 * keeps any text after the root only as a warning. toBytes writes the tree back as UTF-8 with
 * two-space indentation and the line ending seen on load, and SaveToFile stores it through
 * AtomicFile. ReadReportRootInfo reads only as much of a file as it needs to get the author and
 * description attributes of the root tag.
 */
#include "platform/report/io/fr3xml.h"
#include "platform/rtl/atomicfile.h"

#include <QFile>
#include <QStringDecoder>
#include <cstring>

namespace quandor {

using fr3::findChar;

// ---------------------------------------------------------------- items

TfrxXMLItem* TfrxXMLItem::add(const QString& name) {
    // The child is owned by this item; the returned pointer stays valid while the child remains in
    // m_items, since vector growth moves only the unique_ptr.
    m_items.push_back(std::make_unique<TfrxXMLItem>(name));
    return m_items.back().get();
}

// Searches direct children only, not grandchildren, and returns the first whose name matches
// exactly, or nullptr.
TfrxXMLItem* TfrxXMLItem::findItem(const QString& name) const {
    for (const auto& item : m_items)
        if (item->name() == name) return item.get();
    return nullptr;
}

// Hands ownership of child i to the caller and shifts the later children down by one.
std::unique_ptr<TfrxXMLItem> TfrxXMLItem::take(int i) {
    auto item = std::move(m_items[static_cast<size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    return item;
}

// Deep comparison: name, attributes and text first, then children pairwise in order and
// recursively, so the same children in a different order compare unequal.
bool TfrxXMLItem::operator==(const TfrxXMLItem& other) const {
    if (m_name != other.m_name || !(m_attributes == other.m_attributes) || m_text != other.m_text ||
        m_items.size() != other.m_items.size())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!(*m_items[i] == *other.m_items[i])) return false;
    return true;
}

// ---------------------------------------------------------------- reader

namespace {

// The sizes in the message are shifted right by 20 bits and so truncated; for example, a file of
// 25.9 MB is reported as 25.
void checkSize(qint64 size, const QString& fileName) {
    if (size > TfrxXMLDocument::kMaxFileSize)
        throw EReportError(
            QStringLiteral("Die Datei '%1' ist mit %2 MB zu groß für eine Reportdatei "
                           "(höchstens %3 MB).")
                .arg(fileName)
                .arg(size >> 20)
                .arg(TfrxXMLDocument::kMaxFileSize >> 20));
}

// Turns a byte offset into a 1-based line and column, counting bytes rather than characters; for
// "ab\ncd" at offset 4, the line is 2 and lineStart is 3, which gives column 2.
QString positionText(const QByteArray& data, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, data.size());
    const char* d = data.constData();
    qsizetype line = 1, lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i)
        if (d[i] == '\n') ++line, lineStart = i + 1;
    return QStringLiteral("Zeile %1, Spalte %2").arg(line).arg(offset - lineStart + 1);
}

// Every parse error goes through here, so each message names the file, the position and the
// reason.
[[noreturn]] void fail(const QString& fileName, const QByteArray& data, qsizetype offset,
                       const QString& what) {
    throw EReportError(QStringLiteral("Die Datei '%1' ist kein lesbarer Report (%2): %3")
                           .arg(fileName, positionText(data, offset), what));
}

// The length check comes before memcmp, so no byte at or beyond end is read.
inline bool startsWith(const char* p, const char* end, const char* s) {
    const size_t n = std::strlen(s);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, s, n) == 0;
}

using fr3::isSpace;

// Start of the text behind a UTF-8 byte-order mark.
const char* skipByteOrderMark(const char* p, const char* end) {
    return startsWith(p, end, "\xEF\xBB\xBF") ? p + 3 : p;
}

// Also true for an empty range.
bool onlyBlanks(const char* p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    return p == end;
}

// Skips the declaration, comments and processing instructions before the root element.
// Returns the position of the root's '<'.
const char* skipProlog(const char* begin, const char* p, const char* end, const QString& fileName,
                       const QByteArray& data, bool* standalone) {
    // Each pass skips whitespace and then one prolog construct, until the root's '<' is reached.
    for (;;) {
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end) fail(fileName, data, p - begin, QStringLiteral("kein Wurzelelement"));
        if (startsWith(p, end, "<?")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "?>", 2));
            if (!close)
                fail(fileName, data, p - begin, QStringLiteral("unvollständige Deklaration"));
            // standalone is set whenever the word appears anywhere in the declaration, whatever
            // its value, and only when a pointer is passed; ReadReportRootInfo passes nullptr.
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

// The comparison is case-sensitive; these two names are the only roots accepted.
bool isReportRoot(const QString& name) {
    return name == QLatin1String("TfrxReport") || name == QLatin1String("inherited");
}

} // namespace

TfrxXMLDocument::TfrxXMLDocument() = default;

void TfrxXMLDocument::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2")
                               .arg(fileName, file.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    checkSize(file.size(), fileName);
    LoadFromBytes(file.readAll(), fileName);
}

void TfrxXMLDocument::LoadFromBytes(const QByteArray& data, const QString& fileName) {
    // Checked again because callers may pass bytes directly.
    checkSize(data.size(), fileName);
    // All state from an earlier load is cleared, except m_lineEnd, which is replaced below only if
    // the data contains a newline.
    m_root.reset();
    m_warnings.clear();
    m_trailing.clear();
    m_legacyEncoding = false;
    m_standalone = false;

    const char* begin = data.constData();
    const char* end = begin + data.size();
    const char* p = skipByteOrderMark(begin, end);
    if (onlyBlanks(p, end)) fail(fileName, data, 0, QStringLiteral("die Datei ist leer"));
    // The line ending follows the first newline in the data: "\r\n" if a CR precedes it, otherwise
    // "\n".
    if (const char* nl =
            static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(data.size()))))
        m_lineEnd = (nl > begin && nl[-1] == '\r') ? "\r\n" : "\n";

    // Validity is checked over the whole data; if any part is invalid, all values and text are
    // decoded with the guessed code page, while element and attribute names still go through
    // fromUtf8.
    const bool utf8 = fr3::isValidUtf8(begin, end);
    const QByteArray codePage = utf8 ? QByteArray() : fr3::guessCodePage(data);
    m_legacyEncoding = !utf8;

    p = skipProlog(begin, p, end, fileName, data, &m_standalone);

    // stack holds non-owning pointers to the open elements, innermost last; the tree under root
    // owns them.
    std::vector<TfrxXMLItem*> stack;
    std::unique_ptr<TfrxXMLItem> root;
    QString value;
    for (;;) {
        if (p >= end) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
        // Character data runs to the next '<' or to the end. A run of whitespace only is dropped,
        // while any other run is decoded whole, surrounding whitespace included, and appended to
        // the innermost element's text.
        if (*p != '<') {
            const char* lt = findChar(p, end, '<');
            const char* textEnd = lt ? lt : end;
            const char* q = p;
            while (q < textEnd && isSpace(*q))
                ++q;
            if (q < textEnd) {
                if (stack.empty()) // after a comment before the root element
                    fail(fileName, data, q - begin, QStringLiteral("Text vor dem Wurzelelement"));
                if (!fr3::decodeValue(p, textEnd, codePage, value))
                    fail(fileName, data, p - begin, QStringLiteral("ungültiger Zeichenverweis"));
                stack.back()->setText(stack.back()->text() + value);
            }
            p = textEnd;
            continue;
        }
        // The end-tag name, read up to whitespace or '>', must equal the innermost open element's
        // name; closing the root ends the loop with p just after its '>'.
        if (startsWith(p, end, "</")) {
            const char* nb = p + 2;
            const char* ne = nb;
            while (ne < end && *ne != '>' && !isSpace(*ne))
                ++ne;
            const char* gt = findChar(ne, end, '>');
            if (!gt) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
            if (stack.empty())
                fail(fileName, data, p - begin, QStringLiteral("Endmarke vor dem Wurzelelement"));
            if (stack.back()->name() != QString::fromUtf8(nb, ne - nb))
                fail(fileName, data, p - begin,
                     QStringLiteral("Endmarke passt nicht zu <%1>").arg(stack.back()->name()));
            stack.pop_back();
            p = gt + 1;
            if (stack.empty()) break;
            continue;
        }
        // Comments inside the tree are discarded, so they are lost on save.
        if (startsWith(p, end, "<!--")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "-->", 3));
            if (!close) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
            p = close + 3;
            continue;
        }
        // CDATA content is appended without reference decoding; writeItem later escapes it as
        // ordinary text rather than writing a CDATA section.
        if (startsWith(p, end, "<![CDATA[")) {
            const char* close =
                static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "]]>", 3));
            if (!close) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
            if (stack.empty())
                fail(fileName, data, p - begin, QStringLiteral("Text vor dem Wurzelelement"));
            QString cdata = utf8 ? QString::fromUtf8(p + 9, close - p - 9)
                                 : QStringDecoder(codePage.constData())
                                       .decode(QByteArrayView(p + 9, close - p - 9));
            stack.back()->setText(stack.back()->text() + cdata);
            p = close + 3;
            continue;
        }
        // Processing instructions inside the tree are skipped and not kept.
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
        // Unlike the end-tag scan, the name also stops at '/' or '<'.
        while (ne < end && !isSpace(*ne) && *ne != '/' && *ne != '>' && *ne != '<')
            ++ne;
        if (ne == nb) fail(fileName, data, p - begin, QStringLiteral("Elementname erwartet"));
        auto item = std::make_unique<TfrxXMLItem>(QString::fromUtf8(nb, ne - nb));
        // Only the first start tag is checked against isReportRoot; nested elements may have any
        // name.
        if (!root && !isReportRoot(item->name()))
            fail(fileName, data, p - begin,
                 QStringLiteral("das Wurzelelement <%1> ist kein Report").arg(item->name()));
        TfrxXMLAttributes& attrs = item->attributes();
        const char* badRef = nullptr;
        // The callback receives the bounds of each name and raw value, and returning false stops
        // the scan. The result is the position of the '/' or '>' that ends the tag, and a null
        // result is reported as malformed attributes.
        const char* stop = fr3::scanAttributes(
            ne, end, [&](const char* nb, const char* nameEnd, const char* vb, const char* ve) {
                if (!fr3::decodeValue(vb, ve, codePage, value)) {
                    badRef = vb;
                    return false;
                }
                attrs.append(QString::fromUtf8(nb, nameEnd - nb), value);
                return true;
            });
        // badRef is tested before stop, so a bad reference is reported at its own offset rather
        // than as a generic attribute error.
        if (badRef)
            fail(fileName, data, badRef - begin, QStringLiteral("ungültiger Zeichenverweis"));
        if (!stop) fail(fileName, data, p - begin, QStringLiteral("fehlerhafte Attribute"));
        if (stop >= end) fail(fileName, data, p - begin, QStringLiteral("unerwartetes Dateiende"));
        bool empty = false;
        // A '/' must be followed directly by '>'; only then is the element empty and left off the
        // stack.
        if (*stop == '/') {
            if (stop + 1 >= end || stop[1] != '>')
                fail(fileName, data, stop - begin, QStringLiteral("'>' erwartet"));
            empty = true;
            p = stop + 2;
        } else {
            p = stop + 1;
        }
        // The raw pointer is taken before the move, because item is empty afterwards.
        TfrxXMLItem* raw = item.get();
        // The first element becomes the root; every later one is attached to the innermost open
        // element, which must exist because the loop ends once the root closes.
        if (!root)
            root = std::move(item);
        else
            stack.back()->add(std::move(item));
        if (!empty) {
            // Checked before pushing, so at most kMaxDepth elements are open at once; self-closing
            // elements never count.
            if (static_cast<int>(stack.size()) >= TfrxXMLDocument::kMaxDepth)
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
    // Trailing non-blank content is decoded with the decode result ignored, kept in m_trailing and
    // reported as a warning; toBytes does not write it.
    if (q < end) {
        QString rest;
        fr3::decodeValue(q, end, codePage, rest);
        m_trailing = rest;
        m_warnings.append(
            QStringLiteral("Die Datei '%1' enthält nach dem Report weiteren Text (%2); "
                           "er wird beim Speichern nicht übernommen.")
                .arg(fileName, positionText(data, q - begin)));
    }
    // The root is stored only after a complete parse; if any step above throws, m_root stays empty
    // from the reset.
    m_root = std::move(root);
}

// ---------------------------------------------------------------- writer

namespace {

// Indents by depth*2 spaces. An element with neither children nor text becomes self-closing. Text
// follows '>' directly, children start on new lines, and the end tag is indented to match; a root
// A with one child B x="1" gives "<A>", "  <B x=\"1\"/>" and "</A>" on three lines. Names are
// written unescaped.
void writeItem(QByteArray& out, const TfrxXMLItem& item, int depth, const QByteArray& lineEnd) {
    out.append(QByteArray(depth * 2, ' '));
    out.append('<').append(item.name().toUtf8());
    for (const auto& a : item.attributes().items()) {
        out.append(' ').append(a.name.toUtf8()).append("=\"");
        fr3::appendEscaped(out, a.value);
        out.append('"');
    }
    if (item.count() == 0 && item.text().isEmpty()) {
        out.append("/>").append(lineEnd);
        return;
    }
    out.append('>');
    if (!item.text().isEmpty()) fr3::appendEscaped(out, item.text());
    if (item.count() > 0) {
        out.append(lineEnd);
        for (int i = 0; i < item.count(); ++i)
            writeItem(out, *item.item(i), depth + 1, lineEnd);
        out.append(QByteArray(depth * 2, ' '));
    }
    out.append("</").append(item.name().toUtf8()).append('>').append(lineEnd);
}

} // namespace

// The declaration always states utf-8, whatever encoding was read; standalone="no" appears only if
// the loaded declaration mentioned standalone.
QByteArray TfrxXMLDocument::toBytes() const {
    QByteArray out;
    out.append(m_standalone ? "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                            : "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    out.append(m_lineEnd);
    if (m_root) writeItem(out, *m_root, 0, m_lineEnd);
    return out;
}

void TfrxXMLDocument::SaveToFile(const QString& fileName) const {
    AtomicFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2")
                               .arg(fileName, file.errorString()));
    // A short write or a failed commit throws with the file's error string.
    const QByteArray bytes = toBytes();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2")
                               .arg(fileName, file.errorString()));
}

// ---------------------------------------------------------------- catalogue reader

ReportRootInfo ReadReportRootInfo(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2")
                               .arg(fileName, file.errorString()));
    // A root tag that never ends would otherwise be read to the end of any file.
    checkSize(file.size(), fileName);
    // Reads in chunks of 4096, 8192, 16384 and so on, and reparses from the start after each read.
    QByteArray data;
    qint64 chunk = 4096;
    for (;;) {
        const QByteArray more = file.read(chunk);
        data.append(more);
        // A read shorter than requested is taken as the end of the file.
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
        // In a partial buffer, a parse error may only mean the prolog is cut off, so it is
        // rethrown only once the whole file has been read.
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
        // A name that runs into the end of the buffer needs more data.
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
        // Attribute names match case-insensitively. Values that are not valid UTF-8 are kept raw
        // until the code page is known.
        std::vector<std::pair<QString*, QByteArray>> legacy; // values that are not UTF-8
        const char* stop = fr3::scanAttributes(
            ne, end, [&](const char* an, const char* ae, const char* vb, const char* ve) {
                const QByteArrayView attr(an, ae - an);
                QString* target = nullptr;
                if (attr.compare("ReportOptions.Author", Qt::CaseInsensitive) == 0)
                    target = &info.author;
                else if (attr.compare("ReportOptions.Description.Text", Qt::CaseInsensitive) == 0)
                    target = &info.description;
                if (target && fr3::isValidUtf8(vb, ve)) {
                    if (!fr3::decodeValue(vb, ve, QByteArray(), *target)) badRef = true;
                } else if (target) {
                    legacy.emplace_back(target, QByteArray(vb, ve - vb));
                }
                // Returning false after a bad reference stops the scan.
                return !badRef;
            });
        // A stop inside the buffer means the whole start tag has been read; the rest of the file
        // is read only if some value needs the guessed code page.
        if (stop && stop < end) {
            // The code page as the full reader guesses it: from the whole file, whose fonts
            // name the character set.
            const QByteArray codePage =
                legacy.empty() ? QByteArray() : fr3::guessCodePage(data + file.readAll());
            for (auto& [target, raw] : legacy)
                if (!fr3::decodeValue(raw.constData(), raw.constEnd(), codePage, *target))
                    badRef = true;
            if (badRef)
                fail(fileName, data, stop - begin, QStringLiteral("ungültiger Zeichenverweis"));
            return info;
        }
        // A bad reference fails at once; otherwise an incomplete tag is retried with more data
        // until the end of the file.
        if (atEnd || badRef)
            fail(fileName, data, rootTag - begin,
                 badRef ? QStringLiteral("ungültiger Zeichenverweis")
                        : QStringLiteral("unerwartetes Dateiende"));
    }
}

} // namespace quandor
