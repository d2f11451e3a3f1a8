// The prepared-report file: writing and strict reading of the binary format.
#include "platform/report/pages/pagecodec.h"
#include "platform/rtl/atomicfile.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace quandor::pages {

namespace codec {

namespace {

// Outline nodes nested deeper than this count as damage, so damaged data cannot drive the
// recursion without bound.
constexpr int kMaxOutlineDepth = 64;

// zlib's CRC-32 is started from 0. The same function fills record headers and checks payloads, so
// writer and reader agree on it.
quint32 crc32(const char* data, qsizetype size) {
    return static_cast<quint32>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// ---------------------------------------------------------------- writing

// Flags of a text: its switches and which optional parts follow.
enum TextFlag : quint8 {
    // Each flag is one bit of a text item's first byte. The Has bits say which optional parts
    // follow the alignment byte, in this order: frame, fill, padding, line spacing, rotation.
    // Reader::read(Text) tests the same bits, and all eight bits are defined, so any byte is
    // accepted there.
    WordWrap = 1,
    HtmlTags = 2,
    HasFrame = 4,
    HasFill = 8,
    HasPadding = 16,
    HasLineSpacing = 32,
    HasRotation = 64,
    PageCount = 128,
};

// Names on a page (source objects and bands, font families) in the order they first appear;
// the page's name table lists them and items refer to them by index. A page holds few
// distinct names: looked up in a list, by a hash only when there are many.
class NameTable {
  public:
    // Returns a name's index and adds the name on first sight. Up to kListed names the search is
    // linear. It first compares data pointers, which finds implicitly shared copies without
    // comparing characters, then compares by value.
    quint32 indexOf(const QString& v) {
        if (m_byName.isEmpty()) {
            // the same name mostly comes as a copy of the same text: compared by where it lies
            // first, by its characters only when that fails
            for (size_t i = 0; i < m_names.size(); ++i)
                if (m_names[i]->constData() == v.constData() && m_names[i]->size() == v.size())
                    return static_cast<quint32>(i);
            for (size_t i = 0; i < m_names.size(); ++i)
                if (*m_names[i] == v) return static_cast<quint32>(i);
        } else if (const auto it = m_byName.constFind(v); it != m_byName.constEnd()) {
            return *it;
        }
        // Indices follow the order of first use, which is also the order the table is written in.
        const auto index = static_cast<quint32>(m_names.size());
        m_names.push_back(&v);
        // Once the list passes kListed names, the hash is built from all names so far and then
        // kept current. m_byName.size() counts the names already hashed, so only missing ones are
        // added. On the 17th name, entries 0 to 16 go in; on the 18th, only entry 17.
        if (!m_byName.isEmpty() || m_names.size() > kListed)
            for (size_t i = m_byName.size(); i < m_names.size(); ++i)
                m_byName.insert(*m_names[i], static_cast<quint32>(i));
        return index;
    }
    const std::vector<const QString*>& names() const { return m_names; }

  private:
    static constexpr size_t kListed = 16;
    // These pointers refer to strings of the page being written, so the table must not outlive
    // that page.
    std::vector<const QString*> m_names; // point into the page being written
    QHash<QString, quint32> m_byName;
};

// Writes into a growable buffer: fixed-width little-endian numbers, 7-bit varints and UTF-8, each
// into room reserved at the end. m_out's size is the capacity, and m_size counts the bytes
// written.
class Writer {
  public:
    // The bytes written; the writer is empty afterwards.
    QByteArray take() {
        // The buffer is trimmed to the bytes written, and the writer starts over empty.
        m_out.resize(m_size);
        m_data = nullptr;
        m_capacity = m_size = 0;
        return std::move(m_out);
    }
    qsizetype size() const { return m_size; }
    char* at(qsizetype offset) { return m_data + offset; }
    void reserve(qsizetype n) {
        // grow adds its argument to m_size, so passing n - m_size brings the capacity to at least
        // n.
        if (n > m_capacity) grow(n - m_size);
    }

    void u8(quint8 v) { *room(1) = static_cast<char>(v); }
    // Lengths, counts and indices: 7 bits per byte, low bits first.
    void uv(quint32 v) {
        // 300 is written as 0xAC 0x02: the low seven bits 0x2C with the continue bit set, then 300
        // >> 7 = 2. A quint32 takes at most five bytes.
        while (v >= 0x80) {
            u8(static_cast<quint8>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<quint8>(v));
    }
    void u32(quint32 v) { qToLittleEndian(v, room(4)); }
    void i32(qint32 v) { u32(static_cast<quint32>(v)); }
    void i64(qint64 v) { qToLittleEndian(v, room(8)); }
    // The bit pattern is copied, so every double, NaN and negative zero included, reads back
    // exactly.
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        i64(static_cast<qint64>(bits));
    }
    void raw(const char* data, qsizetype n) {
        if (n > 0) std::memcpy(room(n), data, static_cast<size_t>(n));
    }
    void bytes(const QByteArray& v) {
        uv(static_cast<quint32>(v.size()));
        raw(v.constData(), v.size());
    }
    // UTF-8 written straight into the buffer. Texts with surrogates (pairs, or halves that
    // stand alone) go through Qt's conversion, so the bytes are always those of toUtf8().
    void str(const QString& v) {
        const QChar* s = v.constData();
        const qsizetype n = v.size();
        // The first pass sizes the UTF-8 text. Characters below 0x80 take one byte, below 0x800
        // two, others three. For "aé€", 3 characters become 1 + 2 + 3 = 6 bytes.
        qsizetype length = n;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (c < 0x80) continue;
            // One surrogate anywhere sends the whole text through toUtf8 and bytes(), which writes
            // its own length. The code below only handles characters that need at most three
            // bytes.
            if (QChar::isSurrogate(c)) return bytes(v.toUtf8());
            length += c < 0x800 ? 1 : 2;
        }
        uv(static_cast<quint32>(length));
        char* p = room(length);
        // If no character is above 0x7F, the byte count equals the character count and each
        // character is copied as one byte.
        if (length == n) {
            for (qsizetype i = 0; i < n; ++i)
                p[i] = static_cast<char>(s[i].unicode());
            return;
        }
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (c < 0x80) {
                *p++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *p++ = static_cast<char>(0xC0 | (c >> 6));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *p++ = static_cast<char>(0xE0 | (c >> 12));
                *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    // Page bodies refer to names by their index in the page's name table.
    void name(const QString& v) { uv(m_names->indexOf(v)); }
    // A name table must be set while a page is written, because font and source write names
    // through it.
    void setNames(NameTable* names) { m_names = names; }
    // Puts bytes in front of those written from `offset` on.
    void insert(qsizetype offset, const char* data, qsizetype n) {
        // room(n) first grows the buffer and counts n more bytes, so the memmove shifts the m_size
        // - n - offset bytes already written after offset. grow may move m_data, which is why the
        // position is taken only after room.
        room(n);
        char* at = m_data + offset;
        std::memmove(at + n, at, static_cast<size_t>(m_size - n - offset));
        std::memcpy(at, data, static_cast<size_t>(n));
    }
    // The comma operator runs left to right, so x, y, width and height are written in that order,
    // the order Reader::rect reads them.
    void rect(const QRectF& r) { f64(r.x()), f64(r.y()), f64(r.width()), f64(r.height()); }
    void margins(const QMarginsF& m) {
        f64(m.left()), f64(m.top()), f64(m.right()), f64(m.bottom());
    }
    // The family goes through the name table. Four style bits follow, and the reader rejects a
    // style byte above 15.
    void font(const Font& f) {
        name(f.family);
        f64(f.size);
        u8(quint8(f.bold) | quint8(f.italic) << 1 | quint8(f.underline) << 2 |
           quint8(f.strikeout) << 3);
    }
    void pen(const Pen& p) {
        f64(p.width);
        u32(p.color);
        u8(static_cast<quint8>(p.style));
    }
    // The field order of pen, frame and fill must match Reader::pen, frame and fill exactly.
    void frame(const Frame& f) {
        u8(f.sides);
        pen(f.pen);
        f64(f.shadowWidth);
        u32(f.shadowColor);
    }
    void fill(const Fill& f) {
        u32(f.color);
        u32(f.endColor);
        u8(static_cast<quint8>(f.gradient));
    }
    void source(const Source& s) {
        name(s.object);
        name(s.band);
    }

    void item(const Text& t) {
        // Optional parts are written only when they differ from defaults: frame and fill against
        // default-constructed values, padding by isNull, line spacing and rotation by zero. The
        // reader starts from a default Text, so absent parts keep those defaults.
        const bool hasFrame = !(t.frame == Frame()), hasFill = !(t.fill == Fill());
        const bool hasPadding = !t.padding.isNull();
        u8((t.wordWrap ? WordWrap : 0) | (t.htmlTags ? HtmlTags : 0) | (hasFrame ? HasFrame : 0) |
           (hasFill ? HasFill : 0) | (hasPadding ? HasPadding : 0) |
           (t.lineSpacing != 0 ? HasLineSpacing : 0) | (t.rotation != 0 ? HasRotation : 0) |
           (t.pageCount ? PageCount : 0));
        rect(t.rect);
        uv(static_cast<quint32>(t.lines.size()));
        for (const QString& line : t.lines)
            str(line);
        font(t.font);
        u32(t.color);
        // Horizontal alignment goes in the low four bits and vertical alignment in the high four.
        // The reader checks each against its last enumerator.
        u8(static_cast<quint8>(t.hAlign) | static_cast<quint8>(t.vAlign) << 4);
        if (hasFrame) frame(t.frame);
        if (hasFill) fill(t.fill);
        if (hasPadding) margins(t.padding);
        if (t.lineSpacing != 0) f64(t.lineSpacing);
        if (t.rotation != 0) i32(t.rotation);
    }
    void item(const Line& l) {
        f64(l.line.x1()), f64(l.line.y1()), f64(l.line.x2()), f64(l.line.y2());
        pen(l.pen);
    }
    void item(const Shape& s) {
        rect(s.rect);
        u8(static_cast<quint8>(s.kind));
        pen(s.pen);
        fill(s.fill);
        f64(s.curve);
    }
    void item(const Picture& p) {
        rect(p.rect);
        bytes(p.image);
        // Bit 0 is stretch, bit 1 keepAspect, bit 2 center, so the reader rejects values above 7.
        u8(quint8(p.stretch) | quint8(p.keepAspect) << 1 | quint8(p.center) << 2);
        frame(p.frame);
        fill(p.fill);
    }
    void item(const Barcode& b) {
        rect(b.rect);
        uv(static_cast<quint32>(b.modules.size()));
        for (const QRectF& m : b.modules)
            rect(m);
        u32(b.color);
        str(b.text);
        rect(b.textRect);
        font(b.font);
        frame(b.frame);
        fill(b.fill);
    }
    void item(const CheckBox& c) {
        rect(c.rect);
        u8(c.checked);
        u8(static_cast<quint8>(c.mark));
        u32(c.color);
        frame(c.frame);
        fill(c.fill);
    }
    void item(const Placeholder& p) {
        rect(p.rect);
        str(p.className);
    }

    // The page's name table is not written here. writePagePayload puts it in front once all names
    // are known.
    void page(const Page& p) {
        f64(p.paperWidth), f64(p.paperHeight);
        u8(static_cast<quint8>(p.orientation));
        margins(p.margins);
        i32(p.paperSize), i32(p.number), i32(p.total);
        str(p.designPage);
        uv(static_cast<quint32>(p.items.size()));
        for (const Item& it : p.items) {
            // The kind byte is the variant index, while Reader::item casts it to ItemKind. Item's
            // alternatives and ItemKind's values must therefore stay in the same order.
            u8(static_cast<quint8>(it.index()));
            std::visit(
                [this](const auto& v) {
                    // Source names come before the item's own fields, as itemOf reads them.
                    source(v.source);
                    item(v);
                },
                it);
        }
    }
    void info(const DocumentInfo& i) {
        str(i.title), str(i.author), str(i.subject), str(i.keywords), str(i.creator);
        // The time is always written as 8 bytes, 0 when invalid, so the reader's layout does not
        // depend on the flag.
        u8(i.created.isValid());
        i64(i.created.isValid() ? i.created.toMSecsSinceEpoch() : 0);
    }
    // Writes text, page, y and child count, then the children depth first.
    void outline(const OutlineNode& n) {
        str(n.text);
        i32(n.page);
        f64(n.y);
        uv(static_cast<quint32>(n.children.size()));
        for (const OutlineNode& c : n.children)
            outline(c);
    }

  private:
    // Returns n bytes at the end that are already counted as written, so the caller must fill
    // every one of them.
    Q_ALWAYS_INLINE char* room(qsizetype n) {
        if (m_size + n > m_capacity) grow(n);
        char* p = m_data + m_size;
        m_size += n;
        return p;
    }
    // Capacity at least doubles plus 64, which spreads the cost of small writes. From empty, a
    // 1-byte write grows to 64 bytes, and the next growth goes to 192.
    Q_DECL_COLD_FUNCTION void grow(qsizetype n) {
        m_out.resize(std::max(m_size + n, 2 * m_capacity + 64));
        m_data = m_out.data();
        m_capacity = m_out.size();
    }

    QByteArray m_out; // its size is the room; m_size bytes are written
    char* m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    // This is null outside writePagePayload, and name() would dereference it.
    NameTable* m_names = nullptr;
};

// ---------------------------------------------------------------- reading

[[noreturn]] void damaged(const QString& name, qint64 offset) {
    // Content that breaks the format is reported with the file name and the byte offset where
    // reading stopped.
    throw EPagesError(
        QStringLiteral("Die Datei '%1' mit vorbereiteten Seiten ist beschädigt (Byte %2).")
            .arg(name)
            .arg(offset));
}
// A file that ends before the data it announces gets this message instead, also with file name and
// offset.
[[noreturn]] void truncated(const QString& name, qint64 offset) {
    throw EPagesError(
        QStringLiteral("Die Datei '%1' mit vorbereiteten Seiten ist unvollständig (Byte %2).")
            .arg(name)
            .arg(offset));
}

// Reads one record payload; every length is checked against the bytes that remain.
class Reader {
  public:
    // base is the file offset of the first payload byte, so errors give positions in the file. The
    // name is held by reference and must outlive the reader.
    Reader(const char* data, qsizetype size, const QString& name, qint64 base)
        : m_begin(data), m_p(data), m_end(data + size), m_name(name), m_base(base) {}

    bool atEnd() const { return m_p == m_end; }
    void expectEnd() const {
        if (!atEnd()) bad();
    }

    quint8 u8() { return static_cast<quint8>(*take(1)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    // Reads at most five bytes. The fifth may carry only the top four bits, so values beyond 32
    // bits and a continue bit on the fifth byte are rejected. 0xAC 0x02 gives 0x2C | 2 << 7 = 300.
    quint32 uv() {
        quint32 v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const quint8 b = u8();
            if (shift == 28 && b > 0x0F) bad();
            v |= quint32(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        // bad() does not return, so the function needs no value after the loop.
        bad();
    }
    qint32 i32() { return static_cast<qint32>(u32()); }
    qint64 i64() { return qFromLittleEndian<qint64>(take(8)); }
    double f64() {
        const quint64 bits = static_cast<quint64>(i64());
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // An element count: each element takes at least `minSize` bytes.
    quint32 count(qsizetype minSize) {
        const quint32 n = uv();
        if (static_cast<qsizetype>(n) > (m_end - m_p) / minSize) bad();
        return n;
    }
    QByteArray bytes() {
        const quint32 n = count(1);
        return QByteArray(take(n), n);
    }
    QString str() {
        const quint32 n = count(1);
        // QString::fromUtf8 replaces invalid sequences instead of failing, so only lengths are
        // checked here.
        return QString::fromUtf8(take(n), n);
    }
    // The index must lie inside this page's table, and callers copy the returned name.
    const QString& name() {
        const quint32 i = uv();
        if (i >= m_names.size()) bad();
        return m_names[i];
    }
    // Values from 0 to last are accepted, so E must number its values from 0 without gaps.
    template <typename E> E enumeration(E last) {
        const quint8 v = u8();
        if (v > static_cast<quint8>(last)) bad();
        return static_cast<E>(v);
    }
    bool flag() {
        const quint8 v = u8();
        if (v > 1) bad();
        return v == 1;
    }
    QRectF rect() {
        // Locals fix the read order. Function arguments have no set evaluation order in C++, so
        // passing the four reads straight to QRectF could mix up the fields.
        const double x = f64(), y = f64(), w = f64(), h = f64();
        return QRectF(x, y, w, h);
    }
    QMarginsF margins() {
        const double l = f64(), t = f64(), r = f64(), b = f64();
        return QMarginsF(l, t, r, b);
    }
    Font font() {
        Font f;
        f.family = name();
        f.size = f64();
        const quint8 s = u8();
        if (s > 15) bad();
        f.bold = s & 1, f.italic = s & 2, f.underline = s & 4, f.strikeout = s & 8;
        return f;
    }
    Pen pen() {
        Pen p;
        p.width = f64();
        p.color = u32();
        p.style = enumeration(PenStyle::Double);
        return p;
    }
    Frame frame() {
        Frame f;
        f.sides = u8();
        // A sides byte above Frame::All has bits the writer never sets.
        if (f.sides > Frame::All) bad();
        f.pen = pen();
        f.shadowWidth = f64();
        f.shadowColor = u32();
        return f;
    }
    Fill fill() {
        Fill f;
        f.color = u32();
        f.endColor = u32();
        f.gradient = enumeration(GradientStyle::HorizCenter);
        return f;
    }

    void read(Text& t) {
        const quint8 flags = u8();
        t.wordWrap = flags & WordWrap, t.htmlTags = flags & HtmlTags;
        t.pageCount = flags & PageCount;
        t.rect = rect();
        // Each line takes at least its one length byte.
        const quint32 n = count(1);
        t.lines.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            t.lines.append(str());
        t.font = font();
        t.color = u32();
        const quint8 align = u8();
        // Each half of the alignment byte is checked against the last value of its own enum.
        if ((align & 0x0F) > quint8(HAlign::Block) || (align >> 4) > quint8(VAlign::Center)) bad();
        t.hAlign = static_cast<HAlign>(align & 0x0F);
        t.vAlign = static_cast<VAlign>(align >> 4);
        if (flags & HasFrame) t.frame = frame();
        if (flags & HasFill) t.fill = fill();
        if (flags & HasPadding) t.padding = margins();
        if (flags & HasLineSpacing) t.lineSpacing = f64();
        if (flags & HasRotation) t.rotation = i32();
    }
    void read(Line& l) {
        // As in rect, locals keep the four coordinates in file order.
        const double x1 = f64(), y1 = f64(), x2 = f64(), y2 = f64();
        l.line = QLineF(x1, y1, x2, y2);
        l.pen = pen();
    }
    void read(Shape& s) {
        s.rect = rect();
        s.kind = enumeration(ShapeKind::Diagonal2);
        s.pen = pen();
        s.fill = fill();
        s.curve = f64();
    }
    void read(Picture& p) {
        p.rect = rect();
        p.image = bytes();
        const quint8 flags = u8();
        if (flags > 7) bad();
        p.stretch = flags & 1, p.keepAspect = flags & 2, p.center = flags & 4;
        p.frame = frame();
        p.fill = fill();
    }
    void read(Barcode& b) {
        b.rect = rect();
        // Each module is a rect of four doubles, 32 bytes.
        const quint32 n = count(32);
        b.modules.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            b.modules.push_back(rect());
        b.color = u32();
        b.text = str();
        b.textRect = rect();
        b.font = font();
        b.frame = frame();
        b.fill = fill();
    }
    void read(CheckBox& c) {
        c.rect = rect();
        c.checked = flag();
        c.mark = enumeration(CheckMark::Minus);
        c.color = u32();
        c.frame = frame();
        c.fill = fill();
    }
    void read(Placeholder& p) {
        p.rect = rect();
        p.className = str();
    }

    Item item() {
        const quint8 kind = u8();
        // An unknown kind byte leaves the switch and ends in bad().
        switch (static_cast<ItemKind>(kind)) {
        case ItemKind::Text:
            return itemOf<Text>();
        case ItemKind::Line:
            return itemOf<Line>();
        case ItemKind::Shape:
            return itemOf<Shape>();
        case ItemKind::Picture:
            return itemOf<Picture>();
        case ItemKind::Barcode:
            return itemOf<Barcode>();
        case ItemKind::CheckBox:
            return itemOf<CheckBox>();
        case ItemKind::Placeholder:
            return itemOf<Placeholder>();
        }
        bad();
    }

    Page page() {
        // The name table comes first. A Reader is built for one record, so m_names belongs to this
        // page alone.
        const quint32 names = count(1);
        m_names.reserve(names);
        for (quint32 i = 0; i < names; ++i)
            m_names.push_back(str());
        Page p;
        p.paperWidth = f64();
        p.paperHeight = f64();
        p.orientation = enumeration(Orientation::Landscape);
        p.margins = margins();
        p.paperSize = i32();
        p.number = i32();
        p.total = i32();
        p.designPage = str();
        // Each item takes at least a kind byte plus two one-byte name indices.
        const quint32 n = count(3);
        p.items.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            p.items.push_back(item());
        return p;
    }
    DocumentInfo info() {
        DocumentInfo i;
        i.title = str(), i.author = str(), i.subject = str(), i.keywords = str();
        i.creator = str();
        // The eight time bytes are read even when the flag is 0, matching the writer.
        const bool valid = flag();
        const qint64 ms = i64();
        if (valid) i.created = QDateTime::fromMSecsSinceEpoch(ms);
        return i;
    }
    void outline(OutlineNode& n, int depth) {
        // Nesting past kMaxOutlineDepth counts as damage.
        if (depth > kMaxOutlineDepth) bad();
        n.text = str();
        n.page = i32();
        n.y = f64();
        // The smallest node is a 1-byte empty text, a 4-byte page, an 8-byte y and a 1-byte child
        // count: 14 bytes.
        const quint32 count = this->count(14);
        n.children.resize(count);
        for (OutlineNode& c : n.children)
            outline(c, depth + 1);
    }

    // The offset reported is the payload's file position plus the bytes consumed.
    [[noreturn]] void bad() const { damaged(m_name, m_base + (m_p - m_begin)); }

  private:
    template <typename T> Item itemOf() {
        T v;
        v.source.object = name();
        v.source.band = name();
        read(v);
        return v;
    }
    const char* take(qsizetype n) {
        if (n > m_end - m_p) bad(); // the record's own length was checked: damaged, not cut
        const char* at = m_p;
        m_p += n;
        return at;
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    const QString& m_name;
    qint64 m_base;
    std::vector<QString> m_names; // the page's name table
};

struct RecordHeader {
    Tag tag;
    quint32 length;
    quint32 crc;
};

// Byte 0 is the tag, bytes 1 to 4 the length and 5 to 8 the CRC, all little-endian. The tag is not
// validated here; callers compare it with the tag they expect.
RecordHeader parseRecordHeader(const char* p) {
    return {static_cast<Tag>(static_cast<quint8>(p[0])), qFromLittleEndian<quint32>(p + 1),
            qFromLittleEndian<quint32>(p + 5)};
}

// Only children are checked, recursively, so the root node's own page is never tested. A page must
// be a 0-based index below pageCount.
bool validPageNumbers(const OutlineNode& n, int pageCount) {
    for (const OutlineNode& c : n.children)
        if (c.page < 0 || c.page >= pageCount || !validPageNumbers(c, pageCount)) return false;
    return true;
}

void writeAll(QIODevice& device, const QByteArray& bytes) {
    // A short write raises the device's error text.
    if (device.write(bytes) != bytes.size()) throw EPagesError(device.errorString());
}

} // namespace

QByteArray header() {
    // 8 magic bytes plus a 2-byte little-endian version give kHeaderSize, 10.
    QByteArray out(kMagic, sizeof kMagic);
    char v[2];
    qToLittleEndian(kVersion, v);
    out.append(v, 2);
    return out;
}

namespace {

// A page's payload after what `w` holds: name table, then the page. The names are known once
// the page is written: their table goes in front of it then (the page is not walked twice).
void writePagePayload(Writer& w, const Page& page) {
    // The payload start is kept so the name table can be put there afterwards. The reservation
    // guesses 64 bytes plus 96 per item, to avoid growing the buffer again and again.
    const qsizetype at = w.size();
    w.reserve(at + 64 + static_cast<qsizetype>(page.items.size()) * 96);
    NameTable names;
    w.setNames(&names);
    w.page(page);
    // Reset so the writer keeps no pointer to the local table.
    w.setNames(nullptr);
    Writer table;
    table.uv(static_cast<quint32>(names.names().size()));
    for (const QString* n : names.names())
        table.str(*n);
    const QByteArray bytes = table.take();
    // Inserting shifts the page body once, instead of walking the page a second time.
    w.insert(at, bytes.constData(), bytes.size());
}

// Tag, length and checksum in front of the payload that follows `headerAt`.
void fillRecordHeader(Writer& w, qsizetype headerAt, Tag tag) {
    // The payload is everything written after the 9 header bytes. Its length and CRC are taken in
    // place and stored in the header.
    const qsizetype payloadAt = headerAt + kRecordHeaderSize;
    const qsizetype length = w.size() - payloadAt;
    char* head = w.at(headerAt);
    head[0] = static_cast<char>(tag);
    qToLittleEndian(static_cast<quint32>(length), head + 1);
    qToLittleEndian(crc32(w.at(payloadAt), length), head + 5);
}

} // namespace

QByteArray encodePage(const Page& page) {
    Writer w;
    writePagePayload(w, page);
    return w.take();
}

QByteArray pageRecord(const Page& page) {
    Writer w;
    // Nine zero bytes hold the place of the header, which fillRecordHeader overwrites.
    w.raw(std::array<char, kRecordHeaderSize>{}.data(), kRecordHeaderSize);
    writePagePayload(w, page);
    fillRecordHeader(w, 0, Tag::Page);
    return w.take();
}

QByteArray record(Tag tag, const QByteArray& payload) {
    Writer w;
    w.raw(std::array<char, kRecordHeaderSize>{}.data(), kRecordHeaderSize);
    w.raw(payload.constData(), payload.size());
    fillRecordHeader(w, 0, tag);
    return w.take();
}

Page readPageRecord(QIODevice& device, qint64 offset, const QString& name) {
    // Each step is checked in turn: seek, header, tag, length, full read and CRC. Then the payload
    // is parsed, and no bytes may be left over.
    if (!device.seek(offset)) truncated(name, offset);
    const QByteArray head = device.read(kRecordHeaderSize);
    if (head.size() != kRecordHeaderSize) truncated(name, offset);
    const RecordHeader h = parseRecordHeader(head.constData());
    if (h.tag != Tag::Page) damaged(name, offset);
    // The length is compared with the bytes left in the device before reading, so an impossible
    // length reports a cut file.
    if (static_cast<qint64>(h.length) > device.size() - offset - kRecordHeaderSize)
        truncated(name, offset);
    const QByteArray payload = device.read(h.length);
    if (payload.size() != static_cast<qsizetype>(h.length)) truncated(name, offset);
    if (crc32(payload.constData(), payload.size()) != h.crc) damaged(name, offset);
    // The base points at the payload's first byte, for error offsets.
    Reader r(payload.constData(), payload.size(), name, offset + kRecordHeaderSize);
    Page page = r.page();
    r.expectEnd();
    return page;
}

} // namespace codec

using namespace codec;

namespace {

// Writes the whole report: header, document information, outline, pages, end.
void writeReport(const PreparedReport& report, QIODevice& device) {
    // The order must be exactly what load accepts: header, Info, Outline, the pages in order, then
    // End.
    writeAll(device, header());
    Writer info;
    info.info(report.info());
    writeAll(device, record(Tag::Info, info.take()));
    Writer outline;
    outline.outline(report.outline());
    writeAll(device, record(Tag::Outline, outline.take()));
    for (int i = 0; i < report.pageCount(); ++i)
        writeAll(device, pageRecord(*report.page(i)));
    Writer end;
    // End's payload is the page count, which load compares with the number of page records it
    // found.
    end.u32(static_cast<quint32>(report.pageCount()));
    writeAll(device, record(Tag::End, end.take()));
}

void checkFileSize(qint64 size, const QString& fileName) {
    // Sizes are shown in MB by shifting right 20 bits.
    if (size > kMaxFileSize)
        throw EPagesError(QStringLiteral("Die Datei '%1' ist mit %2 MB zu groß für vorbereitete "
                                         "Seiten (höchstens %3 MB).")
                              .arg(fileName)
                              .arg(size >> 20)
                              .arg(kMaxFileSize >> 20));
}

} // namespace

QByteArray PreparedReport::toBytes() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeReport(*this, buffer);
    return buffer.data();
}

void PreparedReport::saveToFile(const QString& fileName) const {
    AtomicFile file(fileName);
    // Errors from opening, writing or committing are raised again with the file name in front.
    try {
        if (!file.open(QIODevice::WriteOnly)) throw EPagesError(file.errorString());
        writeReport(*this, file);
        if (!file.commit()) throw EPagesError(file.errorString());
    } catch (const EPagesError& e) {
        throw EPagesError(QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2")
                              .arg(fileName, e.message()));
    }
}

void PreparedReport::loadFromFile(const QString& fileName) {
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw EPagesError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2")
                              .arg(fileName, file->errorString()));
    // The size is checked before loading. The open file is handed on because page records are only
    // located during loading and read from it later.
    checkFileSize(file->size(), fileName);
    load(std::move(file), fileName);
}

void PreparedReport::loadFromBytes(const QByteArray& bytes, const QString& fileName) {
    // The same limit applies to bytes in memory, which are read through a QBuffer that the report
    // keeps.
    checkFileSize(bytes.size(), fileName);
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    load(std::move(buffer), fileName);
}

// Walks the records: information, outline and end are read and checked whole; of a page
// only its place is noted, its checksum and contents are checked when it is read.
void PreparedReport::load(std::unique_ptr<QIODevice> device, const QString& fileName) {
    // Clearing first, and again in the catch below, leaves an empty report after any failure.
    clear();
    QIODevice& in = *device;
    const qint64 size = in.size();
    const QByteArray head = in.read(kHeaderSize);
    // If the bytes present begin like the magic, the file is a cut prepared-pages file and is
    // reported as truncated at its length. A 5-byte file "QDRPA" is truncated at byte 5. An empty
    // file, or any other start, is not such a file at all.
    if (head.size() < kHeaderSize) {
        if (!head.isEmpty() &&
            std::memcmp(head.constData(), kMagic,
                        static_cast<size_t>(std::min<qsizetype>(head.size(), sizeof kMagic))) == 0)
            truncated(fileName, head.size());
        throw EPagesError(
            QStringLiteral("Die Datei '%1' enthält keine vorbereiteten Seiten.").arg(fileName));
    }
    if (std::memcmp(head.constData(), kMagic, sizeof kMagic) != 0)
        throw EPagesError(
            QStringLiteral("Die Datei '%1' enthält keine vorbereiteten Seiten.").arg(fileName));
    // Only exactly kVersion is accepted.
    const quint16 version = qFromLittleEndian<quint16>(head.constData() + 8);
    if (version != kVersion)
        throw EPagesError(QStringLiteral("Die Datei '%1' mit vorbereiteten Seiten hat das Format "
                                         "%2; dieses Programm liest Format %3.")
                              .arg(fileName)
                              .arg(version)
                              .arg(kVersion));
    try {
        qint64 pos = kHeaderSize;
        Tag expected = Tag::Info;
        for (;;) {
            // Each record header must fit within the file size.
            if (size - pos < kRecordHeaderSize || !in.seek(pos)) truncated(fileName, pos);
            const QByteArray recordHead = in.read(kRecordHeaderSize);
            if (recordHead.size() != kRecordHeaderSize) truncated(fileName, pos);
            const RecordHeader h = parseRecordHeader(recordHead.constData());
            const qint64 payloadAt = pos + kRecordHeaderSize;
            // The length is checked against the file size before the payload is read or skipped.
            if (static_cast<qint64>(h.length) > size - payloadAt) truncated(fileName, pos);
            // Order: information, outline, pages, end.
            if (h.tag != expected && !(expected == Tag::Page && h.tag == Tag::End))
                damaged(fileName, pos);
            // Only the page record's offset is noted here. Its payload is skipped, and its CRC and
            // contents are checked by readPageRecord when the page is read.
            if (h.tag == Tag::Page) {
                Slot slot;
                slot.offset = pos;
                slot.inLoaded = true;
                m_slots.push_back(slot);
                pos = payloadAt + h.length;
                continue;
            }
            const QByteArray payload = in.read(h.length);
            if (payload.size() != static_cast<qsizetype>(h.length)) truncated(fileName, pos);
            if (crc32(payload.constData(), payload.size()) != h.crc) damaged(fileName, pos);
            Reader r(payload.constData(), payload.size(), fileName, payloadAt);
            switch (h.tag) {
            case Tag::Info:
                m_info = r.info();
                expected = Tag::Outline;
                break;
            case Tag::Outline:
                r.outline(m_outline, 0);
                expected = Tag::Page;
                break;
            case Tag::Page:
                break;
            case Tag::End:
                // The count must equal the page records seen. The payload must be exactly these 4
                // bytes, the record must end the file, and every outline page must exist.
                if (r.u32() != static_cast<quint32>(pageCount())) r.bad();
                r.expectEnd();
                if (payloadAt + h.length != size) damaged(fileName, payloadAt + h.length);
                if (!validPageNumbers(m_outline, pageCount())) damaged(fileName, pos);
                // The device stays open for later page reads, and its name is kept for their error
                // messages.
                m_loaded = std::move(device);
                m_loadedName = fileName;
                return;
            }
            // Info and Outline payloads must be used up completely.
            r.expectEnd();
            pos = payloadAt + h.length;
        }
    } catch (...) {
        // Any exception drops the partly loaded state before it is raised again.
        clear();
        throw;
    }
}

} // namespace quandor::pages
