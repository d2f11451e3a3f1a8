/*
 * Runs the shared call tables from cases.h straight through DispatchFunction and checks results,
 * failure messages, the letter case of names, the function table and the System lookup. The
 * fixture fixes the clock to FixedNow for the table tests. ExpectResult compares one result with
 * its expected Variant, and the script test uses it too through its own declaration. LeadingFloat,
 * DateOrder, ParseTimeText and DelimitedItem are tested without the fixture, each with an inline
 * table of text and wanted value.
 */
#include "cases.h"

#include "platform/rtl/stringlist.h"
#include "reportlib/conversions.h"
#include "reportlib/datefunctions.h"
#include "reportlib/functions.h"
#include "reportlib/masktext.h"

#include <gtest/gtest.h>

namespace quandor::testing {

// Compares kind and value; dates and doubles to well below a millisecond.
void ExpectResult(const Variant& got, const Variant& want) {
    // The expected kind decides how to compare; a row whose expected value has any other kind
    // fails instead of being compared loosely.
    switch (want.type()) {
    case VarType::String:
        // An ASSERT here returns from this helper only, so the calling loop goes on to the next
        // row; the message names the kind that arrived.
        ASSERT_EQ(got.type(), VarType::String) << Variant::typeName(got.type()).toStdString();
        EXPECT_EQ(got.toString().toStdString(), want.toString().toStdString());
        break;
    case VarType::Integer:
        ASSERT_EQ(got.type(), VarType::Integer) << Variant::typeName(got.type()).toStdString();
        EXPECT_EQ(got.toInt(), want.toInt());
        break;
    case VarType::Double:
    case VarType::DateTime:
        ASSERT_EQ(got.type(), want.type()) << Variant::typeName(got.type()).toStdString();
        // One tolerance for doubles and dates: for a TDateTime counted in days, 1e-9 is about 86
        // microseconds.
        EXPECT_NEAR(got.toDouble(), want.toDouble(), 1e-9)
            << got.toString().toStdString() << " instead of " << want.toString().toStdString();
        break;
    default:
        FAIL() << "unexpected kind in the table";
    }
}

// SetUp fixes the clock so that two-digit years and dates without a year read the same on every
// run; TearDown hands SetClockForTesting a default QDateTime.
class ReportFunctions : public ::testing::Test {
  protected:
    void SetUp() override { SetClockForTesting(FixedNow()); }
    void TearDown() override { SetClockForTesting({}); }
};

TEST_F(ReportFunctions, CallsGiveTheExpectedResults) {
    for (const Call& c : FunctionCalls()) {
        // One scope per row, so each row runs under its own locale for one pass of the loop.
        FormatSettingsScope scope(Settings(c.loc));
        SCOPED_TRACE((CallExpression(c.name, c.args) + (c.loc == Loc::US ? u" [US]"_qs : u""_qs))
                         .toStdString());
        Variant result;
        // An exception is recorded and the loop continues, so one bad row does not hide the rest.
        try {
            result = DispatchFunction(c.name, VarArrayOf(c.args));
        } catch (const Exception& e) {
            ADD_FAILURE() << "raised " << e.what();
            continue;
        }
        ExpectResult(result, c.expected);
    }
}

// Each row must throw EParserError with exactly the table's message; a call that returns is a
// failure, and any other exception type escapes the loop and ends the test.
TEST_F(ReportFunctions, FailuresArriveAsParserErrorsWithThePrefix) {
    for (const FailingCall& c : FailingCalls()) {
        FormatSettingsScope scope(Settings(c.loc));
        SCOPED_TRACE(CallExpression(c.name, c.args).toStdString());
        try {
            DispatchFunction(c.name, VarArrayOf(c.args));
            ADD_FAILURE() << "no error";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString());
        }
    }
}

// Direct dispatch finds RUNDEN only in exact upper case; other spellings give an unassigned
// result, not an error, while BgVal, StVal and StSum match in any case. 2.5 rounded to 0 places
// gives 3.
TEST_F(ReportFunctions, OnlyTheLastThreeNamesIgnoreCase) {
    const Variant args = VarArrayOf({2.5, 0});
    EXPECT_EQ(DispatchFunction(u"RUNDEN"_qs, args).toDouble(), 3.0);
    EXPECT_TRUE(DispatchFunction(u"runden"_qs, args).isUnassigned());
    EXPECT_TRUE(DispatchFunction(u"Runden"_qs, args).isUnassigned());
    EXPECT_TRUE(DispatchFunction(u"RUNDE"_qs, args).isUnassigned());
    for (const char16_t* name : {u"BgVal", u"BGVAL", u"bgval", u"bGvAl"})
        EXPECT_EQ(DispatchFunction(QString::fromUtf16(name), VarArrayOf({1234.0})).toString(),
                  u"1.234"_qs)
            << QString::fromUtf16(name).toStdString();
    // StVal of 1.0 and StSum of 0 give the whole part, three blanks and two decimal digits.
    EXPECT_EQ(DispatchFunction(u"sTvAl"_qs, VarArrayOf({1.0})).toString(), u"1   00"_qs);
    EXPECT_EQ(DispatchFunction(u"STSUM"_qs, VarArrayOf({0})).toString(), u"0   00"_qs);
}

TEST_F(ReportFunctions, TheTableHasThirtyTwoRowsInTheCategoryKelo) {
    // quandor:: is written out because inside this test ReportFunctions names the fixture class.
    const auto& table = quandor::ReportFunctions();
    EXPECT_EQ(ReportFunctionCategory(), u"KELO"_qs);
    QStringList names;
    for (const auto& row : table)
        names << row.name;
    EXPECT_EQ(names.join(u','),
              u"STR,RUNDEN,FILLCHAR,INSERTTEXT,DELETETEXT,STRREPLACE,STRREPLACEALL,RPOS,TRIMLEFT,"
              u"TRIMRIGHT,MASKTEXT,STRTOINTDEF,STRTOFLOATDEF,INCDAY,INCMONTH,INCYEAR,REPLACETIME,"
              u"REPLACEDATE,STRTODATETIMEDEF,SHORTDAYNAMES,LONGDAYNAMES,SHORTMONTHNAMES,"
              u"LONGMONTHNAMES,SYSTEM,BOOLTOINT,SPACE,VALTOINT,VALTODOUBLE,VALTODATETIME,BgVal,"
              u"StVal,StSum"_qs);
    EXPECT_EQ(table[2].declaration,
              u"function FillChar(Anzahl : Variant, Code : Variant) : string"_qs);
    EXPECT_EQ(table[21].description,
              u"Liefert langen Tagesnamen zurück. <Zahl>en zwischen 1..12 sind möglich. (Jan, "
              u"Feb, ... Dez)"_qs);
    // The declared name is the dispatch name in every row.
    for (const auto& row : table)
        EXPECT_TRUE(row.declaration.contains(u' ' + row.name, Qt::CaseInsensitive))
            << row.declaration.toStdString();
}

// SystemValues is a global pointer: with a list, names are looked up regardless of case and an
// unknown one gives an empty string; with nullptr every name gives an empty string. It is set back
// to nullptr so later tests start without a list.
TEST_F(ReportFunctions, SystemReadsTheAttachedListWithoutRegardToCase) {
    TStringList values;
    values.Add(u"ProgName=Quandor"_qs);
    values.Add(u"ExePath=/opt/quandor/"_qs);
    SystemValues = &values;
    EXPECT_EQ(DispatchFunction(u"SYSTEM"_qs, VarArrayOf({u"exepath"})).toString(),
              u"/opt/quandor/"_qs);
    EXPECT_EQ(DispatchFunction(u"SYSTEM"_qs, VarArrayOf({u"Fehlt"})).toString(), u""_qs);
    // With a list the name is read, so a Null name is an error now.
    EXPECT_THROW(DispatchFunction(u"SYSTEM"_qs, VarArrayOf({Variant::Null()})), EParserError);
    SystemValues = nullptr;
    EXPECT_EQ(DispatchFunction(u"SYSTEM"_qs, VarArrayOf({u"ExePath"})).toString(), u""_qs);
}

// Reads a number at the start: a comma counts as the decimal point and only the first separator is
// used, so 1.234,56 gives 1.234 and 1,2,3 gives 1.2. An incomplete exponent is dropped (1e+ gives
// 1), 1e999 gives 0, and text without digits gives 0.
TEST(LeadingFloat, ReadsThePointAndOneComma) {
    const std::pair<const char16_t*, double> cases[] = {
        {u"12,5", 12.5}, {u"12.5", 12.5}, {u"1.234,56", 1.234}, {u"3,5 kg", 3.5}, {u"kg", 0},
        {u"1e3", 1000},  {u",5", 0.5},    {u"1,2,3", 1.2},      {u"", 0},         {u"  -2,5", -2.5},
        {u"-,5", -0.5},  {u"1e", 1},      {u"1e+", 1},          {u"2E-2x", 0.02}, {u".", 0},
        {u"-", 0},       {u"12 ", 12},    {u"1e999", 0},        {u"+.5e1", 5},
    };
    for (const auto& [text, want] : cases)
        EXPECT_DOUBLE_EQ(LeadingFloat(QString::fromUtf16(text)), want)
            << QString::fromUtf16(text).toStdString();
}

// The first of d, m or y in the format decides; ee/mm/dd reads as YMD, and a format with none of
// them, or an empty one, falls back to MDY.
TEST(DateOrder, FirstLetterDecides) {
    EXPECT_EQ(DateOrder(u"dd.mm.yyyy"_qs), TDateOrder::DMY);
    EXPECT_EQ(DateOrder(u"M/d/yyyy"_qs), TDateOrder::MDY);
    EXPECT_EQ(DateOrder(u"yyyy-MM-dd"_qs), TDateOrder::YMD);
    EXPECT_EQ(DateOrder(u"ee/mm/dd"_qs), TDateOrder::YMD);
    EXPECT_EQ(DateOrder(u"hh:nn"_qs), TDateOrder::MDY);
    EXPECT_EQ(DateOrder(u""_qs), TDateOrder::MDY);
}

// Only hours 1 to 23 are read, with optional minutes and seconds; hour 0 or 25, minute 60, four
// digits without a colon, a date in front and empty text all give 0. For 9:05:07: 32707 / 86400 ≈
// 0.3786 of a day.
TEST(ParseTimeText, ReadsHoursFromOneToTwentyThree) {
    const std::pair<const char16_t*, double> cases[] = {
        {u"14:30", (14 * 60 + 30) / 1440.0},
        {u"9:05:07", (9 * 3600 + 5 * 60 + 7) / 86400.0},
        {u"7", 7 / 24.0},
        {u"14", 14 / 24.0},
        {u"14:", 14 / 24.0},
        {u"23:59:59", (86400 - 1) / 86400.0},
        {u"0:30", 0},
        {u"00:30", 0},
        {u"25:00", 0},
        {u"1430", 0},
        {u"24.12.2003 14:30", 0},
        {u"12:60", 0},
        {u"", 0},
        {u"::::::", 0},
    };
    for (const auto& [text, want] : cases)
        EXPECT_NEAR(ParseTimeText(QString::fromUtf16(text)), want, 1e-12)
            << QString::fromUtf16(text).toStdString();
}

// Blanks and commas separate items, and blanks around a comma count as one separator; quotes group
// an item, a doubled quote is one quote, an unclosed quote runs to the end, and an index past the
// end gives an empty string.
TEST(DelimitedItem, SplitsLikeDelimitedText) {
    struct Case {
        const char16_t* text;
        int index;
        const char16_t* want;
    };
    const Case cases[] = {
        {u"8,EUR", 1, u"EUR"},
        {u"8,EUR", 0, u"8"},
        {u"a b,c", 1, u"b"},
        {u"a b,c", 2, u"c"},
        {u"\"x,y\",z", 0, u"x,y"},
        {u"\"x,y\",z", 1, u"z"},
        {u"\"a\"\"b\"", 0, u"a\"b"},
        {u"a,", 1, u""},
        {u"a , b", 1, u"b"},
        {u"a", 3, u""},
        {u",a", 0, u""},
        {u",a", 1, u"a"},
        {u"a,,b", 2, u"b"},
        {u"  a", 0, u"a"},
        {u"\"open", 0, u"open"},
        {u"40.45,1,2", 0, u"40.45"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelimitedItem(QString::fromUtf16(c.text), c.index).toStdString(),
                  QString::fromUtf16(c.want).toStdString())
            << QString::fromUtf16(c.text).toStdString() << " #" << c.index;
}

} // namespace quandor::testing
