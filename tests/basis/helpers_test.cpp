/*
 * Checks the shared text, path, variant and dialog helpers against tables of inputs and expected
 * results. Most tests loop over a local struct array and stream the input into the failure
 * message, so a failing row names itself. Where a helper depends on global state, the test sets
 * that state through a scope object: FormatSettingsScope for the decimal separator,
 * SetClockForTesting in the date fixture for today's date, and DialogResponderScope to answer
 * message boxes. The path tests work in a QTemporaryDir. split and splitQuoted wrap the
 * list-filling helpers so their results compare directly with a QStringList.
 */
#include "basis/helpers.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

// Converts a filled TStringList into a QStringList so EXPECT_EQ can compare it with a literal list
// and print both sides.
QStringList pieces(const TStringList& list) {
    return list.lines();
}

// Each call fills a fresh list, so the result holds only this text's items.
QStringList split(const QString& text, QChar sep, bool trimmed) {
    TStringList list;
    SplitText(text, list, sep, trimmed);
    return pieces(list);
}

// SplitQuoted takes the separator before the list, unlike SplitText, and this wrapper hides that
// difference.
QStringList splitQuoted(const QString& text, QChar sep, bool keepQuotes) {
    TStringList list;
    SplitQuoted(text, sep, list, keepQuotes);
    return pieces(list);
}

// Worked overflow cases: "2147483648" collects 214748364, and the final 8 would pass 2147483647,
// so reading stops there. "-2147483648" still fits the negative bound. "$123456789" stops after
// 0x12345678 because a ninth hex digit would not fit in 32 bits. "$FFFFFFFF" fills all 32 bits and
// reads back as -1. "0xg" has a prefix but no digit and gives 0.
TEST(LeadingInt, ReadsTheLongestLeadingNumber) {
    const struct {
        const char16_t* text;
        int value;
    } cases[] = {
        {u"", 0},
        {u"12abc", 12},
        {u"abc", 0},
        {u" 42", 42},
        {u"-7x", -7},
        {u"+5", 5},
        {u"$1F", 31},
        {u"0x10", 16},
        {u"0X1f", 31},
        {u"x10", 16},
        {u"X10", 16},
        {u"-$10", -16},
        {u"$FFFFFFFF", -1},
        {u"0", 0},
        {u"0xg", 0},
        {u"$", 0},
        {u"-", 0},
        {u" ", 0},
        {u"12 ", 12},
        {u"1 2", 1},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        // Overflow stops at the digit that no longer fits.
        {u"2147483648", 214748364},
        {u"99999999999", 999999999},
        {u"-2147483649", -214748364},
        {u"$123456789", 0x12345678},
        {u"15.10.2003", 15},
    };
    // The input is streamed into the message because a bare EXPECT_EQ would show only the two
    // numbers.
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInt(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

// Under German settings both the point and the comma act as the decimal separator, and reading
// stops at the first character that cannot continue the number. "1.234,5" therefore reads 1.234,
// because the comma after the fraction ends it. "1e" keeps 1 and drops the exponent that has no
// digits. "1e999" is out of range and gives 0.
TEST(LeadingFloatLocal, AcceptsPointAndTheLocalDecimalSeparator) {
    FormatSettingsScope german(TFormatSettings::German());
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"", 0},       {u"12,5", 12.5}, {u"1.234,5", 1.234}, {u"3.75", 3.75}, {u"-2,5x", -2.5},
        {u"1e3", 1000}, {u"1e", 1},      {u"abc", 0},         {u" 7", 7},      {u"-", 0},
        {u",5", 0.5},   {u"1e999", 0},   {u"12abc", 12},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LeadingFloatLocal(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();

    // The second scope is nested inside the German one. Under US settings the comma is no
    // separator, so "12,5" stops at 12.
    FormatSettingsScope us(TFormatSettings::US());
    EXPECT_DOUBLE_EQ(LeadingFloatLocal(QStringLiteral("12,5")), 12);
    EXPECT_DOUBLE_EQ(LeadingFloatLocal(QStringLiteral("12.5")), 12.5);
}

// The clock is fixed at 14 July 2026, 09:30, so an empty month or year has a known "today" to fill
// in. TearDown resets the clock with a null QDateTime so later tests see the real clock.
class LooseDateTimeTest : public ::testing::Test {
  protected:
    void SetUp() override { SetClockForTesting(QDateTime(QDate(2026, 7, 14), QTime(9, 30))); }
    void TearDown() override { SetClockForTesting(QDateTime()); }
    // Builds the expected value the same way a TDateTime is encoded: the whole-day date part plus
    // the time of day as a fraction.
    static TDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
        return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
    }
};

// In the table, days past the end of February are clamped: "31.2.2004" becomes 29 February because
// 2004 is a leap year, while "29.2.1900" becomes the 28th. "31.4.2003" is rejected and gives 0.
// Two-digit years 70 and above land in the 1900s and lower ones in the 2000s ("1.2.69" is 2069,
// "1.2.70" is 1970). An empty year with nothing after it ("1.2. ") gives 2000, unlike an empty
// year followed by a time.
TEST_F(LooseDateTimeTest, FillsInMissingPieces) {
    const struct {
        const char16_t* text;
        TDateTime value;
    } cases[] = {
        {u"15.10.2003", at(2003, 10, 15)},
        {u"15.10.03 12:30:45", at(2003, 10, 15, 12, 30, 45)},
        {u"15.10.75", at(1975, 10, 15)},
        {u"31.2.2004", at(2004, 2, 29)},
        {u"30.2.2003", at(2003, 2, 28)},
        {u"29.2.1900", at(1900, 2, 28)},
        {u"1.2. ", at(2000, 2, 1)},
        {u"1.2.5", at(2005, 2, 1)},
        {u"1.2.69", at(2069, 2, 1)},
        {u"1.2.70", at(1970, 2, 1)},
        {u"15.10.2003 7:5", at(2003, 10, 15, 7, 5)},
        {u"15.10.2003 23:59:59", at(2003, 10, 15, 23, 59, 59)},
        // An empty year before the time means this year.
        {u"3.4.  8:15", at(2026, 4, 3, 8, 15)},
        // An empty month means this month, and the year then comes from today too.
        {u"3.  8:15", at(2026, 7, 3, 8, 15)},
        {u"3. 2 8", at(2026, 7, 3, 8)},
        {u"15.10", 0},
        {u"12:30", 0},
        {u"", 0},
        {u"0.10.2003", 0},
        {u"32.10.2003", 0},
        {u"1.13.2003", 0},
        {u"31.4.2003", 0},
        {u"15.10.2003 25:00", 0},
        {u"15.10.2003 12:60", 0},
        {u"1.1.99999", 0},
        {u"a.b.c", 0},
    };
    // Compares with EXPECT_DOUBLE_EQ because the time part is a fraction of a day.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LooseDateTime(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

// Even with US formats in force, the loose reader still takes day first, then month, then year.
TEST_F(LooseDateTimeTest, ReadsDayMonthYearWhateverTheCurrentFormats) {
    FormatSettingsScope us(TFormatSettings::US());
    EXPECT_DOUBLE_EQ(LooseDateTime(QStringLiteral("5.10.2003")), at(2003, 10, 5));
}

// Exact mode keeps spaces and the empty item after a trailing separator. Trimmed mode also splits
// on whitespace (tab included) and yields no items for blank text. Quotes group separators, and a
// doubled quote stands for one quote. An unclosed quote runs to the end of the text, and text
// after a closing quote becomes its own item, as in "q", "rest", "2".
TEST(SplitText, ExactAndTrimmedModes) {
    const struct {
        const char16_t* text;
        bool trimmed;
        QStringList expected;
    } cases[] = {
        {u"a, b,,c,", false, {u"a"_qs, u" b"_qs, u""_qs, u"c"_qs, u""_qs}},
        {u"a, b c", true, {u"a"_qs, u"b"_qs, u"c"_qs}},
        {u"\"x,y\",z", false, {u"x,y"_qs, u"z"_qs}},
        {u"\"x,y\",z", true, {u"x,y"_qs, u"z"_qs}},
        {u"", false, {}},
        {u"", true, {}},
        {u"   ", false, {u"   "_qs}},
        {u"   ", true, {}},
        {u"\"say \"\"hi\"\"\",2", false, {u"say \"hi\""_qs, u"2"_qs}},
        {u"\"open,end", false, {u"open,end"_qs}},
        {u"\"q\"rest,2", false, {u"q"_qs, u"rest"_qs, u"2"_qs}},
        {u"  a ,  b  ,", true, {u"a"_qs, u"b"_qs, u""_qs}},
        {u",", false, {u""_qs, u""_qs}},
        {u"a\tb", true, {u"a"_qs, u"b"_qs}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(QString::fromUtf16(c.text), u',', c.trimmed), c.expected)
            << QString::fromUtf16(c.text).toStdString() << (c.trimmed ? " trimmed" : " exact");
}

// A single OnChange call shows that SplitText clears the old contents and adds the new items as
// one batched update, not one change per item.
TEST(SplitText, ReplacesTheListInOneChange) {
    TStringList list;
    list.Add(QStringLiteral("old"));
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    SplitText(QStringLiteral("a,b,c"), list, u',', false);
    EXPECT_EQ(list.lines(), QStringList({u"a"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(changes, 1);
}

// An index past either end gives an empty string. When the separator is missing, TextBefore
// returns the whole text and TextAfter returns an empty string. TextAfter cuts at the first
// separator, so "a=b=c" gives "b=c".
TEST(TextItemBeforeAfter, Examples) {
    EXPECT_EQ(TextItem(QStringLiteral("a|b"), 2, u'|', false), QString());
    EXPECT_EQ(TextItem(QStringLiteral("a|b"), -1, u'|', false), QString());
    EXPECT_EQ(TextItem(QStringLiteral("a|b"), 1, u'|', false), QStringLiteral("b"));
    const QString text = QStringLiteral("Memory=64,128");
    EXPECT_EQ(TextBefore(text, u'='), QStringLiteral("Memory"));
    EXPECT_EQ(TextAfter(text, u'='), QStringLiteral("64,128"));
    EXPECT_EQ(TextItem(TextAfter(text, u'='), 0, u',', true), QStringLiteral("64"));
    EXPECT_EQ(TextItem(TextAfter(text, u'='), 1, u',', true), QStringLiteral("128"));
    EXPECT_EQ(TextBefore(text, u'#'), text);
    EXPECT_EQ(TextAfter(text, u'#'), QString());
    EXPECT_EQ(TextAfter(QStringLiteral("a=b=c"), u'='), QStringLiteral("b=c"));
}

// With no candidate file, the exact path is returned. With two case variants, the first in name
// order wins, and uppercase sorts before lowercase. An exact-case file is preferred over both. The
// folder is accepted with or without a trailing slash.
TEST(FileInFolder, ExactNameFirstElseTheFirstMatchInNameOrder) {
    QTemporaryDir dir;
    const auto make = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(FileInFolder(folder, QStringLiteral("Velmarix.ini")),
              dir.filePath(QStringLiteral("Velmarix.ini"))); // none: the exact path
    make("velmarix.INI");
    make("VELMARIX.INI");
    EXPECT_EQ(FileInFolder(folder, QStringLiteral("Velmarix.ini")),
              dir.filePath(QStringLiteral("VELMARIX.INI"))); // "V" sorts before "v"
    make("Velmarix.ini");
    EXPECT_EQ(FileInFolder(dir.path(), QStringLiteral("Velmarix.ini")),
              dir.filePath(QStringLiteral("Velmarix.ini")));
    // mkpath makes "REPORT.ini" a directory, so the only case-insensitive candidate is skipped and
    // the requested spelling comes back.
    QDir().mkpath(dir.filePath(QStringLiteral("sub/REPORT.ini")));
    EXPECT_EQ(FileInFolder(dir.filePath(QStringLiteral("sub")), QStringLiteral("Report.INI")),
              dir.filePath(QStringLiteral("sub/Report.INI"))); // a folder is no match
}

// An existing file stands for its parent folder, while a missing path is treated as a folder. An
// empty name gives the folder with a trailing slash, an empty folder gives the name alone, and the
// root "/" gets no doubled slash.
TEST(JoinPath, FoldersFilesAndMissingPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    QFile file(root + QStringLiteral("/x.gdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("sub.d")));

    EXPECT_EQ(JoinPath(root, QStringLiteral("a.txt")), root + QStringLiteral("/a.txt"));
    EXPECT_EQ(JoinPath(root + u'/', QStringLiteral("a.txt")), root + QStringLiteral("/a.txt"));
    // An existing file stands for its folder; a missing one counts as a folder.
    EXPECT_EQ(JoinPath(root + QStringLiteral("/x.gdb"), QStringLiteral("a.txt")),
              root + QStringLiteral("/a.txt"));
    EXPECT_EQ(JoinPath(root + QStringLiteral("/y.gdb"), QStringLiteral("a.txt")),
              root + QStringLiteral("/y.gdb/a.txt"));
    EXPECT_EQ(JoinPath(root + QStringLiteral("/sub.d"), QStringLiteral("a.txt")),
              root + QStringLiteral("/sub.d/a.txt"));
    EXPECT_EQ(JoinPath(root, QString()), root + u'/');
    EXPECT_EQ(JoinPath(QString(), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(JoinPath(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/x"));
}

// The current folder is changed so "x.gdb" exists as a bare relative name. The join must give
// plain "a.txt", not "/a.txt". The old current path is restored before the check.
TEST(JoinPath, BareExistingFileNameDoesNotBecomeTheRoot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile file(QStringLiteral("x.gdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString joined = JoinPath(QStringLiteral("x.gdb"), QStringLiteral("a.txt"));
    QDir::setCurrent(saved);
    EXPECT_EQ(joined, QStringLiteral("a.txt"));
}

// A null element and an index past the end both read as an empty string, while a negative index
// throws EVariantError. A value that is not an array comes back whatever index is asked for. A
// null value and an empty array also give an empty string.
TEST(ArrayItem, ElementsPastTheEndAndNull) {
    const Variant row = VarArrayOf({Variant(1), Variant::Null(), Variant(u"x")});
    EXPECT_EQ(ArrayItem(row, 0), Variant(1));
    EXPECT_EQ(ArrayItem(row, 1), Variant(QString()));
    EXPECT_EQ(ArrayItem(row, 2), Variant(u"x"));
    EXPECT_EQ(ArrayItem(row, 3), Variant(QString()));
    EXPECT_THROW(ArrayItem(row, -1), EVariantError);
    EXPECT_EQ(ArrayItem(Variant(42), 5), Variant(42));
    EXPECT_EQ(ArrayItem(Variant::Null(), 0), Variant(QString()));
    EXPECT_EQ(ArrayItem(VarArrayOf({}), 0), Variant(QString()));
}

// Element 0 holds the semicolon-separated column names, matched without regard to case and with
// spaces trimmed (" Name "). Name i maps to element i+1, so "nr" at position 0 reads element 1,
// which is 7. With an explicit name list the array holds values only, so "b" at position 1 reads
// 2, and "c" past the end gives an empty string.
TEST(NamedItem, ReadsAColumnByName) {
    const Variant row =
        VarArrayOf({Variant(u"NR; Name ;ort"), Variant(7), Variant(u"Meier"), Variant(u"Köln")});
    EXPECT_EQ(NamedItem(row, QStringLiteral("nr")), Variant(7));
    EXPECT_EQ(NamedItem(row, QStringLiteral("NAME")), Variant(u"Meier"));
    EXPECT_EQ(NamedItem(row, QStringLiteral("Ort")), Variant(u"Köln"));
    EXPECT_EQ(NamedItem(row, QStringLiteral("PLZ")), Variant(QString()));
    const Variant values = VarArrayOf({Variant(1), Variant(2)});
    EXPECT_EQ(NamedItem(values, QStringLiteral("b"), QStringLiteral("a;b")), Variant(2));
    EXPECT_EQ(NamedItem(values, QStringLiteral("c"), QStringLiteral("a;b;c")), Variant(QString()));
}

// Lines break at CRLF, LF or a lone CR. Names match without regard to case, non-ASCII letters
// included ("Ä" against "ä"). The value is everything after the first "=", and the first matching
// line wins over "Datenpfad=zweite". A line with no "=", such as "X", gives an empty string.
TEST(ValueOfName, FirstMatchingLineWithoutRegardToCase) {
    const QString text = QStringLiteral("Reportpfad=C:\\R\r\nDATENPFAD=a=b\nDatenpfad=zweite\rX");
    EXPECT_EQ(ValueOfName(text, QStringLiteral("reportPFAD")), QStringLiteral("C:\\R"));
    EXPECT_EQ(ValueOfName(text, QStringLiteral("Datenpfad")), QStringLiteral("a=b"));
    EXPECT_EQ(ValueOfName(text, QStringLiteral("X")), QString());
    EXPECT_EQ(ValueOfName(text, QStringLiteral("Fehlt")), QString());
    EXPECT_EQ(ValueOfName(QStringLiteral("Ä=1"), QStringLiteral("ä")), QStringLiteral("1"));
}

// Leading spaces are dropped but trailing ones stay ("B "). Unlike SplitText, a trailing separator
// adds no empty item, and a lone ";" gives exactly one empty item. A tab also splits. keepQuotes
// keeps the quote characters around a grouped item.
TEST(SplitQuoted, Examples) {
    const struct {
        const char16_t* text;
        bool keepQuotes;
        QStringList expected;
    } cases[] = {
        {u"A; B ;C;", false, {u"A"_qs, u"B "_qs, u"C"_qs}},
        {u"A;;B", false, {u"A"_qs, u""_qs, u"B"_qs}},
        {u"", false, {}},
        {u"   ", false, {}},
        {u"\"a;b\";c", false, {u"a;b"_qs, u"c"_qs}},
        {u"\"a;b\";c", true, {u"\"a;b\""_qs, u"c"_qs}},
        {u"\"x\"\"y\"", false, {u"x\"y"_qs}},
        {u";", false, {u""_qs}},
        {u"a\tb", false, {u"a"_qs, u"b"_qs}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitQuoted(QString::fromUtf16(c.text), u';', c.keepQuotes), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

// The trailing digit or letter run is incremented with carry. "999" grows to "1000", letters wrap
// with their case kept ("Z" gives "AA", "zz" gives "aaa"), and a carry from a digit moves into a
// letter ("A9" gives "B0"). The rows ending in other characters pin their exact results.
TEST(IncrementText, CountsOn) {
    const struct {
        const char16_t* text;
        const char16_t* next;
    } cases[] = {
        {u"", u"1"},      {u"1041", u"1042"}, {u"1999", u"2000"}, {u"999", u"1000"},
        {u"A9", u"B0"},   {u"AZ", u"BA"},     {u"Z", u"AA"},      {u"zz", u"aaa"},
        {u"R-7", u"R-8"}, {u"AB-", u"AC-1"},  {u"9", u"10"},      {u"z", u"aa"},
        {u"Ä", u"Ä1"},    {u"a8", u"a9"},     {u"Y", u"Z"},       {u"--", u"--11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IncrementText(QString::fromUtf16(c.text)), QString::fromUtf16(c.next))
            << QString::fromUtf16(c.text).toStdString();
}

// The responder receives the fully built box instead of showing it, and its return value becomes
// the dialog's result. That lets the test read the caption, the text formatted with the argument,
// the icon and the default button that the code string produced.
TEST(CodedMessageDialog, ShowsTheBuiltBoxAndReturnsTheAnswer) {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int defaultResult = -1;
    DialogResponderScope scope([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        icon = box.icon();
        defaultResult = ButtonModalResult(box.defaultButton());
        return mrNo;
    });
    EXPECT_EQ(CodedMessageDialog(QStringLiteral("?J_N"), u"Löschen", u"%s löschen?",
                                 {Variant(u"Kunden.fr3")}),
              mrNo);
    EXPECT_EQ(caption, QStringLiteral("Löschen"));
    EXPECT_EQ(text, QStringLiteral("Kunden.fr3 löschen?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(defaultResult, mrNo);
}

// Formatting "%s" with no argument throws EFormatError before any box is built, so the responder
// is never called.
TEST(CodedMessageDialog, FormatErrorShowsNothing) {
    int shown = 0;
    DialogResponderScope scope([&](QMessageBox&) { return ++shown, mrOk; });
    EXPECT_THROW(CodedMessageDialog(QStringLiteral("!O"), u"", u"%s"), EFormatError);
    EXPECT_EQ(shown, 0);
}

} // namespace
