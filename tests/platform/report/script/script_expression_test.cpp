// Expressions and memo texts evaluate as a report writer expects.

#include "fakehost.h"
#include "platform/report/script/script.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"

#include <gtest/gtest.h>

using namespace quandor;
using quandor::fake::FakeHost;

namespace {

// Kind letter and text: "I:5", "D:2,5", "S:abc", "B:True", "N:", "T:05.03.2024"
QString describe(const Variant& v) {
    // Integer and Int64 share the letter I, so a sum that leaves the 32-bit range still reads I.
    // Null and unknown types return at once with no text after the colon, so only the remaining
    // kinds reach the formatting below.
    QString kind;
    switch (v.type()) {
    case VarType::Integer:
    case VarType::Int64:
        kind = QStringLiteral("I");
        break;
    case VarType::Double:
        kind = QStringLiteral("D");
        break;
    case VarType::String:
        kind = QStringLiteral("S");
        break;
    case VarType::Boolean:
        kind = QStringLiteral("B");
        break;
    case VarType::Null:
        return QStringLiteral("N:");
    case VarType::DateTime:
        kind = QStringLiteral("T");
        break;
    case VarType::Array:
        kind = QStringLiteral("A");
        break;
    default:
        return QStringLiteral("U:");
    }
    // Arrays join their items' texts with commas, so [1, 2] reads A:1,2. Every other kind uses
    // Variant::toString, whose text the table matches, for example D:2,5 with a decimal comma.
    if (v.isArray()) {
        QStringList items;
        for (const auto& i : v.items())
            items.append(i.toString());
        return kind + QLatin1Char(':') + items.join(QLatin1Char(','));
    }
    return kind + QLatin1Char(':') + v.toString();
}

// One row of the expression table, held as UTF-16 literals so umlauts and ß need no encoding step.
// expected is a describe() text.
struct Case {
    const char16_t* expression;
    const char16_t* expected;
};

// Every test gets a fresh host and context. The frozen clock makes Date, Now and the rows based on
// them give the same result on every run.
class ScriptExpressionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // At 14:30:15 the time of day is about 0.604 of a day, which is what makes Frac(Now) > 0.6
        // true. TearDown resets the clock with a null QDateTime.
        SetClockForTesting(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
        // Fields are keyed as dataset.field, with the field spelled as written between the quotes,
        // so <ds."Length (cm)"> finds its entry. Leer holds Null to show Null propagation, and
        // Zero guards the division inside the IIF row.
        host.fields.insert(QStringLiteral("frxDBDataset1.client"), Variant(u"Müller GmbH"));
        host.fields.insert(QStringLiteral("ds.Betrag"), Variant(1234.5));
        host.fields.insert(QStringLiteral("ds.Leer"), Variant::Null());
        host.fields.insert(QStringLiteral("ds.Zero"), Variant(0));
        host.fields.insert(QStringLiteral("ds.Length (cm)"), Variant(12));
        // Variables and system values are keyed in upper case here, while the expressions write
        // Titulo, Page# and Line#, so the lookups the table relies on must ignore case.
        host.variables.insert(QStringLiteral("TITULO"), Variant(u"Liste"));
        host.system.insert(QStringLiteral("PAGE#"), Variant(3));
        host.system.insert(QStringLiteral("TOTALPAGES#"), Variant(7));
        host.system.insert(QStringLiteral("LINE#"), Variant(4));
        // Memo1 carries a TEXT property and a FONT child object, so Memo1.Text and memo1.font.size
        // + 1 exercise member access through the host, in either letter case.
        auto& memo = host.addObject(QStringLiteral("Memo1"), QStringLiteral("TfrxMemoView"));
        memo.properties.insert(QStringLiteral("TEXT"), Variant(u"Hallo"));
        auto font = std::make_unique<fake::FakeObject>(QStringLiteral("TFont"));
        font->properties.insert(QStringLiteral("SIZE"), Variant(10));
        memo.children[QStringLiteral("FONT")] = std::move(font);
        // X is a context variable, not a host variable. Rows such as -X + 1 and [X] read it from
        // here, and ParsedOnceEvaluatesWithChangingValues overwrites it.
        context.setVariable(QStringLiteral("X"), Variant(10));
    }
    void TearDown() override { SetClockForTesting(QDateTime()); }

    FakeHost host;
    // The context keeps a pointer to host. Declaring host first means it is built before the
    // context and destroyed after it.
    ScriptContext context{&host};
};

TEST_F(ScriptExpressionTest, EvaluatesTableOfExpressions) {
    // Rules these rows pin down: 2147483647 + 1 stays an integer (I), while overflowing Int64
    // falls back to a Double; 7 / 2 always gives a Double; '1' + 1 converts the text to a number,
    // but 'Nr. ' + 5 concatenates; Null plus a number stays Null, and Null = 0 is False; or skips
    // its right side, so 1 div 0 is never evaluated; Round sends halves to even (2.5 to 2, 3.5 to
    // 4); a bracket around one name such as [X] is a reference, not an array.
    const Case cases[] = {
        // literals
        {u"42", u"I:42"},
        {u"2.5", u"D:2,5"},
        {u"1E3", u"D:1000"},
        {u"$1F", u"I:31"},
        {u"'It''s'", u"S:It's"},
        {u"'a'#65'b'", u"S:aAb"},
        {u"#72#105", u"S:Hi"},
        {u"\"dq\"", u"S:dq"},
        {u"True", u"B:True"},
        // arithmetic and precedence
        {u"1 + 2 * 3", u"I:7"},
        {u"(1 + 2) * 3", u"I:9"},
        {u"7 / 2", u"D:3,5"},
        {u"7 div 2", u"I:3"},
        {u"-7 mod 3", u"I:-1"},
        {u"-X + 1", u"I:-9"},
        {u"2147483647 + 1", u"I:2147483648"},
        {u"9223372036854775807 + 1", u"D:9,22337203685478E18"},
        {u"X * 1.19", u"D:11,9"},
        {u"'Seite ' + '1'", u"S:Seite 1"},
        {u"'1' + 1", u"D:2"},
        {u"'Nr. ' + 5", u"S:Nr. 5"},
        {u"<ds.\"Leer\"> + 1", u"N:"},
        // comparison and logic
        {u"1 < 2", u"B:True"},
        {u"'abc' = 'abc'", u"B:True"},
        {u"'abc' = 'ABC'", u"B:False"},
        {u"2 <> 2.0", u"B:False"},
        {u"'10' = 10", u"B:True"},
        {u"(1 = 1) and (2 > 3)", u"B:False"},
        {u"(1 = 1) or (1 div 0 = 1)", u"B:True"},
        {u"not (1 = 2)", u"B:True"},
        {u"(1 = 1) xor (2 = 2)", u"B:False"},
        {u"6 and 3", u"I:2"},
        {u"1 shl 4", u"I:16"},
        {u"3 in [1, 2, 3]", u"B:True"},
        {u"<ds.\"Leer\"> = 0", u"B:False"},
        {u"[1, 2]", u"A:1,2"},
        {u"[X]", u"I:10"},
        // references
        {u"<frxDBDataset1.\"client\">", u"S:Müller GmbH"},
        {u"frxDBDataset1.\"client\"", u"S:Müller GmbH"},
        {u"<ds.\"Length (cm)\"> * 2", u"I:24"},
        {u"<Titulo>", u"S:Liste"},
        {u"Titulo", u"S:Liste"},
        {u"<X>", u"I:10"},
        {u"Page#", u"I:3"},
        {u"<Line#> mod 2", u"I:0"},
        {u"[TotalPages#]", u"I:7"},
        {u"<SUM(<ds.\"Betrag\">)> / 4", u"D:25"},
        {u"Memo1.Text", u"S:Hallo"},
        {u"memo1.font.size + 1", u"I:11"},
        // built-in functions and intrinsics
        {u"IIF(<ds.\"Zero\"> <> 0, 100 / <ds.\"Zero\">, 0)", u"I:0"},
        {u"iif(X > 5, 'gross', 'klein')", u"S:gross"},
        {u"Copy('Quandor', 2, 3)", u"S:uan"},
        {u"Copy('Quandor', 5)", u"S:dor"},
        {u"Copy('abc', 0, 2)", u"S:ab"},
        {u"Copy('abc', 9, 2)", u"S:"},
        {u"Pos('nd', 'Quandor')", u"I:4"},
        {u"Length('Straße')", u"I:6"},
        {u"Trim('  a b ' + #9)", u"S:a b"},
        {u"UpperCase('straße')", u"S:STRASSE"},
        {u"LowerCase('ÄB')", u"S:äb"},
        {u"IntToStr(42) + '%'", u"S:42%"},
        {u"StrToInt(' 17 ') + 1", u"I:18"},
        {u"FloatToStr(0.1 + 0.2)", u"S:0,3"},
        {u"FormatFloat(',0.00', <ds.\"Betrag\">)", u"S:1.234,50"},
        {u"FormatFloat(',0.##; -,0.##; ', -1234.5)",
         u"S: -1.234,5"}, // the negative section starts with a blank
        {u"FormatDateTime('dd.mm.yyyy', EncodeDate(2024, 2, 29))", u"S:29.02.2024"},
        {u"FormatDateTime('yyyy', <Date>)", u"S:2024"},
        {u"DateToStr(Date)", u"S:05.03.2024"},
        {u"Date + 1", u"T:06.03.2024"},
        {u"Frac(Now) > 0.6", u"B:True"},
        {u"YearOf(Date) * 100 + MonthOf(Date)", u"I:202403"},
        {u"DayOf(Date)", u"I:5"},
        {u"Round(2.5)", u"I:2"},
        {u"Round(3.5)", u"I:4"},
        {u"Round(-1.6)", u"I:-2"},
        {u"Trunc(-1.6)", u"I:-1"},
        {u"Abs(-3)", u"I:3"},
        {u"Chr(65) + IntToStr(Ord('a'))", u"S:A97"},
        {u"Format('%d Stk. zu %.2f', [3, 2.5])", u"S:3 Stk. zu 2,50"},
        {u"Format('%5s|%-3d|', ['ab', 7])", u"S:   ab|7  |"},
        {u"FormatMaskText('00.00', '1234')", u"S:12.34"},
        {u"QuotedStr('O''Neil')", u"S:'O''Neil'"},
    };
    // SCOPED_TRACE labels each row with its expression. EXPECT lets the loop go on after a
    // mismatch, so one run reports every failing row.
    for (const auto& c : cases) {
        const QString expression = QString::fromUtf16(c.expression);
        SCOPED_TRACE(expression.toStdString());
        EXPECT_EQ(describe(context.evaluate(expression)).toStdString(),
                  QString::fromUtf16(c.expected).toStdString());
    }
}

// The two aggregate results must add up to 200. The host records one entry per aggregate call,
// holding the argument texts as written (not evaluated) joined by '|', followed by the band
// argument, whose case is kept as typed.
TEST_F(ScriptExpressionTest, AggregatesReachTheHostWithTheirArgumentTexts) {
    const auto e = ScriptExpression::parse(QStringLiteral(
        "SUM(IIF(<ds.\"A\"> = 1, <ds.\"B\">, 0), MasterData1, 1) + COUNT(masterdata2)"));
    EXPECT_EQ(context.evaluate(e).toInt(), 200);
    ASSERT_EQ(host.aggregates.size(), 2);
    EXPECT_EQ(
        host.aggregates[0],
        QStringLiteral("SUM(IIF(<ds.\"A\"> = 1, <ds.\"B\">, 0)|MasterData1|1) band=MasterData1"));
    EXPECT_EQ(host.aggregates[1], QStringLiteral("COUNT(masterdata2) band=masterdata2"));
}

// One parsed expression must read X afresh on each evaluation. With X running from 0 to 4, the
// results run 1234.5, 1236.5 and so on up to 1242.5.
TEST_F(ScriptExpressionTest, ParsedOnceEvaluatesWithChangingValues) {
    const auto e = ScriptExpression::parse(QStringLiteral("X * 2 + <ds.\"Betrag\">"));
    for (int x = 0; x < 5; ++x) {
        context.setVariable(QStringLiteral("X"), Variant(x));
        EXPECT_DOUBLE_EQ(context.evaluate(e).toDouble(), x * 2 + 1234.5);
    }
}

// text is a whole memo text with bracketed expressions; expected is that text after each bracket
// has been replaced by its value.
struct MemoCase {
    const char16_t* text;
    const char16_t* expected;
};

// A # after an expression starts a format: d for dates; n for numbers, taking either a %-style or
// a mask; b with the false text first and the true text second; or bare width,decimals, where #9,2
// gives 9 characters ("  1234,50") and #12,3 gives 12. A #9 inside the expression stays a
// character code. A Null prints nothing even with a format. Brackets inside string literals do not
// end an expression, a value containing [x] is not scanned again, a trailing ; is dropped, and
// text without brackets passes through unchanged.
TEST_F(ScriptExpressionTest, MemoTextsWithInlineFormats) {
    const MemoCase cases[] = {
        {u"Seite [Page#] von [TotalPages#]", u"Seite 3 von 7"},
        {u"[Date #dd.mm.yyyy]", u"05.03.2024"},
        {u"[Date #dmm/yyyy]", u"03.2024"}, // "/" is the date separator
        {u"[<ds.\"Betrag\"> #n%2,2f]", u"1234,50"},
        {u"[<ds.\"Betrag\"> #n%2.2n]", u"1.234,50"},
        {u"[<ds.\"Betrag\"> #n,0.0]", u"1.234,5"},
        {u"[1 = 1 #bNein,Ja]", u"Ja"},
        {u"[<ds.\"Betrag\"> #9,2]", u"  1234,50"}, // width and decimals
        {u"[(<ds.\"Betrag\"> * 2)#12,3]|", u"    2469,000|"},
        {u"['a' + #9 + 'b']", u"a\tb"}, // a char code stays one
        {u"[<ds.\"Leer\">]|[<ds.\"Leer\"> #n%2.2f]|", u"||"},
        {u"Kunde: [frxDBDataset1.\"client\"]\r\n[IIF(X > 1, '[x]', '')]",
         u"Kunde: Müller GmbH\r\n[x]"},
        {u"[Copy('a]b', 1, 3)] [Line#]", u"a]b 4"},
        {u"kein Ausdruck", u"kein Ausdruck"},
        {u"[Page#;]", u"3"},
        {u"", u""},
    };
    // A MemoText evaluates straight to a QString, while a plain expression gives a Variant.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(context.evaluate(MemoText::parse(text)).toStdString(),
                  QString::fromUtf16(c.expected).toStdString());
    }
}

// While us is alive, US settings apply: the decimal point and the thousands comma replace the
// defaults, both for FloatToStr and for the n format in memo texts.
TEST_F(ScriptExpressionTest, UsSettingsChangeTheSeparators) {
    FormatSettingsScope us(TFormatSettings::US());
    EXPECT_EQ(context.evaluate(QStringLiteral("FloatToStr(2.5)")).toString(),
              QStringLiteral("2.5"));
    EXPECT_EQ(context.evaluate(MemoText::parse(QStringLiteral("[<ds.\"Betrag\"> #n%2.2n]"))),
              QStringLiteral("1,234.50"));
}

} // namespace
