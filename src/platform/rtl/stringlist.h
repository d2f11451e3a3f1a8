#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quandor {

// Decodes text files exchanged with the host: valid UTF-8 (with or without BOM) as UTF-8,
// anything else as Windows-1252.
QString DecodeHostText(const QByteArray& bytes);
// Windows-1252 has no code for a few bytes; they map to the same Unicode code points.
QString DecodeWindows1252(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);
// Nothing when the text holds a character Windows-1252 has no code for.
std::optional<QByteArray> EncodeWindows1252(const QString& text);

enum class TextEncoding { Utf8, Windows1252 };

// Writes bytes through a temporary file that is renamed over the target, so a failed write
// never leaves a half file behind. Raises Exception on failure.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

// An ordered list of text lines with name=value lookup in the manner of the old run time:
// names are compared without regard to case, the first matching line wins, the value is
// everything after the first "=".
class TStringList {
  public:
    TStringList() = default;
    TStringList(const TStringList& other) : m_lines(other.m_lines) {}
    TStringList& operator=(const TStringList& other);

    int Count() const { return static_cast<int>(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Index errors raise EListError-like Exception "Listenindex überschreitet das Maximum (n)".
    const QString& operator[](int index) const;
    QString Strings(int index) const { return (*this)[index]; }
    void SetStrings(int index, const QString& line);

    int Add(const QString& line);
    void AddStrings(const QStringList& lines);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString& line) const; // without regard to case, -1 when missing

    // Lines joined by CR LF, each line terminated; setting accepts LF, CR LF and CR.
    QString Text() const;
    void SetText(const QString& text);

    // Name of line i (text before the first "="; empty when the line has none).
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString& value);
    QString Values(const QString& name) const;
    // An empty value removes the line; a missing name is appended.
    void SetValue(const QString& name, const QString& value);
    int IndexOfName(const QString& name) const;

    // Missing or unreadable files and files above kMaxFileSize raise Exception; input is UTF-8
    // if valid, else Windows-1252.
    void LoadFromFile(const QString& fileName);
    // Command lists and error files are a few KB; this is far beyond any.
    static constexpr qint64 kMaxFileSize = 64LL << 20;
    // Lines end in CR LF. Windows-1252 (for the host's programs) falls back to UTF-8 when the
    // text holds characters it lacks; the reading side accepts both.
    void SaveToFile(const QString& fileName, TextEncoding encoding = TextEncoding::Utf8) const;

    // Changes between BeginUpdate and the last EndUpdate fire OnChange once.
    void BeginUpdate();
    void EndUpdate();
    std::function<void()> OnChange;

    const QStringList& lines() const { return m_lines; }

  private:
    void changed();
    void checkIndex(int index, bool allowEnd = false) const;

    QStringList m_lines;
    int m_updateCount = 0;
    bool m_pendingChange = false;
};

} // namespace quandor
