#pragma once

#include "platform/rtl/stringlist.h"

#include <QString>
#include <QStringList>

namespace quandor {

// A plain Windows INI file: "[Section]" lines, "Key=Value" lines, ";" comments; no escaping.
// Sections and keys are compared without regard to case; the first section or key of a name
// wins, as with the Windows profile functions (a value in matching quotes loses them, too).
// Every call works on the file itself, as the Windows functions do: reads see what another
// program wrote meanwhile, and each write rewrites the file at once through a temporary file
// that replaces it, keeping unrelated sections, keys, comments and their order.
//
// A missing or unreadable file reads as empty; a file larger than kMaxFileSize counts as
// unreadable. A write never replaces an existing file it could not read: it raises Exception.
// Input is UTF-8 when valid, else Windows-1252;
// a file is written back in its own encoding (Windows-1252 for new or plain ASCII files, for
// the host's sake), falling back to UTF-8 for characters Windows-1252 lacks. Write failures
// raise Exception.
class TIniFile {
  public:
    // Settings files are a few KB; this is far beyond any.
    static constexpr qint64 kMaxFileSize = 16LL << 20;

    explicit TIniFile(QString fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& ident,
                       const QString& defaultValue = QString()) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    // Decimal or hexadecimal ("$1F", "0x1F") text; anything else gives the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue = 0) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    // A number (0 is false) or True/False; anything else gives the default. Written as 1/0.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue = false) const;
    void WriteBool(const QString& section, const QString& ident, bool value);

    bool SectionExists(const QString& section) const; // its "[...]" line is there
    bool ValueExists(const QString& section, const QString& ident) const;
    void ReadSection(const QString& section, TStringList& keys) const; // key names, in order
    void ReadSections(TStringList& sections) const;
    void ReadSectionValues(const QString& section, TStringList& lines) const; // key=value
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

    // Every write already reached the disk; kept for callers written against buffered files.
    void UpdateFile() {}

  private:
    struct Content;
    Content load() const;
    void save(const Content& content) const;

    QString m_fileName;
};

} // namespace quandor
