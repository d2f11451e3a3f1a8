/*
 * Tests the CSV stream format of the memory table: the exact text of the selection table, reading
 * it into tables with or without fields, escaping of quotes, line breaks, percent signs and NUL,
 * fixed formats for every field type whatever the process formats are, the effect of each save
 * setting, reading from any stream position, and errors for malformed text, bad typed values and
 * streams above the size limit. makeSelection, addRow and rows are the helpers the tests share,
 * and kSelectionText is the reference text that several tests both write and read.
 */
#include "platform/data/csvformat.h"
#include "platform/data/memtable.h"
#include "platform/rtl/formatsettings.h"
#include "sparsefile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

// The selection table of the selection page: three text fields of 50.
void makeSelection(TkbmMemTable& t) {
    // Clearing first lets the same table be set up again.
    t.FieldDefs().Clear();
    for (const char16_t* n : {u"Feldname", u"von", u"bis"})
        t.FieldDefs().Add(QString::fromUtf16(n), ftString, 50);
    t.Open();
}

// Only as many fields as values are set; the rest stay Null, so {"OLD"} leaves von and bis empty.
void addRow(TkbmMemTable& t, const QStringList& values) {
    t.Append();
    for (int i = 0; i < values.size(); ++i)
        t.Fields(i).SetAsString(values[i]);
    t.Post();
}

// Every row as its values joined by "|", Null shown as "<null>".
QStringList rows(TkbmMemTable& t) {
    QStringList out;
    // Walks from the first row and leaves the cursor at Eof.
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList r;
        for (int i = 0; i < t.FieldCount(); ++i)
            r << (t.Fields(i).IsNull() ? u"<null>"_qs : t.Fields(i).AsString());
        out << r.join(u'|');
    }
    return out;
}

// A version line, eight lines of definitions with an empty index block, the header line and two
// data rows, each data line ending in a comma. "m%%" is the escaped "m%", and the Null third field
// is written as nothing between commas.
const QString kSelectionText =
    QStringLiteral("\"@@FILE VERSION@@\",\"251\"\r\n"
                   "\"@@TABLEDEF START@@\"\r\n"
                   "\"Feldname=String,50,\"\"Feldname\"\",\"\"\"\",50,Data,\"\"\"\"\"\r\n"
                   "\"von=String,50,\"\"von\"\",\"\"\"\",50,Data,\"\"\"\"\"\r\n"
                   "\"bis=String,50,\"\"bis\"\",\"\"\"\",50,Data,\"\"\"\"\"\r\n"
                   "\"@@INDEXDEF START@@\"\r\n"
                   "\"@@INDEXDEF END@@\"\r\n"
                   "\"@@TABLEDEF END@@\"\r\n"
                   "\"Feldname\",\"von\",\"bis\",\r\n"
                   "\"NAME\",\"m%%\",,\r\n"
                   "\"!_NR\",\"10\",\"20\",\r\n");

} // namespace

TEST(CSVFormat, WritesTheSelectionTableExactly) {
    TkbmMemTable t;
    makeSelection(t);
    // A null QString is stored as Null and written as an empty value.
    addRow(t, {u"NAME"_qs, u"m%"_qs, QString()});
    addRow(t, {u"!_NR"_qs, u"10"_qs, u"20"_qs});
    TkbmCSVStreamFormat csv;
    EXPECT_EQ(t.SaveToText(csv), kSelectionText);
    EXPECT_EQ(t.SaveToByteArray(csv), kSelectionText.toUtf8());
}

TEST(CSVFormat, ReadsTheSelectionTextIntoAFreshTable) {
    TkbmMemTable t; // no fields: the text defines them
    TkbmCSVStreamFormat csv;
    t.LoadFromByteArray(kSelectionText.toUtf8(), csv);
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.Fields(1).FieldName(), u"von");
    EXPECT_EQ(t.Fields(1).DataType(), ftString);
    EXPECT_EQ(t.Fields(1).Size(), 50);
    EXPECT_EQ(rows(t), (QStringList{u"NAME|m%|<null>"_qs, u"!_NR|10|20"_qs}));
    // Writing back what was read gives the same text, so the definitions survive the round trip
    // unchanged.
    EXPECT_EQ(t.SaveToText(csv), kSelectionText);
}

TEST(CSVFormat, LoadingReplacesRowsAndKeepsMatchingFields) {
    TkbmMemTable t;
    makeSelection(t);
    // This row must be gone after the load, which replaces all rows.
    addRow(t, {u"OLD"_qs});
    TField* before = &t.Fields(0);
    TkbmCSVStreamFormat csv;
    t.LoadFromText(kSelectionText, csv);
    EXPECT_EQ(&t.Fields(0), before); // same definitions: the fields stay
    EXPECT_EQ(t.RecordCount(), 2);
    // After loading, the table is back in browse state, not in insert.
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.Fields(0).AsString(), u"NAME");
}

TEST(CSVFormat, TrickyTextValuesSurvive) {
    // Quotes, every form of line break, percent signs, a literal "%n", NUL, a comma, quote pairs,
    // "%%c" and non-ASCII text.
    const QStringList values{u"say \"hi\""_qs,
                             u"line1\r\nline2\nline3\r"_qs,
                             u"10%"_qs,
                             u"%n is not a break"_qs,
                             QString(QChar(0)) + u"x"_qs,
                             u"a,b"_qs,
                             u"\"\""_qs,
                             u"%%c"_qs,
                             u"Ärger €"_qs};
    TkbmMemTable t;
    makeSelection(t);
    for (const QString& v : values)
        addRow(t, {v, v, v});
    TkbmCSVStreamFormat csv;
    const QString text = t.SaveToText(csv);
    // Escapes as the assertions show: CR as %c, LF as %n, % as %%, NUL as %0, and quotes doubled.
    EXPECT_TRUE(text.contains(u"\"line1%c%nline2%nline3%c\""));
    EXPECT_TRUE(text.contains(u"\"10%%\""));
    EXPECT_TRUE(text.contains(u"\"%0x\""));
    EXPECT_TRUE(text.contains(u"\"say \"\"hi\"\"\""));
    // 8 definition lines, 9 rows and the header line give 18 line ends; line breaks inside values
    // are escaped and add none.
    EXPECT_EQ(text.count(u"\r\n"), 8 + values.size() + 1);

    TkbmMemTable back;
    back.LoadFromText(text, csv);
    QStringList got;
    for (back.First(); !back.Eof(); back.Next()) {
        EXPECT_EQ(back.Fields(0).AsString(), back.Fields(2).AsString());
        got << back.Fields(0).AsString();
    }
    EXPECT_EQ(got, values);
}

TEST(CSVFormat, AllTypesUseFixedFormatsWhateverTheProcessFormats) {
    // The German formats are active, yet the text must use "." for decimals and day/month/year
    // dates.
    const FormatSettingsScope german(TFormatSettings::German());
    TkbmMemTable t;
    t.FieldDefs().Add(u"I"_qs, ftInteger);
    t.FieldDefs().Add(u"F"_qs, ftFloat);
    t.FieldDefs().Add(u"B"_qs, ftBoolean);
    t.FieldDefs().Add(u"D"_qs, ftDate);
    t.FieldDefs().Add(u"T"_qs, ftDateTime);
    t.FieldDefs().Add(u"M"_qs, ftMemo);
    t.FieldDefs().Add(u"X"_qs, ftBlob);
    t.FieldDefs().Add(u"L"_qs, ftLargeint);
    t.Open();
    QByteArray bytes;
    // All 256 byte values, so the blob must carry every byte through the text.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    t.Append();
    t.Fields(0).SetAsInteger(-7);
    t.Fields(1).SetAsFloat(1234.5);
    t.Fields(2).SetAsBoolean(true);
    t.Fields(3).SetAsDateTime(EncodeDate(2023, 12, 24));
    t.Fields(4).SetAsDateTime(EncodeDate(2024, 1, 2) + EncodeTime(13, 4, 5, 0));
    t.Fields(5).SetAsString(u"Zeile 1\r\nZeile 2"_qs);
    t.Fields(6).SetAsBytes(bytes);
    t.Fields(7).SetAsLargeInt(qint64(1) << 50);
    t.Post();
    // The second row sets only the boolean; every other field stays Null and is written as empty.
    t.Append();
    t.Fields(2).SetAsBoolean(false);
    t.Post();
    TkbmCSVStreamFormat csv;
    const QString text = t.SaveToText(csv);
    EXPECT_TRUE(
        text.contains(u"\"-7\",\"1234.5\",\"True\",\"24/12/2023\",\"02/01/2024 13:04:05\","))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u",,\"False\",,,,,,\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\"B=Boolean,0,\"\"B\"\",\"\"\"\",5,Data,\"\"\"\"\"\r\n"));

    TkbmMemTable back;
    back.LoadFromText(text, csv);
    ASSERT_EQ(back.RecordCount(), 2);
    back.First();
    EXPECT_EQ(back.Fields(0).AsInteger(), -7);
    EXPECT_DOUBLE_EQ(back.Fields(1).AsFloat(), 1234.5);
    EXPECT_TRUE(back.Fields(2).AsBoolean());
    EXPECT_DOUBLE_EQ(back.Fields(3).AsDateTime(), EncodeDate(2023, 12, 24));
    EXPECT_NEAR(back.Fields(4).AsDateTime(), EncodeDate(2024, 1, 2) + EncodeTime(13, 4, 5, 0),
                1e-9);
    EXPECT_EQ(back.Fields(5).AsString(), u"Zeile 1\r\nZeile 2");
    EXPECT_EQ(back.Fields(6).AsBytes(), bytes);
    EXPECT_EQ(back.Fields(7).AsLargeInt(), qint64(1) << 50);
    back.Next();
    EXPECT_FALSE(back.Fields(2).AsBoolean());
    // Read back as a boolean variant, not as the text "False".
    EXPECT_TRUE(back.Fields(2).AsVariant().type() == VarType::Boolean);
    EXPECT_TRUE(back.Fields(0).IsNull());
}

TEST(CSVFormat, SettingsChangeTheText) {
    TkbmMemTable t;
    t.FieldDefs().Add(u"S"_qs, ftString, 10);
    t.FieldDefs().Add(u"N"_qs, ftFloat);
    t.FieldDefs().Add(u"H"_qs, ftString, 5).Visible = false;
    t.FieldDefs().Add(u"M"_qs, ftMemo);
    t.Open();
    t.Append();
    t.Fields(0).SetAsString(u"x"_qs);
    t.Fields(1).SetAsFloat(2.5);
    t.Fields(2).SetAsString(u"hid"_qs);
    t.Fields(3).SetAsString(u"memo"_qs);
    t.Post();
    t.Append();
    t.Fields(0).SetAsString(u"gone"_qs);
    t.Post();
    t.SetFilterText(u"(S = 'x')"_qs);
    t.SetFiltered(true);

    TkbmCSVStreamFormat csv;
    // Without definitions the version line is still written; QuoteOnlyStrings leaves 2.5 unquoted,
    // and the null record delimiter drops the trailing comma. The filter does not apply here,
    // since "gone" is still written.
    csv.SaveDefinitions = false;
    csv.QuoteOnlyStrings = true;
    csv.CSVRecordDelimiter = QChar();
    csv.CSVTrueString = u"J"_qs;
    EXPECT_EQ(t.SaveToText(csv), u"\"@@FILE VERSION@@\",\"251\"\r\n\"S\",\"N\",\"H\",\"M\"\r\n"
                                 u"\"x\",2.5,\"hid\",\"memo\"\r\n\"gone\",,,\r\n");
    // These drop the hidden H and the memo M, keep only the row the filter shows, omit the header
    // line and write numbers in local format.
    csv.SaveInvisibleFields = false;
    csv.SaveMemoFields = false;
    csv.SaveDisplayedOnly = true;
    csv.Header = false;
    csv.LocalFormats = true;
    // Set after the first save, so only the second text shows the German comma in "2,5".
    const FormatSettingsScope german(TFormatSettings::German());
    EXPECT_EQ(t.SaveToText(csv), u"\"@@FILE VERSION@@\",\"251\"\r\n\"x\",2,5\r\n");

    // Reading the reduced text back fills only the saved columns.
    t.SetFiltered(false);
    // Without a header the values fill the saved columns by position: S and N, while H stays Null.
    t.LoadFromText(u"\"y\",\"3,5\"\r\n"_qs, csv);
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Fields(0).AsString(), u"y");
    EXPECT_DOUBLE_EQ(t.Fields(1).AsFloat(), 3.5);
    EXPECT_TRUE(t.Fields(2).IsNull());
}

TEST(CSVFormat, StreamIsReadFromItsStart) {
    TkbmMemTable t;
    TkbmCSVStreamFormat csv;
    QByteArray data = kSelectionText.toUtf8();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The load starts from the stream's beginning even though the position is halfway.
    buffer.seek(data.size() / 2);
    t.LoadFromStreamViaFormat(buffer, csv);
    EXPECT_EQ(t.RecordCount(), 2);
    // A Windows-1252 text (not UTF-8) is read too.
    TkbmMemTable w;
    // Latin-1 bytes for "Ö" and "ß" are not valid UTF-8, yet the text is still read correctly.
    w.LoadFromByteArray(QString(kSelectionText).replace(u"NAME"_qs, u"GRÖßE"_qs).toLatin1(), csv);
    EXPECT_EQ(w.Fields(0).AsString(), u"GRÖßE");
}

namespace {

// what names the test case; body is appended to kHead unless it starts with '!', in which case it
// stands alone without the '!'; rowsKept counts the rows left after the error; message is a
// substring the error must contain.
struct Malformed {
    const char* what;
    QString body; // appended to the selection header lines
    int rowsKept;
    const char16_t* message;
};

class CSVMalformed : public ::testing::TestWithParam<Malformed> {};

const QString kHead = kSelectionText.left(kSelectionText.indexOf(u"\"NAME\""));

} // namespace

// The load replaces the old rows, keeps those read before the bad line and stops there; the table
// must stay active, in browse state and ready for new rows.
TEST_P(CSVMalformed, RaisesAClearErrorAndLeavesTheTableUsable) {
    const Malformed& m = GetParam();
    TkbmMemTable t;
    makeSelection(t);
    addRow(t, {u"before"_qs});
    TkbmCSVStreamFormat csv;
    try {
        t.LoadFromText(m.body.startsWith(u'!') ? m.body.mid(1) : kHead + m.body, csv);
        ADD_FAILURE() << "accepted: " << m.what;
    } catch (const EMemTableError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf16(m.message)))
            << e.message().toStdString();
    }
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), m.rowsKept);
    t.Append();
    t.Fields(0).SetAsString(u"after"_qs);
    t.Post();
    EXPECT_EQ(t.RecordCount(), m.rowsKept + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CSVMalformed,
    ::testing::Values(
        Malformed{"open quote", u"\"A\",\"B\",\"C\",\r\n\"D\",\"E,\r\n"_qs, 1,
                  u"Zeile 11: Anführungszeichen nicht geschlossen"},
        Malformed{"too few values", u"\"A\",\"B\",\"C\",\r\n\"D\",\"E\",\r\n"_qs, 1,
                  u"Zeile 11: 3 Werte erwartet, 2 gefunden"},
        Malformed{"bad escape", u"\"10%\",,,\r\n"_qs, 0, u"Zeile 10: ungültige Escape-Folge"},
        Malformed{"text after quote", u"\"A\"x,,,\r\n"_qs, 0, u"Zeile 10: nach dem Wert"},
        Malformed{"unknown header", u"!\"Feldname\",\"wer\",\r\n\"A\",\"B\",\r\n"_qs, 0,
                  u"unbekanntes Feld \"wer\""},
        Malformed{"garbage", u"!hello world\r\n"_qs, 0, u"unbekanntes Feld \"hello world\""},
        Malformed{
            "unknown type",
            u"!\"@@FILE VERSION@@\",\"251\"\r\n\"@@TABLEDEF START@@\"\r\n\"A=Gadget,5,\"\"A\"\",\"\"\"\",5,Data,\"\"\"\"\"\r\n\"@@TABLEDEF END@@\"\r\n"_qs,
            0, u"unbekannter Feldtyp \"Gadget\""},
        Malformed{
            "no end of definition",
            u"!\"@@TABLEDEF START@@\"\r\n\"A=String,5,\"\"A\"\",\"\"\"\",5,Data,\"\"\"\"\"\r\n"_qs,
            0, u"Tabellendefinition ohne"},
        Malformed{"future version", u"!\"@@FILE VERSION@@\",\"999\"\r\n"_qs, 0, u"Version 999"}),
    [](const ::testing::TestParamInfo<Malformed>& info) {
        // Test names may not contain spaces, so they become underscores.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(CSVFormat, BadValueForATypedField) {
    TkbmMemTable t;
    t.FieldDefs().Add(u"N"_qs, ftInteger);
    t.FieldDefs().Add(u"D"_qs, ftDate);
    t.Open();
    TkbmCSVStreamFormat csv;
    // A non-number, an impossible date and a value too large for an integer, each following one
    // valid row.
    for (const QString& text :
         {u"\"N\",\"D\",\r\n\"1\",\"01/02/2020\",\r\n\"x\",,\r\n"_qs,
          u"\"N\",\"D\",\r\n\"1\",\"01/02/2020\",\r\n,\"31/02/2020\",\r\n"_qs,
          u"\"N\",\"D\",\r\n\"1\",\"01/02/2020\",\r\n\"99999999999\",,\r\n"_qs}) {
        EXPECT_THROW(t.LoadFromText(text, csv), EMemTableError) << text.toStdString();
        EXPECT_EQ(t.RecordCount(), 1);
        // The valid row survives: "01/02/2020" is day/month, 1 February.
        EXPECT_DOUBLE_EQ(t.Fields(1).AsDateTime(), EncodeDate(2020, 2, 1));
    }
}

TEST(CSVFormat, StreamAboveTheLimitIsRefusedUnread) {
    QTemporaryDir dir;
    const QString name = dir.filePath(u"riesig.csv"_qs);
    // A sparse file one byte above the limit takes almost no disk space; the limit is checked
    // before anything is read.
    ASSERT_TRUE(
        quandor::testing::MakeSparseFile(name, {}, TkbmCSVStreamFormat::kMaxStreamSize + 1));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TkbmMemTable t;
    TkbmCSVStreamFormat csv;
    EXPECT_THAT([&] { t.LoadFromStreamViaFormat(f, csv); },
                ::testing::ThrowsMessage<EMemTableError>(::testing::HasSubstr("zu groß")));
}
