#pragma once

#include <QChar>
#include <QIODevice>
#include <QString>

namespace quandor {

class TkbmCustomMemTable;

// Writes and reads an in-memory table as CSV text: a file-version line, the table and index
// definitions between marker lines, a header line with the display names, then one line per
// record. Every line ends with CR LF. In values "%", NUL, LF and CR become "%%", "%0", "%n"
// and "%c". Byte streams are UTF-8 (Windows-1252 is accepted on reading).
class TkbmCSVStreamFormat {
  public:
    QChar CSVQuote = u'"'; // a quote inside a value is doubled
    QChar CSVFieldDelimiter = u',';
    QChar CSVRecordDelimiter = u','; // after the last value of a line; QChar() for none
    QString CSVTrueString = QStringLiteral("True");
    QString CSVFalseString = QStringLiteral("False");
    // Off: dates dd/mm/yyyy, times hh:nn:ss, decimal "." whatever the process formats are.
    bool LocalFormats = false;
    bool QuoteOnlyStrings = false; // off: every non-empty value is quoted
    bool Header = true;            // a line of display names before the records
    bool SaveDefinitions = true;
    bool LoadDefinitions = true;
    bool SaveIndexDefinitions = true;
    bool LoadIndexDefinitions = true;
    bool SaveFieldKind = true;
    bool SaveData = true;
    bool LoadData = true;
    bool SaveInvisibleFields = true;
    bool LoadInvisibleFields = true;
    bool SaveMemoFields = true; // memo and blob fields
    bool LoadMemoFields = true;
    bool SaveDisplayedOnly = false; // off: every record, whatever filter or master link hide
    bool LoadFromStart = true;      // a stream is read from its beginning

    // Streams above this size raise EMemTableError unread: far beyond any table the program
    // keeps in memory.
    static constexpr qint64 kMaxStreamSize = 256LL << 20;

    void Save(TkbmCustomMemTable& table, QIODevice& stream);
    void Load(TkbmCustomMemTable& table, QIODevice& stream);
    QString SaveText(TkbmCustomMemTable& table);
    // Replaces the rows (and, when the text defines them, the fields). A malformed text
    // raises EMemTableError naming the line; the rows read before it stay in the table.
    void LoadText(TkbmCustomMemTable& table, const QString& text);
};

} // namespace quandor
