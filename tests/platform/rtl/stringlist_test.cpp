/*
 * Exercises TStringList, a list of lines with name=value lookup. Text is split on any line end,
 * and lines are read and edited by index or by the name before the first '='. Changes are reported
 * through OnChange unless held back by BeginUpdate/EndUpdate. Files are read as UTF-8 or
 * Windows-1252. Each test builds its own list, and the file tests share one path in a temporary
 * directory that every case overwrites.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/stringlist.h"
#include "sparsefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quandor;

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

TEST(StringList, NameValueLookupIgnoresCaseAndFirstMatchWins) {
    TStringList list;
    // The text mixes CRLF, LF and a lone CR, so the four lines also test the splitter. The first
    // value holds a second '=' to show that only the first '=' separates name from value, and the
    // third line has no '=' at all.
    list.SetText(u"Reportpfad=C:\\A=B\r\nREPORTPFAD=second\nohne Gleich\rDatenpfad="_qs);
    ASSERT_EQ(list.Count(), 4);
    // Lookup ignores case, and the value is everything after the first '=', so "C:\A=B" comes back
    // whole. The later REPORTPFAD line is never reached.
    EXPECT_EQ(list.Values(u"reportPFAD"_qs), u"C:\\A=B"_qs);
    EXPECT_EQ(list.IndexOfName(u"REPORTpfad"_qs), 0);
    // A line without '=' has neither name nor value, so IndexOfName cannot find it even by its
    // whole text.
    EXPECT_EQ(list.Names(2), u""_qs);
    EXPECT_EQ(list.ValueFromIndex(2), u""_qs);
    EXPECT_EQ(list.IndexOfName(u"ohne Gleich"_qs), -1);
    // "Datenpfad=" has a name and an empty value, unlike the line without any '='.
    EXPECT_EQ(list.Names(3), u"Datenpfad"_qs);
    // A missing name gives an empty string rather than an error, so callers cannot tell it from an
    // empty value.
    EXPECT_EQ(list.Values(u"fehlt"_qs), u""_qs);

    list.SetValue(u"REPORTPFAD"_qs, u"neu"_qs); // first match replaced, its name kept
    EXPECT_EQ(list[0], u"Reportpfad=neu"_qs);
    list.SetValue(u"reportpfad"_qs, QString()); // empty value removes the first match
    // Once the first Reportpfad line is deleted, the former second match becomes the first and
    // answers lookups.
    EXPECT_EQ(list.Values(u"Reportpfad"_qs), u"second"_qs);
    // A name that is not present is appended as a new last line.
    list.SetValue(u"Neu"_qs, u"x"_qs);
    EXPECT_EQ(list[list.Count() - 1], u"Neu=x"_qs);
    // Text() ends every line with CRLF, the last one included, whatever line ends SetText was
    // given.
    EXPECT_EQ(list.Text(), u"REPORTPFAD=second\r\nohne Gleich\r\nDatenpfad=\r\nNeu=x\r\n"_qs);
}

TEST(StringList, TextAcceptsEveryLineEnd) {
    TStringList list;
    // This gives five lines: the empty line between two CRLFs is kept, and the final line without
    // a line end still counts.
    list.SetText(u"a\r\n\r\nb\rc\nd"_qs);
    EXPECT_EQ(list.lines(), (QStringList{u"a"_qs, u""_qs, u"b"_qs, u"c"_qs, u"d"_qs}));
    // A trailing line end closes the last line instead of opening an empty one, so this is one
    // line, not two.
    list.SetText(u"a\n"_qs);
    EXPECT_EQ(list.Count(), 1);
    // Null text clears the list.
    list.SetText(QString());
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, EditingAndIndexErrors) {
    TStringList list;
    list.Add(u"b"_qs);
    list.Insert(0, u"a"_qs);
    // Insert accepts indexes 0 through Count, so index 2 on a two-line list appends, giving a, b,
    // c.
    list.Insert(2, u"c"_qs);
    // IndexOf matches whole lines ignoring case, so "C" finds "c".
    EXPECT_EQ(list.IndexOf(u"C"_qs), 2);
    list.Delete(1);
    EXPECT_EQ(list.lines(), (QStringList{u"a"_qs, u"c"_qs}));
    // After the delete only indexes 0 and 1 exist. Reading, deleting or inserting out of range
    // raises Exception; Insert's limit is Count, so 3 fails where 2 worked.
    EXPECT_THROW((void)list[2], Exception);
    EXPECT_THROW(list.Delete(-1), Exception);
    EXPECT_THROW(list.Insert(3, u"x"_qs), Exception);
}

TEST(StringList, UpdateBracketFiresOnChangeOnce) {
    TStringList list;
    int fired = 0;
    // While no update is open, each change calls OnChange directly.
    list.OnChange = [&] { ++fired; };
    list.Add(u"a"_qs);
    EXPECT_EQ(fired, 1);
    // Updates nest: changes inside any bracket are held back, and OnChange fires once when the
    // outermost EndUpdate closes after something changed.
    list.BeginUpdate();
    list.Add(u"b"_qs);
    list.BeginUpdate();
    list.SetValue(u"x"_qs, u"1"_qs);
    // Closing the inner bracket fires nothing because the outer one is still open.
    list.EndUpdate();
    list.Delete(0);
    EXPECT_EQ(fired, 1);
    list.EndUpdate();
    EXPECT_EQ(fired, 2);
    list.BeginUpdate();
    list.EndUpdate(); // nothing changed
    EXPECT_EQ(fired, 2);
}

TEST(StringList, FilesDecodeUtf8OrWindows1252) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // The cases cover valid UTF-8 without and with a byte-order mark, bytes that are not valid
    // UTF-8 and so must be read as Windows-1252, and two bytes expected back as code points of the
    // same value.
    const Case cases[] = {
        {"Stra\xc3\x9f"
         "e=\xc3\xa4\r\nx",
         {u"Straße=ä"_qs, u"x"_qs}},
        {"\xef\xbb\xbfK=\xe2\x82\xac", {u"K=€"_qs}},
        {"Stra\xdf"
         "e=\xe4\x80\n",
         {u"Straße=ä€"_qs}},
        {"\x81\x8d", {u"\u0081\u008d"_qs}},
    };
    const QString path = dir.filePath(u"t.txt"_qs);
    // Each case overwrites the same file with Truncate, so no bytes of a longer earlier case
    // remain. The hex dump in the failure message identifies the case.
    for (const Case& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        TStringList list;
        list.LoadFromFile(path);
        EXPECT_EQ(list.lines(), c.lines) << c.bytes.toHex().constData();
    }

    TStringList out;
    out.SetText(u"Größe=1\nz"_qs);
    // Saving without naming an encoding and reading back must give the same lines, whatever
    // encoding SaveToFile picks by default.
    out.SaveToFile(path);
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.lines(), out.lines());
    out.SetText(u"Größe=1 €\nz"_qs);
    out.SaveToFile(path, TextEncoding::Windows1252);
    // The raw bytes show that Windows-1252 was used, one byte per character, and that every line,
    // the last included, ends with CRLF.
    QFile ansi(path);
    ASSERT_TRUE(ansi.open(QIODevice::ReadOnly));
    EXPECT_EQ(ansi.readAll(), QByteArray("Gr\xf6\xdf"
                                         "e=1 \x80\r\nz\r\n"));
    // Loading the file back must recognise these bytes as Windows-1252, since they are not valid
    // UTF-8.
    back.LoadFromFile(path);
    EXPECT_EQ(back.lines(), out.lines());
    out.SetText(u"Ω"_qs); // not in Windows-1252: UTF-8 rather than a lost character
    out.SaveToFile(path, TextEncoding::Windows1252);
    back.LoadFromFile(path);
    EXPECT_EQ(back.lines(), out.lines());
    // A missing file and a directory that does not exist both raise Exception, rather than giving
    // an empty list or failing silently.
    EXPECT_THROW(back.LoadFromFile(dir.filePath(u"missing.txt"_qs)), Exception);
    EXPECT_THROW(out.SaveToFile(dir.filePath(u"no/such/dir/x.txt"_qs)), Exception);
}

TEST(StringList, FileAboveTheLimitIsRefusedUnread) {
    QTemporaryDir dir;
    const QString name = dir.filePath(u"riesig.prn"_qs);
    // The file is made one byte larger than kMaxFileSize. LoadFromFile must refuse it with an
    // Exception whose message contains "zu groß".
    ASSERT_TRUE(
        quandor::testing::MakeSparseFile(name, "[Rechnung]\r\n", TStringList::kMaxFileSize + 1));
    TStringList list;
    EXPECT_THAT([&] { list.LoadFromFile(name); },
                ::testing::ThrowsMessage<Exception>(::testing::HasSubstr("zu groß")));
}
