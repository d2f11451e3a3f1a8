/*
 * Reads and writes a memory table as delimited text. SaveText writes a version line, optionally
 * the field and index definitions between marker lines, an optional header, and then one line per
 * record, escaping special characters inside values with percent sequences and quoting items.
 * LoadText splits the text with Reader, checks the version, reads every definition before touching
 * the table, applies them, and then refills the rows, matching columns by header or by the same
 * field-selection flags the writer uses. Save and Load add UTF-8 encoding, a Windows-1252
 * fallback, BOM removal and a size limit around the text functions.
 */
#include "platform/data/csvformat.h"

#include "platform/data/memtable.h"
#include "platform/rtl/format.h"

#include <QStringDecoder>
#include <optional>

namespace quandor {

namespace {

// The markers are matched against the first item of a row on load and always written quoted.
const QString kFileVersion = QStringLiteral("@@FILE VERSION@@");
const QString kTableDefStart = QStringLiteral("@@TABLEDEF START@@");
const QString kTableDefEnd = QStringLiteral("@@TABLEDEF END@@");
const QString kIndexDefStart = QStringLiteral("@@INDEXDEF START@@");
const QString kIndexDefEnd = QStringLiteral("@@INDEXDEF END@@");
// Written in each version line; loading rejects a larger number.
constexpr int kVersion = 251;
const QString kCRLF = QStringLiteral("\r\n");

// Every parse error names the line where the offending row starts.
[[noreturn]] void fail(int line, const QString& text) {
    throw EMemTableError(QStringLiteral("CSV-Text, Zeile %1: %2").arg(line).arg(text));
}

// Without LocalFormats, fixed separators and formats are used instead of the user's locale, so a
// file written on one machine reads back on another.
TFormatSettings csvSettings(bool local) {
    if (local) return FormatSettings();
    TFormatSettings fs = TFormatSettings::US();
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    fs.TimeAMString.clear();
    fs.TimePMString.clear();
    return fs;
}

// Keeps percent signs, NUL and line breaks out of the written value: a%b followed by a newline and
// c becomes a%%b%nc. Delimiters and quotes are left to quoting.
QString escape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'%':
            out += QStringLiteral("%%");
            break;
        case 0:
            out += QStringLiteral("%0");
            break;
        case u'\n':
            out += QStringLiteral("%n");
            break;
        case u'\r':
            out += QStringLiteral("%c");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses escape; a percent sign at the end of the value or followed by any other character fails
// with the row's line.
QString unescape(const QString& s, int line) {
    if (!s.contains(u'%')) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'%') {
            out += s[i];
            continue;
        }
        const QChar n = i + 1 < s.size() ? s[i + 1] : QChar();
        switch (n.unicode()) {
        case u'%':
            out += u'%';
            break;
        case u'0':
            out += QChar(0);
            break;
        case u'n':
            out += u'\n';
            break;
        case u'c':
            out += u'\r';
            break;
        default:
            fail(line,
                 QStringLiteral("ungültige Escape-Folge \"%%1\" im Wert \"%2\" (erlaubt sind %%%%, "
                                "%%0, %%n und %%c)")
                     .arg(n.isNull() ? QString() : QString(n), s));
        }
        // Skips the character after the percent sign that was just decoded.
        ++i;
    }
    return out;
}

struct Item {
    QString text;
    // Distinguishes a quoted empty item, which loads as an empty string, from an empty unquoted
    // one, which loads as Null.
    bool quoted = false;
};

struct Row {
    // Line on which the row starts, even when quoted items span several lines.
    int line = 0;
    std::vector<Item> items;
    const QString& first() const {
        static const QString empty;
        return items.empty() ? empty : items.front().text;
    }
};

// Splits the text into lines of items; quoted items may hold delimiters and line breaks.
class Reader {
  public:
    Reader(const QString& text, QChar quote, QChar delim, QChar recDelim)
        : m_s(text), m_quote(quote), m_delim(delim), m_rec(recDelim) {}

    // Blank lines before a row are skipped, and the end of the text gives nullopt.
    std::optional<Row> next() {
        const qsizetype n = m_s.size();
        while (m_pos < n && isEol(m_s[m_pos]))
            eatEol();
        if (m_pos >= n) return std::nullopt;
        Row row;
        row.line = m_line;
        for (;;) {
            Item it;
            if (m_s[m_pos] == m_quote) {
                it.quoted = true;
                ++m_pos;
                for (;;) {
                    if (m_pos >= n)
                        fail(row.line, QStringLiteral("Anführungszeichen nicht geschlossen"));
                    const QChar c = m_s[m_pos];
                    if (c == m_quote) {
                        // Inside quotes a doubled quote character stands for one quote.
                        if (m_pos + 1 < n && m_s[m_pos + 1] == m_quote) {
                            it.text += m_quote;
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    // Line breaks inside quotes still advance the line count; a CR followed by LF
                    // counts once, at the LF.
                    if (c == u'\n' || (c == u'\r' && (m_pos + 1 >= n || m_s[m_pos + 1] != u'\n')))
                        ++m_line;
                    it.text += c;
                    ++m_pos;
                }
            } else {
                // An unquoted item stops at the field delimiter, a line end, or a distinct record
                // delimiter that is directly followed by a line end; with delimiter comma and
                // record delimiter semicolon, a,b; gives the items a and b.
                while (m_pos < n && m_s[m_pos] != m_delim && !isEol(m_s[m_pos]) &&
                       !(!m_rec.isNull() && m_rec != m_delim && m_s[m_pos] == m_rec &&
                         endsAt(m_pos + 1)))
                    it.text += m_s[m_pos++];
            }
            row.items.push_back(std::move(it));
            if (m_pos >= n) break;
            const QChar c = m_s[m_pos];
            if (isEol(c)) {
                eatEol();
                break;
            }
            if (c == m_delim || (!m_rec.isNull() && c == m_rec)) {
                ++m_pos;
                // A delimiter just before a line end: without a record delimiter a trailing comma
                // makes a,b, into three items, the last empty; with one, it only closes the row.
                if (endsAt(m_pos)) {
                    // The record delimiter closes the line; without one it opens an empty item.
                    if (m_rec.isNull() && c == m_delim) row.items.push_back(Item{});
                    if (m_pos < n) eatEol();
                    break;
                }
                // A record delimiter that is not followed by a line end falls through to the error
                // below.
                if (c == m_delim) continue;
            }
            // Reached when a closing quote is followed by anything other than a delimiter or the
            // line end.
            fail(row.line,
                 QStringLiteral("nach dem Wert \"%1\" wird \"%2\" oder das Zeilenende erwartet")
                     .arg(row.items.back().text, QString(m_delim)));
        }
        return row;
    }

  private:
    static bool isEol(QChar c) { return c == u'\r' || c == u'\n'; }
    bool endsAt(qsizetype p) const { return p >= m_s.size() || isEol(m_s[p]); }
    void eatEol() {
        if (m_s[m_pos] == u'\r') ++m_pos;
        if (m_pos < m_s.size() && m_s[m_pos] == u'\n') ++m_pos;
        ++m_line;
    }

    // Holds only a reference, so the text must outlive the reader.
    const QString& m_s;
    QChar m_quote, m_delim, m_rec;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// With QuoteOnlyStrings set, only these types are written in quotes.
bool isQuotedType(TFieldType t) {
    return t == ftString || t == ftMemo || t == ftBlob;
}

} // namespace

QString TkbmCSVStreamFormat::SaveText(TkbmCustomMemTable& table) {
    // The table must be open before it can be written.
    table.CheckActive();
    const TFormatSettings fs = csvSettings(LocalFormats);
    auto quote = [this](const QString& s) {
        QString q = s;
        q.replace(CSVQuote, QString(2, CSVQuote));
        return CSVQuote + q + CSVQuote;
    };
    // Only records and the header get the record delimiter; the version and definition lines end
    // with the line break alone.
    auto endRecord = [this](QString& out) {
        if (!CSVRecordDelimiter.isNull()) out += CSVRecordDelimiter;
        out += kCRLF;
    };
    QString out;
    out += quote(kFileVersion) + CSVFieldDelimiter + quote(QString::number(kVersion)) + kCRLF;

    if (SaveDefinitions) {
        out += quote(kTableDefStart) + kCRLF;
        for (int i = 0; i < table.FieldCount(); ++i) {
            const TField& f = table.Fields(i);
            // Each definition is quoted once inside and then again as a whole, so its inner quotes
            // are doubled; the loader takes the row's first item and splits it again at commas.
            QString def = f.FieldName() + u'=' + FieldTypeName(f.DataType()) + u',' +
                          QString::number(f.Size()) + u',' + quote(f.DisplayName()) + u',' +
                          quote(f.EditMask()) + u',' + QString::number(f.DisplayWidth());
            if (f.Required()) def += QStringLiteral(",REQ");
            if (f.ReadOnly()) def += QStringLiteral(",RO");
            if (SaveFieldKind) def += u',' + FieldKindName(f.FieldKind());
            def += u',' + quote(f.DefaultExpression());
            out += quote(def) + kCRLF;
        }
        if (SaveIndexDefinitions) {
            out += quote(kIndexDefStart) + kCRLF;
            for (const QString& idx : table.IndexDefs)
                out += quote(idx) + kCRLF;
            out += quote(kIndexDefEnd) + kCRLF;
        }
        out += quote(kTableDefEnd) + kCRLF;
    }

    // The same selection decides the header and every record, and LoadText rebuilds it from the
    // same flags when there is no header.
    std::vector<const TField*> columns;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField& f = table.Fields(i);
        if (!SaveInvisibleFields && !f.Visible()) continue;
        if (!SaveMemoFields && f.IsBlob()) continue;
        columns.push_back(&f);
    }
    if (Header) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out += CSVFieldDelimiter;
            out += quote(columns[i]->DisplayName());
        }
        endRecord(out);
    }
    if (!SaveData) return out;
    for (const auto& rec : table.m_records) {
        // With SaveDisplayedOnly, records the table's acceptance check rejects are left out.
        if (SaveDisplayedOnly && !table.AcceptRecord(*rec, true)) continue;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out += CSVFieldDelimiter;
            const TField& f = *columns[i];
            const Variant& v = rec->Values[static_cast<size_t>(f.Index())];
            // The delimiter is still written, so column positions stay aligned.
            if (v.isNullOrUnassigned()) continue; // empty values are written as nothing
            QString text;
            switch (f.DataType()) {
            case ftBoolean:
                text = v.toBool() ? CSVTrueString : CSVFalseString;
                break;
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                text = FloatToStr(v.toDouble(), fs);
                break;
            case ftDate:
                text = DateToStr(v.toDateTime(), fs);
                break;
            case ftTime:
                text = TimeToStr(v.toDateTime(), fs);
                break;
            case ftDateTime:
                text = DateTimeToStr(v.toDateTime(), fs);
                break;
            case ftBlob:
                // One character per byte; loading turns the characters back into bytes and rejects
                // any above 0xFF.
                text = QString::fromLatin1(v.toBytes());
                break;
            default:
                text = v.toString();
                break;
            }
            // Escaping comes before quoting, so a value's line breaks never reach the output as
            // real line breaks.
            text = escape(text);
            out += (!QuoteOnlyStrings || isQuotedType(f.DataType())) ? quote(text) : text;
        }
        endRecord(out);
    }
    return out;
}

void TkbmCSVStreamFormat::Save(TkbmCustomMemTable& table, QIODevice& stream) {
    const QByteArray data = SaveText(table).toUtf8();
    // A short write counts as failure, and the device's error text is reported.
    if (stream.write(data) != data.size())
        throw EMemTableError(
            QStringLiteral("CSV-Text kann nicht geschrieben werden: %1").arg(stream.errorString()));
}

void TkbmCSVStreamFormat::Load(TkbmCustomMemTable& table, QIODevice& stream) {
    // Only random-access devices can be rewound; sequential ones are read from wherever they are.
    if (LoadFromStart && !stream.isSequential()) stream.seek(0);
    auto checkSize = [](qint64 size) {
        if (size > kMaxStreamSize)
            throw EMemTableError(
                QStringLiteral("Die CSV-Daten sind mit %1 MB zu groß (höchstens %2 MB)")
                    .arg(size >> 20)
                    .arg(kMaxStreamSize >> 20));
    };
    // For random-access devices an oversized stream is refused before any data is read; sequential
    // streams can only be checked after readAll.
    if (!stream.isSequential()) checkSize(stream.bytesAvailable()); // before reading anything
    const QByteArray data = stream.readAll();
    checkSize(data.size());
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    // Bytes that are not valid UTF-8 are decoded again, from the start, as Windows-1252.
    if (utf8.hasError()) text = DecodeWin1252(data);
    // A leading byte order mark is removed so the first item can still match the version marker.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    LoadText(table, text);
}

void TkbmCSVStreamFormat::LoadText(TkbmCustomMemTable& table, const QString& text) {
    const TFormatSettings fs = csvSettings(LocalFormats);
    // The rows are replaced: a text that fails early leaves the table empty, not stale.
    if (LoadData && table.Active()) table.EmptyTable();
    Reader reader(text, CSVQuote, CSVFieldDelimiter, CSVRecordDelimiter);
    std::optional<Row> row = reader.next();

    // The version line is optional; text without one is read as the current version.
    if (row && row->first() == kFileVersion) {
        bool ok = false;
        // The number is the second item of the line: 251 is accepted, and 0, a non-number or
        // anything above 251 fails.
        const int version = row->items.size() >= 2 ? row->items[1].text.trimmed().toInt(&ok) : 0;
        if (!ok || version <= 0) fail(row->line, QStringLiteral("ungültige Versionszeile"));
        if (version > kVersion)
            fail(row->line, QStringLiteral("Version %1 wird nicht unterstützt (höchstens %2)")
                                .arg(version)
                                .arg(kVersion));
        row = reader.next();
    }

    // Table and index definitions are read completely before anything changes.
    std::optional<TFieldDefs> defs;
    std::optional<QStringList> indexDefs;
    if (row && row->first() == kTableDefStart) {
        const int startLine = row->line;
        defs.emplace();
        indexDefs.emplace();
        for (;;) {
            row = reader.next();
            if (!row)
                fail(startLine, QStringLiteral("Tabellendefinition ohne \"%1\"").arg(kTableDefEnd));
            const QString& first = row->first();
            if (first == kTableDefEnd) break;
            if (first == kIndexDefStart) {
                const int idxLine = row->line;
                for (;;) {
                    row = reader.next();
                    if (!row)
                        fail(idxLine,
                             QStringLiteral("Indexdefinition ohne \"%1\"").arg(kIndexDefEnd));
                    if (row->first() == kIndexDefEnd) break;
                    // Each index row contributes only its first item.
                    indexDefs->append(row->first());
                }
                continue;
            }
            // name=Type,size,"display name","edit mask",width[,REQ][,RO][,kind],"default"
            const qsizetype eq = first.indexOf(u'=');
            if (eq <= 0)
                fail(row->line, QStringLiteral("ungültige Felddefinition \"%1\"").arg(first));
            const QString rest = first.mid(eq + 1);
            // The text after the equals sign is split at commas with no record delimiter, using
            // the same quote character.
            Reader inner(rest, CSVQuote, u',', QChar());
            const std::optional<Row> parts = inner.next();
            // An empty remainder yields no items and fails the check for at least five parts
            // below.
            const auto& p = parts ? parts->items : std::vector<Item>{};
            bool sizeOk = false, widthOk = false;
            if (p.size() < 5)
                fail(row->line, QStringLiteral("unvollständige Felddefinition \"%1\"").arg(first));
            TFieldDef& d =
                defs->Add(first.left(eq).trimmed(), FieldTypeFromName(p[0].text.trimmed()),
                          p[1].text.trimmed().toInt(&sizeOk));
            d.DisplayLabel = p[2].text;
            d.EditMask = p[3].text;
            d.DisplayWidth = p[4].text.trimmed().toInt(&widthOk);
            if (d.DataType == ftUnknown)
                fail(row->line, QStringLiteral("unbekannter Feldtyp \"%1\"").arg(p[0].text));
            if (!sizeOk || !widthOk)
                fail(row->line, QStringLiteral("ungültige Länge oder Breite in \"%1\"").arg(first));
            for (size_t i = 5; i < p.size(); ++i) {
                const QString w = p[i].text.trimmed();
                // Only a quoted last item is taken as the default expression; REQ, RO and Data may
                // appear in any order before it, and any other word fails.
                if (p[i].quoted && i + 1 == p.size()) {
                    d.DefaultExpression = p[i].text;
                } else if (w == u"REQ") {
                    d.Required = true;
                } else if (w == u"RO") {
                    d.ReadOnly = true;
                } else if (w == u"Data") {
                    d.FieldKind = fkData;
                } else {
                    fail(row->line, QStringLiteral("nicht unterstützte Feldart \"%1\"").arg(w));
                }
            }
        }
        row = reader.next();
    }

    // Apply the definitions: fields change only when names, types or sizes differ.
    if (defs && LoadDefinitions) {
        if (defs->Count() == 0)
            throw EMemTableError(QStringLiteral("CSV-Text: Tabellendefinition ohne Felder"));
        if (defs->Count() > TkbmCustomMemTable::MaxFields)
            throw EMemTableError(
                QStringLiteral("CSV-Text: zu viele Felder (%1)").arg(defs->Count()));
        // When the table is open with equal definitions, only the display properties are updated
        // in place and the table stays open; otherwise it is closed, redefined and reopened.
        if (!(table.Active() && table.FieldDefs() == *defs)) {
            table.Close();
            table.FieldDefs() = *defs;
            table.Open();
        } else {
            for (int i = 0; i < defs->Count(); ++i) {
                const TFieldDef& d = (*defs)[i];
                table.FieldDefs()[i] = d;
                TField& f = table.Fields(i);
                f.SetDisplayLabel(d.DisplayLabel);
                f.SetDisplayWidth(d.DisplayWidth);
                f.SetEditMask(d.EditMask);
                f.SetDefaultExpression(d.DefaultExpression);
                f.SetRequired(d.Required);
                f.SetReadOnly(d.ReadOnly);
            }
        }
    }
    if (indexDefs && LoadIndexDefinitions) table.IndexDefs = *indexDefs;
    // A table that received no definitions is still opened with the ones it already has.
    if (!table.Active()) table.Open();
    if (!LoadData) return;

    // Emptied again because the table may have been opened or reopened above.
    table.EmptyTable();
    // Whatever happens, the table ends browsing on its first row with the rows read so far.
    struct Finish {
        TkbmCustomMemTable& t;
        // Runs on normal exit and when a row fails, so the rows read so far are sorted and the
        // cursor placed; errors here are swallowed so the original exception is the one that
        // propagates.
        ~Finish() {
            try {
                if (!t.SortFieldName().isEmpty()) t.ApplySort();
                t.First();
            } catch (...) {
            }
        }
    } finish{table};

    std::vector<const TField*> columns;
    if (Header) {
        // With Header set but no header line, no rows are loaded.
        if (!row) return;
        for (const Item& it : row->items) {
            const TField* found = nullptr;
            // A header item is matched first against display names ignoring case, then by field
            // name through FindField.
            for (int i = 0; i < table.FieldCount() && !found; ++i)
                if (table.Fields(i).DisplayName().compare(it.text, Qt::CaseInsensitive) == 0)
                    found = &table.Fields(i);
            if (!found) found = table.FindField(it.text);
            if (!found)
                fail(row->line,
                     QStringLiteral("unbekanntes Feld \"%1\" in der Kopfzeile").arg(it.text));
            columns.push_back(found);
        }
        row = reader.next();
    } else {
        // Without a header the columns follow the Save flags, so they must match those of the
        // writer or values land in the wrong fields.
        for (int i = 0; i < table.FieldCount(); ++i) {
            const TField& f = table.Fields(i);
            if ((SaveInvisibleFields || f.Visible()) && (SaveMemoFields || !f.IsBlob()))
                columns.push_back(&f);
        }
    }

    for (; row; row = reader.next()) {
        // Every row must have exactly one item per column, counting empty items.
        if (row->items.size() != columns.size())
            fail(row->line, QStringLiteral("%1 Werte erwartet, %2 gefunden")
                                .arg(columns.size())
                                .arg(row->items.size()));
        auto rec = table.AllocRecord();
        for (size_t i = 0; i < columns.size(); ++i) {
            const TField& f = *columns[i];
            const Item& it = row->items[i];
            // Skipped fields still take up their item, so later columns stay aligned.
            if (!LoadInvisibleFields && !f.Visible()) continue;
            if (!LoadMemoFields && f.IsBlob()) continue;
            // Unquoted empty means Null; a quoted empty item continues and loads as an empty
            // string for string fields.
            if (!it.quoted && it.text.isEmpty()) continue; // nothing: Null
            const QString s = unescape(it.text, row->line);
            auto bad = [&](const char* what) {
                fail(row->line, QStringLiteral("\"%1\" ist kein gültiger %2 für Feld \"%3\"")
                                    .arg(s, QString::fromUtf8(what), f.FieldName()));
            };
            Variant v;
            switch (f.DataType()) {
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftLargeint: {
                qint64 x = 0;
                // Whitespace-only text also gives Null; anything else must parse as a 64-bit
                // integer.
                if (!s.trimmed().isEmpty() && !TryStrToInt64(s.trimmed(), x)) bad("Integerwert");
                v = s.trimmed().isEmpty() ? Variant::Null() : Variant(x);
                break;
            }
            case ftFloat:
            case ftCurrency:
            case ftBCD: {
                double x = 0;
                if (!s.trimmed().isEmpty() && !TryStrToFloat(s, x, fs)) bad("Gleitkommawert");
                v = s.trimmed().isEmpty() ? Variant::Null() : Variant(x);
                break;
            }
            case ftBoolean:
                // The true and false words are compared ignoring case and surrounding spaces.
                if (s.trimmed().isEmpty())
                    v = Variant::Null();
                else if (s.trimmed().compare(CSVTrueString, Qt::CaseInsensitive) == 0)
                    v = Variant(true);
                else if (s.trimmed().compare(CSVFalseString, Qt::CaseInsensitive) == 0)
                    v = Variant(false);
                else
                    bad("Wahrheitswert");
                break;
            case ftDate:
            case ftTime:
            case ftDateTime: {
                TDateTime x = 0;
                if (!s.trimmed().isEmpty() && !TryStrToDateTime(s.trimmed(), x, fs))
                    bad("Datums- oder Zeitwert");
                v = s.trimmed().isEmpty() ? Variant::Null() : Variant::fromDateTime(x);
                break;
            }
            case ftBlob: {
                for (const QChar c : s)
                    if (c.unicode() > 0xFF) bad("Binärwert");
                v = Variant(s.toLatin1());
                break;
            }
            default:
                v = Variant(s);
                break;
            }
            try {
                // Errors the table raises while storing the value are reported with the row's
                // line.
                table.SetRecordValue(*rec, f, v);
            } catch (const Exception& e) {
                fail(row->line, e.message());
            }
        }
        // Each record is appended as soon as its row is read, so rows before a failing line remain
        // in the table.
        table.AddRecordAtEnd(std::move(rec));
    }
}

} // namespace quandor
