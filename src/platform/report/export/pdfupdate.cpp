/*
 * Reads back the trailer, the xref section, the catalog and the page tree of the PDF that Qt's
 * writer produced, then appends an incremental update holding new objects. Reader bounds each read
 * to Qt's bytes, readTrailer and Objects find objects by their offsets, numberChildren numbers
 * outline entries depth first, and Update collects objects with their offsets and then writes the
 * xref section and trailer. appendPdfUpdate calls these in order: the trailer, then the optional
 * outline with a replaced catalog, then the information dictionary, then a seek to the end and a
 * single write.
 */
#include "pdfupdate.h"

#include "savefile.h"

#include <QRegularExpression>
#include <algorithm>

namespace quandor::exporting {

namespace {

// A PDF text string in UTF-16BE with byte order mark, written as hex.
QByteArray pdfText(const QString& text) {
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex() + '>';
}

QByteArray ref(int object) {
    return QByteArray::number(object) + " 0 R";
}

ExportError unexpected(const QString& what) {
    return ExportError(
        QStringLiteral("Die PDF-Datei des PDF-Schreibers ist nicht wie erwartet aufgebaut: %1.")
            .arg(what));
}

// The pattern is compiled anew on every call.
QRegularExpressionMatch find(const QString& pattern, const QString& text) {
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text);
}

// Reads Qt's output: only within it, only as much as asked.
class Reader {
  public:
    Reader(QIODevice& device, qint64 start)
        : m_device(device), m_start(start), m_size(device.size() - start) {}
    qint64 size() const { return m_size; }
    // Offsets are relative to Qt's first byte; a read that would pass the end is shortened to the
    // bytes left.
    QString read(qint64 offset, qint64 length) const {
        if (offset < 0 || offset >= m_size)
            throw unexpected(QStringLiteral("Verweis außerhalb der Datei"));
        length = std::min(length, m_size - offset);
        if (!m_device.seek(m_start + offset))
            throw ExportError(QStringLiteral("Lesefehler: %1").arg(m_device.errorString()));
        const QByteArray bytes = m_device.read(length);
        // A short read counts as a read error, not as the end of data.
        if (bytes.size() != length)
            throw ExportError(QStringLiteral("Lesefehler: %1").arg(m_device.errorString()));
        return QString::fromLatin1(bytes);
    }

  private:
    QIODevice& m_device;
    qint64 m_start, m_size;
};

struct Trailer {
    int size = 0;
    int root = 0;
    QString startxref;
    QString id; // the file identifier, kept in the new trailer
};

Trailer readTrailer(const Reader& reader) {
    // Only the last 4096 bytes at most are searched for the trailer.
    const qint64 n = std::min<qint64>(reader.size(), 4096);
    const auto t = find(QStringLiteral(R"(trailer\s*<<(.*?)>>\s*startxref\s*(\d+)\s*%%EOF\s*$)"),
                        reader.read(reader.size() - n, n));
    if (!t.hasMatch()) throw unexpected(QStringLiteral("kein Trailer"));
    const QString dict = t.captured(1);
    const auto size = find(QStringLiteral(R"(/Size\s+(\d+))"), dict);
    // Only a root at generation 0 is accepted, the only generation Objects looks up.
    const auto root = find(QStringLiteral(R"(/Root\s+(\d+)\s+0\s+R)"), dict);
    if (!size.hasMatch() || !root.hasMatch())
        throw unexpected(QStringLiteral("Trailer ohne /Size oder /Root"));
    Trailer out{size.captured(1).toInt(), root.captured(1).toInt(), t.captured(2), {}};
    if (const auto id = find(QStringLiteral(R"(/ID\s*\[[^\]]*\])"), dict); id.hasMatch())
        out.id = id.captured(0);
    return out;
}

// Objects of Qt's output by number, through its one xref section.
class Objects {
  public:
    Objects(const Reader& reader, const Trailer& trailer)
        : m_reader(reader), m_xref(trailer.startxref.toLongLong()), m_size(trailer.size) {
        // Qt's xref section must open with one subsection from object 0 covering all /Size
        // objects, for example "xref\n0 12\n", within the first 64 bytes.
        const auto h = find(QStringLiteral(R"(^xref\r?\n0 (\d+)\r?\n)"), reader.read(m_xref, 64));
        if (!h.hasMatch() || h.captured(1).toInt() != m_size)
            throw unexpected(QStringLiteral("Querverweistabelle nicht lesbar"));
        // m_entries is the offset of the entry for object 0; entry n follows 20 bytes per object
        // later.
        m_entries = m_xref + h.capturedLength(0);
    }

    // The text between "N 0 obj" and "endobj", read from at most `limit` bytes.
    QString body(int object, qint64 limit) const {
        // Object 0 heads the free list, and numbers from /Size upward do not exist.
        if (object <= 0 || object >= m_size)
            throw unexpected(QStringLiteral("Objekt %1 fehlt").arg(object));
        // With 20-byte entries, the entry for object 5 starts 100 bytes after m_entries.
        const auto e = find(QStringLiteral(R"(^(\d{10}) \d{5} n)"),
                            m_reader.read(m_entries + 20 * qint64(object), 20));
        if (!e.hasMatch()) throw unexpected(QStringLiteral("Objekt %1 fehlt").arg(object));
        const QString text = m_reader.read(e.captured(1).toLongLong(), limit);
        // The match is non-greedy, so it ends at the first "endobj" after the object header.
        const auto o = find(QStringLiteral(R"(^\s*%1\s+0\s+obj\b(.*?)\bendobj)").arg(object), text);
        if (!o.hasMatch()) throw unexpected(QStringLiteral("Objekt %1 nicht lesbar").arg(object));
        return o.captured(1);
    }

  private:
    const Reader& m_reader;
    qint64 m_xref, m_entries;
    int m_size;
};

// The dictionary of an object without its outer brackets.
QString dictionary(const QString& body) {
    const qsizetype open = body.indexOf(QLatin1String("<<"));
    const qsizetype close = body.lastIndexOf(QLatin1String(">>"));
    if (open < 0 || close < open) throw unexpected(QStringLiteral("Objekt ohne Wörterbuch"));
    // lastIndexOf keeps nested dictionaries inside: "<< /A << /B 1 >> >>" gives " /A << /B 1 >> ".
    return body.mid(open + 2, close - open - 2);
}

// The object numbers of the pages in order, from the page tree Qt writes (one level).
std::vector<int> pageObjects(const Objects& objects, const QString& catalog, int pageCount) {
    const auto pages = find(QStringLiteral(R"(/Pages\s+(\d+)\s+0\s+R)"), catalog);
    if (!pages.hasMatch()) throw unexpected(QStringLiteral("Katalog ohne Seitenbaum"));
    // The read limit grows by 24 bytes per page, since the /Kids array holds one reference per
    // page.
    const QString tree =
        dictionary(objects.body(pages.captured(1).toInt(), 4096 + 24 * qint64(pageCount)));
    const auto kids = find(QStringLiteral(R"(/Kids\s*\[([^\]]*)\])"), tree);
    const auto count = find(QStringLiteral(R"(/Count\s+(\d+))"), tree);
    // Only a one-level tree is accepted: /Count and the number of kid references must both equal
    // the page count.
    if (!find(QStringLiteral(R"(/Type\s*/Pages\b)"), tree).hasMatch() || !kids.hasMatch() ||
        !count.hasMatch() || count.captured(1).toInt() != pageCount)
        throw unexpected(QStringLiteral("Seitenbaum nicht lesbar"));
    std::vector<int> out;
    static const QRegularExpression kid(QStringLiteral(R"((\d+)\s+0\s+R)"));
    for (auto it = kid.globalMatch(kids.captured(1)); it.hasNext();)
        out.push_back(it.next().captured(1).toInt());
    if (int(out.size()) != pageCount)
        throw unexpected(QStringLiteral("%1 statt %2 Seiten").arg(out.size()).arg(pageCount));
    return out;
}

// One outline item with its links, numbered in reading order.
struct Item {
    // The node is borrowed from the outline, which must outlive the items.
    const pages::OutlineNode* node;
    int number, parent;
    int prev = 0, next = 0, first = 0, last = 0;
    int descendants = 0;
};

struct Numbered {
    int first = 0, last = 0, total = 0;
};

// Numbers the children in preorder: with next at 11, children A (with child A1) and B get A=11,
// A1=12, B=13, and the result is first 11, last 13, total 3. Siblings are linked through prev and
// next, and total counts every descendant, which becomes /Count.
Numbered numberChildren(const pages::OutlineNode& node, int parent, int& next,
                        std::vector<Item>& items) {
    Numbered out;
    // previous is read only once out.first is set, that is, from the second child on.
    size_t previous = items.size();
    for (const pages::OutlineNode& child : node.children) {
        const size_t i = items.size();
        // A child takes its number before recursing, so it precedes its descendants.
        items.push_back({&child, next++, parent});
        if (out.first == 0) {
            out.first = items[i].number;
        } else {
            items[previous].next = items[i].number;
            items[i].prev = items[previous].number;
        }
        out.last = items[i].number;
        const Numbered below = numberChildren(child, items[i].number, next, items);
        items[i].first = below.first;
        items[i].last = below.last;
        items[i].descendants = below.total;
        out.total += 1 + below.total;
        previous = i;
    }
    return out;
}

// The bytes of the update, with the offsets of its objects counted from Qt's first byte.
class Update {
  public:
    // m_base is the size of Qt's output; the leading newline separates the update from Qt's
    // "%%EOF".
    explicit Update(qint64 base) : m_base(base) { m_out = "\n"; }
    void object(int number, const QByteArray& dict) {
        m_offsets.emplace_back(number, m_base + m_out.size());
        m_out += QByteArray::number(number) + " 0 obj\n<<" + dict + " >>\nendobj\n";
    }
    // The xref section (one subsection per run of consecutive numbers) and the trailer.
    QByteArray finish(const QByteArray& trailer) {
        // Sorting groups consecutive numbers: objects 3, 20, 21 and 22 give subsections "3 1" and
        // "20 3".
        std::sort(m_offsets.begin(), m_offsets.end());
        const qint64 xref = m_base + m_out.size();
        m_out += "xref\n";
        for (size_t i = 0; i < m_offsets.size();) {
            size_t j = i + 1;
            while (j < m_offsets.size() && m_offsets[j].first == m_offsets[j - 1].first + 1)
                ++j;
            m_out +=
                QByteArray::number(m_offsets[i].first) + ' ' + QByteArray::number(j - i) + '\n';
            for (; i < j; ++i)
                m_out +=
                    QByteArray::number(m_offsets[i].second).rightJustified(10, '0') + " 00000 n \n";
        }
        m_out +=
            "trailer\n<<" + trailer + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return m_out;
    }

  private:
    qint64 m_base;
    QByteArray m_out;
    std::vector<std::pair<int, qint64>> m_offsets;
};

// Where an entry leads: its page, at the top of its place, zoom unchanged.
QByteArray destination(const pages::OutlineNode& node, const std::vector<int>& pageObjects,
                       const PdfAdditions& additions) {
    // The page is clamped into range; pageObjects is never empty here because addOutline runs only
    // with pages and pageObjects checks their count.
    const int page = std::clamp(node.page, 0, int(pageObjects.size()) - 1);
    const double height = additions.pageHeight(page);
    // y in 1/96 inch from the top becomes points from the bottom: with height 842 and y 96, top is
    // 842 - 72 = 770.
    const double top = std::clamp(height - node.y * 72.0 / 96.0, 0.0, height);
    return '[' + ref(pageObjects[size_t(page)]) + " /XYZ 0 " + QByteArray::number(top, 'f', 2) +
           " 0]";
}

void addOutline(Update& update, int& next, const Objects& objects, int catalogNumber,
                const PdfAdditions& additions) {
    // The catalog is read from at most 64 KiB.
    const QString catalog = dictionary(objects.body(catalogNumber, 65536));
    if (!find(QStringLiteral(R"(/Type\s*/Catalog\b)"), catalog).hasMatch())
        throw unexpected(QStringLiteral("kein Katalog"));
    const std::vector<int> pages = pageObjects(objects, catalog, additions.pageCount);

    // The outline root takes the next free number before its items, so the items follow it and the
    // information object comes after all of them.
    const int root = next++;
    std::vector<Item> items;
    const Numbered top = numberChildren(*additions.outline, root, next, items);
    update.object(root, " /Type /Outlines /First " + ref(top.first) + " /Last " + ref(top.last) +
                            " /Count " + QByteArray::number(top.total));
    for (const Item& item : items) {
        QByteArray dict = " /Title " + pdfText(item.node->text) + " /Parent " + ref(item.parent);
        if (item.prev) dict += " /Prev " + ref(item.prev);
        if (item.next) dict += " /Next " + ref(item.next);
        if (item.first)
            dict += " /First " + ref(item.first) + " /Last " + ref(item.last) + " /Count " +
                    QByteArray::number(item.descendants);
        dict += " /Dest " + destination(*item.node, pages, additions);
        update.object(item.number, dict);
    }
    // The catalog again under its own number, now naming the outline and showing it.
    static const QRegularExpression replaced(
        QStringLiteral(R"(/(Outlines\s+\d+\s+\d+\s+R|PageMode\s*/\w+))"));
    // The catalog is written again under its old number; the newer xref entry takes its place for
    // readers that follow the /Prev chain.
    update.object(catalogNumber, QString(catalog).remove(replaced).toLatin1() + " /Outlines " +
                                     ref(root) + " /PageMode /UseOutlines");
}

} // namespace

void appendPdfUpdate(QIODevice& pdf, qint64 start, const PdfAdditions& additions) {
    const Reader reader(pdf, start);
    const Trailer trailer = readTrailer(reader);
    // New objects are numbered from the old /Size upward.
    int next = trailer.size;
    Update update(reader.size());
    if (additions.outline && !additions.outline->children.empty() && additions.pageCount > 0)
        addOutline(update, next, Objects(reader, trailer), trailer.root, additions);
    // After this increment next is one above the highest number used, which is the value /Size
    // needs.
    const int info = next++;
    QByteArray dict;
    if (!additions.title.isEmpty()) dict += " /Title " + pdfText(additions.title);
    if (!additions.author.isEmpty()) dict += " /Author " + pdfText(additions.author);
    if (!additions.creator.isEmpty()) dict += " /Creator " + pdfText(additions.creator);
    update.object(info, dict);
    QByteArray tail = " /Size " + QByteArray::number(next) + " /Root " + ref(trailer.root) +
                      " /Info " + ref(info) + " /Prev " + trailer.startxref.toLatin1();
    if (!trailer.id.isEmpty()) tail += ' ' + trailer.id.toLatin1();
    // The reads above moved the device position, so it is set back to the end of Qt's output
    // before writing.
    if (!pdf.seek(start + reader.size()))
        throw ExportError(QStringLiteral("Schreibfehler: %1").arg(pdf.errorString()));
    writeAll(pdf, update.finish(tail));
}

} // namespace quandor::exporting
