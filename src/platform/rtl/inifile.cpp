/*
 * Backs TIniFile: each public call loads the whole file into a Content, finds its section and key
 * there, and either reads the value or edits the line list and hands it to save. Content holds the
 * lines, the encoding and line ending found on load, and the reason an existing file could not be
 * read. sectionRange and keyLine do every lookup, so each read and write matches the first header
 * and then the first key of a name, without regard to case. save re-joins the lines with the
 * file's own line ending, encodes them in its own encoding and writes the result atomically.
 */
#include "platform/rtl/inifile.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <QFile>

#include <algorithm>
#include <optional>
#include <tuple>

namespace quandor {

namespace {

enum class Encoding { Windows1252, Utf8, Utf8Bom };

// Any trimmed line starting with '[' counts as a header, even without a closing bracket.
bool isSectionLine(QStringView trimmed) {
    return trimmed.startsWith(u'[');
}

// "[ Main ]" gives "Main"; without a ']', the rest of the line is the name, so "[Main" also gives
// "Main".
QStringView sectionName(QStringView trimmed) {
    const qsizetype end = trimmed.indexOf(u']');
    return (end < 0 ? trimmed.mid(1) : trimmed.mid(1, end - 1)).trimmed();
}

bool isComment(QStringView trimmed) {
    return trimmed.startsWith(u';');
}

// Key of a "key=value" line; empty for comments and lines without "=".
QStringView keyOf(QStringView trimmed) {
    if (isComment(trimmed)) return {};
    const qsizetype eq = trimmed.indexOf(u'=');
    // The key ends at the first '=', so "a=b=c" has key "a" and value "b=c".
    return eq < 0 ? QStringView() : trimmed.left(eq).trimmed();
}

// Callers pass only lines with a key, so an '=' is present. One pair of matching quotes is
// removed: "\"x\"" gives x, while "\"x'" stays as it is.
QString valueOf(QStringView trimmed) {
    QStringView v = trimmed.mid(trimmed.indexOf(u'=') + 1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.toString();
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

struct TIniFile::Content {
    QStringList lines;
    // These defaults apply to a file that does not exist yet: it is created as Windows-1252 with
    // CRLF line ends.
    Encoding encoding = Encoding::Windows1252;
    QString lineEnd = QStringLiteral("\r\n");
    QString unreadable; // why an existing file could not be read: it is not overwritten

    // [first, end) of the lines after the first header of that section; first = -1 if none.
    std::pair<int, int> sectionRange(const QString& section) const {
        // The range runs up to the next header, so blank lines and comments before it belong to
        // the section. For ["[A]","x=1","","[B]"], section A gives {1,3}. Later headers with the
        // same name are not looked at.
        for (int i = 0; i < lines.size(); ++i) {
            const QStringView t = QStringView(lines[i]).trimmed();
            if (isSectionLine(t) && sameName(sectionName(t), QStringView(section).trimmed())) {
                int end = i + 1;
                while (end < lines.size() && !isSectionLine(QStringView(lines[end]).trimmed()))
                    ++end;
                return {i + 1, end};
            }
        }
        return {-1, -1};
    }

    int keyLine(const QString& section, const QString& ident) const {
        const auto [first, end] = sectionRange(section);
        // The test i >= 0 ends the loop at once when the section is missing, since first is then
        // -1.
        for (int i = first; i >= 0 && i < end; ++i)
            if (sameName(keyOf(QStringView(lines[i]).trimmed()), QStringView(ident).trimmed()))
                return i;
        return -1;
    }
};

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

TIniFile::Content TIniFile::load() const {
    Content c;
    QFile file(m_fileName);
    // A missing file yields an empty Content with no unreadable reason, so the first write creates
    // the file.
    if (!file.exists()) return c;
    // An oversized or unopenable file still yields empty lines for reads, but its reason blocks
    // every save.
    if (file.size() > kMaxFileSize) {
        c.unreadable = QStringLiteral("sie ist mit %1 MB zu groß (höchstens %2 MB)")
                           .arg(file.size() >> 20)
                           .arg(kMaxFileSize >> 20);
        return c;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        c.unreadable = file.errorString();
        return c;
    }
    const QByteArray bytes = file.readAll();
    // A pure ASCII file keeps the Windows-1252 default; only non-ASCII bytes that form valid UTF-8
    // switch to UTF-8.
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; });
    if (bytes.startsWith("\xEF\xBB\xBF"))
        c.encoding = Encoding::Utf8Bom;
    else if (!ascii && IsValidUtf8(bytes))
        c.encoding = Encoding::Utf8;
    // LF is kept only when the file has no CRLF at all; mixed or single-line files are written
    // back with CRLF.
    if (bytes.contains('\n') && !bytes.contains("\r\n")) c.lineEnd = QStringLiteral("\n");
    TStringList list;
    // SetText splits on CR, LF or CRLF and adds no empty line for a final break, so a save round
    // trip keeps the line count.
    list.SetText(DecodeHostText(bytes));
    c.lines = list.lines();
    return c;
}

void TIniFile::save(const Content& c) const {
    if (!c.unreadable.isEmpty())
        throw Exception(QStringLiteral("Die INI-Datei %1 kann nicht gelesen werden (%2); sie wird "
                                       "nicht überschrieben.")
                            .arg(m_fileName, c.unreadable));
    QString text;
    // Every line, including the last, ends with the line ending, so the file ends with a line
    // break.
    for (const QString& line : c.lines) {
        text += line;
        text += c.lineEnd;
    }
    QByteArray bytes;
    if (c.encoding == Encoding::Windows1252) {
        // When a character has no Windows-1252 byte the whole file is written as UTF-8 without a
        // BOM, and later loads then find UTF-8.
        if (auto ansi = EncodeWindows1252(text))
            bytes = *ansi;
        else
            bytes = text.toUtf8();
    } else {
        bytes = text.toUtf8();
        if (c.encoding == Encoding::Utf8Bom) bytes.prepend("\xEF\xBB\xBF");
    }
    WriteFileAtomically(m_fileName, bytes);
}

QString TIniFile::ReadString(const QString& section, const QString& ident,
                             const QString& defaultValue) const {
    const Content c = load();
    const int i = c.keyLine(section, ident);
    return i < 0 ? defaultValue : valueOf(QStringView(c.lines[i]).trimmed());
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    const QString key = ident.trimmed();
    // A key containing '=' would split at the wrong place, and one starting with '[' or ';' would
    // read back as a header or a comment.
    if (key.isEmpty() || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';'))
        throw Exception(QStringLiteral("Ungültiger Schlüssel '%1' für die INI-Datei %2")
                            .arg(ident, m_fileName));
    // A ']' would end the header early, so the section could not be found again under the same
    // name.
    if (section.contains(u']') || section.contains(u'\n') || section.contains(u'\r'))
        throw Exception(QStringLiteral("Ungültiger Abschnitt '%1' für die INI-Datei %2")
                            .arg(section, m_fileName));
    // A line break would start a new line of the file: such a value cannot be kept.
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw Exception(QStringLiteral("Ein Wert der INI-Datei %1 darf keinen Zeilenumbruch "
                                       "enthalten (%2)")
                            .arg(m_fileName, key));
    const QString& v = value;

    Content c = load();
    const int i = c.keyLine(section, key);
    if (i >= 0) {
        // The key keeps the spelling the file gave it.
        const QString line = keyOf(QStringView(c.lines[i]).trimmed()).toString() + u'=' + v;
        // An unchanged value leaves the file untouched, with no rewrite at all.
        if (c.lines[i] == line) return;
        c.lines[i] = line;
    } else {
        const QString line = key + u'=' + v;
        auto [first, end] = c.sectionRange(section);
        if (first < 0) {
            // A blank line separates the new section from the one before it, unless the file is
            // empty or already ends with a blank line.
            if (!c.lines.isEmpty() && !c.lines.last().trimmed().isEmpty())
                c.lines.append(QString());
            c.lines.append(u'[' + section.trimmed() + u']');
            c.lines.append(line);
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            int at = end;
            while (at > first && c.lines[at - 1].trimmed().isEmpty())
                --at;
            c.lines.insert(at, line);
        }
    }
    save(c);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
    int v = 0;
    // A missing key reads as an empty string, which fails to parse and so gives the default.
    return TryStrToInt(ReadString(section, ident), v) ? v : defaultValue;
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const {
    const QString s = ReadString(section, ident);
    // True and False are checked first, in any case, and any other number counts as true when it
    // is not zero, so "2" reads as true.
    if (s.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (s.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    int v = 0;
    return TryStrToInt(s, v) ? v != 0 : defaultValue;
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const {
    // Like every query, this reloads the file, so it sees changes made by other programs.
    return load().sectionRange(section).first >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
    return load().keyLine(section, ident) >= 0;
}

void TIniFile::ReadSection(const QString& section, TStringList& keys) const {
    const Content c = load();
    const auto [first, end] = c.sectionRange(section);
    // BeginUpdate and EndUpdate make the clearing and the additions raise at most one OnChange.
    keys.BeginUpdate();
    keys.Clear();
    for (int i = first; i >= 0 && i < end; ++i) {
        const QString key = keyOf(QStringView(c.lines[i]).trimmed()).toString();
        // Duplicate keys are listed once, because IndexOf compares without regard to case and the
        // first spelling is kept.
        if (!key.isEmpty() && keys.IndexOf(key) < 0) keys.Add(key);
    }
    keys.EndUpdate();
}

void TIniFile::ReadSections(TStringList& sections) const {
    const Content c = load();
    sections.BeginUpdate();
    sections.Clear();
    for (const QString& line : c.lines) {
        const QStringView t = QStringView(line).trimmed();
        if (isSectionLine(t)) {
            const QString name = sectionName(t).toString();
            // A header repeated in the file is listed once, at its first position.
            if (sections.IndexOf(name) < 0) sections.Add(name);
        }
    }
    sections.EndUpdate();
}

void TIniFile::ReadSectionValues(const QString& section, TStringList& lines) const {
    const Content c = load();
    const auto [first, end] = c.sectionRange(section);
    lines.BeginUpdate();
    lines.Clear();
    for (int i = first; i >= 0 && i < end; ++i) {
        const QStringView t = QStringView(c.lines[i]).trimmed();
        const QString key = keyOf(t).toString();
        // The first occurrence of a key wins, and the value appears without its quotes, as
        // ReadString would return it.
        if (!key.isEmpty() && lines.IndexOfName(key) < 0) lines.Add(key + u'=' + valueOf(t));
    }
    lines.EndUpdate();
}

void TIniFile::EraseSection(const QString& section) {
    Content c = load();
    bool changed = false;
    // Every header of that name goes, with the lines that belong to it.
    for (auto [first, end] = c.sectionRange(section); first >= 0;
         std::tie(first, end) = c.sectionRange(section)) {
        // first-1 is the header itself, so the header and its lines go together. For
        // ["[A]","x=1","[B]"], the range {1,2} removes two lines from index 0, and the search
        // repeats until no header of that name is left.
        c.lines.remove(first - 1, end - first + 1);
        changed = true;
    }
    if (changed) save(c);
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
    Content c = load();
    bool changed = false;
    // Each removal shifts later lines, so keyLine is asked again; this removes every duplicate of
    // the key within the first section of that name.
    for (int i = c.keyLine(section, ident); i >= 0; i = c.keyLine(section, ident)) {
        c.lines.removeAt(i);
        changed = true;
    }
    if (changed) save(c);
}

} // namespace quandor
