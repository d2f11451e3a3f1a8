/*
 * Provides text helpers for checking UTF-8, converting to and from Windows-1252, decoding host
 * files and writing files atomically, plus the TStringList line list. TStringList methods check
 * indexes, read and write "name=value" lines, and load or save files through these helpers. Every
 * change calls changed, which fires OnChange at once or, inside BeginUpdate and EndUpdate, once at
 * the end.
 */
#include "platform/rtl/stringlist.h"

#include "platform/rtl/atomicfile.h"
#include "platform/rtl/exception.h"

#include <QFile>
#include <QStringDecoder>

namespace quandor {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes keep their own code point, as the
// Windows conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

bool IsValidUtf8(const QByteArray& bytes) {
    // The decoder is stateless, so a sequence cut off at the end of the buffer also counts as an
    // error; empty input is valid.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString DecodeWindows1252(const QByteArray& bytes) {
    QString out;
    // Every byte becomes exactly one UTF-16 unit, so the result has as many characters as the
    // input has bytes.
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

std::optional<QByteArray> EncodeWindows1252(const QString& text) {
    // The reverse table is built once by decoding the bytes 0x80 to 0x9F, so a character's
    // position in it is its byte minus 0x80: U+20AC is at 0, which gives byte 0x80.
    static const QString high = [] {
        QByteArray bytes;
        for (int b = 0x80; b < 0xA0; ++b)
            bytes += static_cast<char>(b);
        return DecodeWindows1252(bytes);
    }();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These ranges have the same value in Windows-1252 and UTF-16 and are copied as they are.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        const qsizetype at = high.indexOf(c);
        // One character with no byte makes the whole text unencodable, and callers then fall back
        // to UTF-8.
        if (at < 0) return std::nullopt;
        out += static_cast<char>(0x80 + at);
    }
    return out;
}

QString DecodeHostText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    // The BOM is removed only for the UTF-8 attempt.
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(view);
    if (!decoder.hasError()) return text;
    return DecodeWindows1252(bytes);
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    AtomicFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Datei %1 kann nicht erstellt werden: %2")
                            .arg(fileName, file.errorString()));
    // A short write or a failed commit both throw, carrying the file's error text.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Fehler beim Schreiben der Datei %1: %2")
                            .arg(fileName, file.errorString()));
}

TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) {
        // Only the lines are copied; this list keeps its own OnChange handler and update state.
        m_lines = other.m_lines;
        changed();
    }
    return *this;
}

void TStringList::checkIndex(int index, bool allowEnd) const {
    // With allowEnd, an index equal to Count passes, which lets Insert append at the end.
    if (index < 0 || index > Count() || (index == Count() && !allowEnd))
        throw Exception(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}

const QString& TStringList::operator[](int index) const {
    checkIndex(index);
    return m_lines[index];
}

void TStringList::SetStrings(int index, const QString& line) {
    checkIndex(index);
    m_lines[index] = line;
    changed();
}

int TStringList::Add(const QString& line) {
    m_lines.append(line);
    changed();
    return Count() - 1;
}

void TStringList::AddStrings(const QStringList& lines) {
    m_lines.append(lines);
    changed();
}

void TStringList::Insert(int index, const QString& line) {
    checkIndex(index, true);
    m_lines.insert(index, line);
    changed();
}

void TStringList::Delete(int index) {
    checkIndex(index);
    m_lines.removeAt(index);
    changed();
}

void TStringList::Clear() {
    // Clearing an empty list does not call changed, so OnChange stays silent.
    if (m_lines.isEmpty()) return;
    m_lines.clear();
    changed();
}

int TStringList::IndexOf(const QString& line) const {
    // Lines are compared without regard to case, and the first match wins.
    for (int i = 0; i < Count(); ++i)
        if (m_lines[i].compare(line, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TStringList::Text() const {
    QString out;
    for (const QString& line : m_lines) {
        out += line;
        // Every line gets CRLF, so an empty list gives an empty string and the text ends with a
        // line break.
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TStringList::SetText(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        // CRLF counts as one break, and a lone CR or LF as one each: "a\r\nb\n\nc" gives
        // ["a","b","","c"].
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A final line without a break is kept; a trailing break adds no empty line.
    if (start < n) lines.append(text.mid(start));
    m_lines = std::move(lines);
    changed();
}

QString TStringList::Names(int index) const {
    const QString& line = (*this)[index];
    const qsizetype eq = line.indexOf(u'=');
    // The name ends at the first '='; a line without one has an empty name.
    return eq < 0 ? QString() : line.left(eq);
}

QString TStringList::ValueFromIndex(int index) const {
    const QString& line = (*this)[index];
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

void TStringList::SetValueFromIndex(int index, const QString& value) {
    checkIndex(index);
    // An empty value removes the whole line instead of leaving "name=".
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    SetStrings(index, Names(index) + u'=' + value);
}

int TStringList::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& line = m_lines[i];
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=' never match, and names are compared without regard to case.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValue(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) Delete(i);
        return;
    }
    // A new name is appended; an existing line keeps the spelling of its name and gets only the
    // new value.
    if (i < 0)
        Add(name + u'=' + value);
    else
        SetStrings(i, m_lines[i].left(m_lines[i].indexOf(u'=')) + u'=' + value);
}

void TStringList::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Datei %1 kann nicht geöffnet werden: %2")
                            .arg(fileName, file.errorString()));
    // The size is checked after opening, so a missing file reports the open error first.
    if (file.size() > kMaxFileSize)
        throw Exception(QStringLiteral("Datei %1 ist mit %2 MB zu groß (höchstens %3 MB)")
                            .arg(fileName)
                            .arg(file.size() >> 20)
                            .arg(kMaxFileSize >> 20));
    SetText(DecodeHostText(file.readAll()));
}

void TStringList::SaveToFile(const QString& fileName, TextEncoding encoding) const {
    const QString text = Text();
    // When Windows-1252 cannot hold the text, UTF-8 without a BOM is written instead.
    if (encoding == TextEncoding::Windows1252)
        if (auto ansi = EncodeWindows1252(text)) {
            WriteFileAtomically(fileName, *ansi);
            return;
        }
    WriteFileAtomically(fileName, text.toUtf8());
}

void TStringList::BeginUpdate() {
    // Calls may nest; only the outermost EndUpdate can fire OnChange.
    ++m_updateCount;
}

void TStringList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (m_updateCount == 0) return;
    if (--m_updateCount == 0 && m_pendingChange) {
        m_pendingChange = false;
        if (OnChange) OnChange();
    }
}

void TStringList::changed() {
    // Inside an update only a flag is set, so any number of changes leads to a single OnChange.
    if (m_updateCount > 0) {
        m_pendingChange = true;
        return;
    }
    if (OnChange) OnChange();
}

} // namespace quandor
