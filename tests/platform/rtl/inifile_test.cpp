/*
 * Tests TIniFile against files written into a temporary folder by the fixture: lookups ignore the
 * case of sections and keys, and writes keep the rest of the file. A write is saved to disk at
 * once through a temporary file that then replaces the target, so a second object or a raw read of
 * the bytes sees it. Missing, oversized or unwritable targets read as empty and refuse writes with
 * the library's Exception. The file encoding and line endings found are kept on rewrite.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/inifile.h"
#include "sparsefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quandor;

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class IniFileTest : public ::testing::Test {
  protected:
    // A fresh QTemporaryDir per test keeps the tests from seeing each other's files.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name = u"Test.INI"_qs) const { return dir.filePath(name); }

    // Truncate replaces any earlier content; the QFile closes when it goes out of scope, so the
    // bytes are on disk before the next TIniFile opens the path.
    void write(const QByteArray& bytes, const QString& name = u"Test.INI"_qs) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Latin-1 shows every byte as one character, so failures print readably.
    QString read(const QString& name = u"Test.INI"_qs) const {
        QFile f(path(name));
        // A missing file reads as an empty string rather than failing.
        return QString::fromLatin1(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(IniFileTest, ReadsWindowsStyleFilesWithoutRegardToCase) {
    write("; Kommentar\r\n"
          "Vorher=ohne Abschnitt\r\n"
          "[Datenbank]\r\n"
          "Name=C:\\Daten\\kelo.gdb\r\n"
          "  Extra  =  \"  mit Blanks  \"  \r\n"
          "Leer=\r\n"
          "Zahl=$1F\r\n"
          "Schalter=1\r\n"
          "Text=True\r\n"
          "Kaputt=12a\r\n"
          ";Name=auskommentiert\r\n"
          "ohne Gleichheitszeichen\r\n"
          "Name=zweiter Eintrag\r\n"
          "[ Andere ]\r\n"
          "Key=a=b\r\n"
          "[DATENBANK]\r\n"
          "Name=zweiter Abschnitt\r\n");
    // Only the first [Datenbank] section and the first Name key count; the later duplicates are
    // ignored.
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString(u"datenbank"_qs, u"NAME"_qs), u"C:\\Daten\\kelo.gdb"_qs);
    // Blanks around key and value are trimmed, then enclosing quotes are removed, keeping the
    // blanks inside them.
    EXPECT_EQ(ini.ReadString(u"Datenbank"_qs, u"extra"_qs), u"  mit Blanks  "_qs);
    EXPECT_EQ(ini.ReadString(u"Datenbank"_qs, u"Leer"_qs, u"default"_qs), u""_qs);
    EXPECT_EQ(ini.ReadString(u"Datenbank"_qs, u"Fehlt"_qs, u"default"_qs), u"default"_qs);
    EXPECT_EQ(ini.ReadString(u"Fehlt"_qs, u"Name"_qs, u"default"_qs), u"default"_qs);
    // The value is split at the first equals sign only.
    EXPECT_EQ(ini.ReadString(u"andere"_qs, u"key"_qs), u"a=b"_qs);
    EXPECT_EQ(ini.ReadInteger(u"Datenbank"_qs, u"Zahl"_qs, 7), 31);
    // A value that is not entirely a number gives the default, and ReadBool reads it as false.
    EXPECT_EQ(ini.ReadInteger(u"Datenbank"_qs, u"Kaputt"_qs, 7), 7);
    EXPECT_EQ(ini.ReadInteger(u"Datenbank"_qs, u"Leer"_qs, 7), 7);
    EXPECT_TRUE(ini.ReadBool(u"Datenbank"_qs, u"Schalter"_qs, false));
    EXPECT_TRUE(ini.ReadBool(u"Datenbank"_qs, u"Text"_qs, false));
    EXPECT_FALSE(ini.ReadBool(u"Datenbank"_qs, u"Kaputt"_qs, false));
    EXPECT_TRUE(ini.SectionExists(u"ANDERE"_qs));
    // A key before the first section belongs to no section.
    EXPECT_FALSE(ini.SectionExists(u"Vorher"_qs));
    EXPECT_TRUE(ini.ValueExists(u"Datenbank"_qs, u"leer"_qs));
    EXPECT_FALSE(ini.ValueExists(u"Datenbank"_qs, u"ohne Gleichheitszeichen"_qs));

    TStringList keys;
    ini.ReadSection(u"DATENBANK"_qs, keys);
    // Keys are listed once each, in file order and as spelled in the file; commented lines and
    // lines without an equals sign are left out.
    EXPECT_EQ(keys.lines(), (QStringList{u"Name"_qs, u"Extra"_qs, u"Leer"_qs, u"Zahl"_qs,
                                         u"Schalter"_qs, u"Text"_qs, u"Kaputt"_qs}));
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.lines(), (QStringList{u"Datenbank"_qs, u"Andere"_qs}));
    TStringList values;
    ini.ReadSectionValues(u"andere"_qs, values);
    EXPECT_EQ(values.lines(), QStringList{u"Key=a=b"_qs});
}

TEST_F(IniFileTest, WritesKeepEverythingElse) {
    write("; Kopf\r\n"
          "[Datenbank]\r\n"
          "NAME=alt\r\n"
          "; gehört zu Datenbank\r\n"
          "Weiteres=x\r\n"
          "\r\n"
          "[Fremd]\r\n"
          "Unbekannt=bleibt\r\n"
          "\r\n"
          "[Weg]\r\n"
          "A=1\r\n");
    TIniFile ini(path());
    // The existing NAME line is rewritten in place, keeping its original spelling.
    ini.WriteString(u"datenbank"_qs, u"Name"_qs, u"/srv/kelo.fdb"_qs);
    // New keys go after the section's last entry, before its trailing blank line, and the comment
    // in between stays.
    ini.WriteInteger(u"Datenbank"_qs, u"Anzahl"_qs, -5);
    // A new section is appended at the end, and true is written as 1.
    ini.WriteBool(u"Neu"_qs, u"Aktiv"_qs, true);
    ini.WriteString(u"Fremd"_qs, u"Zweiter"_qs, u"2"_qs);
    ini.EraseSection(u"WEG"_qs);
    ini.DeleteKey(u"datenbank"_qs, u"weiteres"_qs);
    // Deleting from a missing section does nothing and does not throw.
    ini.DeleteKey(u"Gibtsnicht"_qs, u"x"_qs);
    ini.UpdateFile();
    EXPECT_EQ(read(), QString::fromLatin1("; Kopf\r\n"
                                          "[Datenbank]\r\n"
                                          "NAME=/srv/kelo.fdb\r\n"
                                          "; gehört zu Datenbank\r\n"
                                          "Anzahl=-5\r\n"
                                          "\r\n"
                                          "[Fremd]\r\n"
                                          "Unbekannt=bleibt\r\n"
                                          "Zweiter=2\r\n"
                                          "\r\n"
                                          "[Neu]\r\n"
                                          "Aktiv=1\r\n"));

    // A second object sees the first one's writes at once, as with the Windows functions.
    const TIniFile other(path());
    EXPECT_EQ(other.ReadInteger(u"DATENBANK"_qs, u"anzahl"_qs), -5);
    EXPECT_TRUE(other.ReadBool(u"neu"_qs, u"aktiv"_qs));
    EXPECT_FALSE(other.SectionExists(u"Weg"_qs));
    // Only the target file is left in the folder: the temporary file was renamed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"Test.INI"_qs});
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedOnWrite) {
    TIniFile ini(path(u"neu.ini"_qs));
    EXPECT_EQ(ini.ReadString(u"Datenbank"_qs, u"Name"_qs, u"d"_qs), u"d"_qs);
    EXPECT_FALSE(ini.SectionExists(u"Datenbank"_qs));
    TStringList keys;
    keys.Add(u"alt"_qs);
    // Reading an absent section empties the list it is given, so the old entry is gone.
    ini.ReadSection(u"Datenbank"_qs, keys);
    EXPECT_EQ(keys.Count(), 0);
    ini.WriteString(u"Datenbank"_qs, u"Name"_qs, u"x.fdb"_qs);
    // A newly created file uses CRLF line endings.
    EXPECT_EQ(read(u"neu.ini"_qs), QString::fromLatin1("[Datenbank]\r\nName=x.fdb\r\n"));

    TIniFile nowhere(dir.filePath(u"fehlt/ordner/x.ini"_qs));
    EXPECT_EQ(nowhere.ReadString(u"a"_qs, u"b"_qs), u""_qs);
    // Without its folder the file reads as empty, but writing it throws instead of creating the
    // folders.
    EXPECT_THROW(nowhere.WriteString(u"a"_qs, u"b"_qs, u"c"_qs), Exception);

    TIniFile folder(dir.path()); // a folder is no file
    EXPECT_EQ(folder.ReadString(u"a"_qs, u"b"_qs, u"d"_qs), u"d"_qs);
    EXPECT_THROW(folder.WriteString(u"a"_qs, u"b"_qs, u"c"_qs), Exception);
    TStringList list;
    EXPECT_THROW(list.LoadFromFile(dir.path()), Exception);
}

TEST_F(IniFileTest, KeepsTheFileEncoding) {
    struct Case {
        QByteArray before;
        QString key, value;
        QByteArray after;
    };
    const Case cases[] = {
        // Windows-1252 in, Windows-1252 out.
        {"[S]\r\nStra\xdf"
         "e=M\xfcller\r\n",
         u"Euro"_qs, u"5 €"_qs,
         "[S]\r\nStra\xdf"
         "e=M\xfcller\r\nEuro=5 \x80\r\n"},
        // UTF-8 stays UTF-8, with its byte order mark when it had one.
        {"[S]\nA=\xc3\xa4\n", u"B"_qs, u"ö"_qs, "[S]\nA=\xc3\xa4\nB=\xc3\xb6\n"},
        {"\xef\xbb\xbf[S]\r\nA=1\r\n", u"B"_qs, u"ö"_qs,
         "\xef\xbb\xbf[S]\r\nA=1\r\nB=\xc3\xb6\r\n"},
        // Plain ASCII becomes Windows-1252 for the host, UTF-8 only when that cannot hold it.
        {"[S]\r\n", u"B"_qs, u"ä"_qs, "[S]\r\nB=\xe4\r\n"},
        {"[S]\r\n", u"B"_qs, u"Ω"_qs, "[S]\r\nB=\xce\xa9\r\n"},
    };
    // One file is rewritten for each case; writing uses the lower-case section s, so the
    // case-insensitive match also covers non-ASCII content.
    for (const Case& c : cases) {
        write(c.before);
        TIniFile ini(path());
        ini.WriteString(u"s"_qs, c.key, c.value);
        EXPECT_EQ(read(), QString::fromLatin1(c.after)) << c.before.toHex().constData();
        // Reading back through the same object returns the value as written, whatever encoding was
        // chosen on disk.
        EXPECT_EQ(ini.ReadString(u"S"_qs, c.key), c.value);
    }
    write("[S]\r\nStra\xdf"
          "e=M\xfcller\r\n");
    // Case matching works letter by letter, so STRASSE, which has more letters, does not find the
    // key; the lower-case spelling does.
    EXPECT_EQ(TIniFile(path()).ReadString(u"s"_qs, u"STRASSE"_qs, u"-"_qs), u"-"_qs);
    EXPECT_EQ(TIniFile(path()).ReadString(u"s"_qs, u"straße"_qs), u"Müller"_qs);
}

TEST_F(IniFileTest, RefusesWhatTheFormatCannotHold) {
    TIniFile ini(path());
    // Keys holding =, empty keys, keys beginning with ;, section names with ] and values with a
    // line break are refused with Exception.
    EXPECT_THROW(ini.WriteString(u"S"_qs, u"a=b"_qs, u"x"_qs), Exception);
    EXPECT_THROW(ini.WriteString(u"S"_qs, u""_qs, u"x"_qs), Exception);
    EXPECT_THROW(ini.WriteString(u"S"_qs, u";k"_qs, u"x"_qs), Exception);
    EXPECT_THROW(ini.WriteString(u"S]"_qs, u"k"_qs, u"x"_qs), Exception);
    EXPECT_THROW(ini.WriteString(u"S"_qs, u"k"_qs, u"zwei\nZeilen"_qs), Exception);
    // Each refusal comes before anything is written, so the file was never created.
    EXPECT_FALSE(QFile::exists(path())) << "a refused write must not touch the file";
}

TEST_F(IniFileTest, FileAboveTheLimitReadsAsEmptyAndIsNeverOverwritten) {
    // The ini content sits at the start of a file one byte longer than kMaxFileSize.
    ASSERT_TRUE(quandor::testing::MakeSparseFile(path(), "[Datenbank]\r\nName=/daten/KELO.FDB\r\n",
                                                 TIniFile::kMaxFileSize + 1));
    TIniFile ini(path());
    // Above the limit the file reads as empty, so its Name key is not found and the default comes
    // back.
    EXPECT_EQ(ini.ReadString(u"Datenbank"_qs, u"Name"_qs, u"leer"_qs), u"leer"_qs);
    EXPECT_THAT([&] { ini.WriteString(u"Datenbank"_qs, u"Name"_qs, u"/neu.fdb"_qs); },
                ::testing::ThrowsMessage<Exception>(::testing::HasSubstr("zu groß")));
    // The size is unchanged, showing the refused write did not replace the oversized file.
    EXPECT_EQ(QFileInfo(path()).size(), TIniFile::kMaxFileSize + 1);
}
