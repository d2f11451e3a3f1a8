// Readers of text return their fallback for empty, huge, binary and non-ASCII input.
#include "basis/basisdef.h"
#include "basis/helpers.h"
#include "basis/winversion.h"
#include "platform/rtl/exception.h"
#include "platform/ui/colors.h"

#include <gtest/gtest.h>

using namespace quandor;

namespace {

// All 256 code units from 0 to 255, control characters and NUL included, as one string.
QString binaryText() {
    QString s;
    for (int i = 0; i < 256; ++i)
        s += QChar(static_cast<char16_t>(i));
    return s;
}

// leadingInt and leadingFloat are what LeadingInt and LeadingFloatLocal must return for text.
struct BadInput {
    const char* what;
    QString text;
    int leadingInt;
    double leadingFloat;
};

std::vector<BadInput> badInputs() {
    // A valid surrogate pair, a letter, then a lone high surrogate, so the string ends in broken
    // UTF-16.
    const QString surrogates =
        QString::fromUtf16(u"\U0001F600x") + QChar(static_cast<char16_t>(0xD800));
    // Reading a number stops at the first non-ASCII-digit, so "12", NUL, "34" gives 12 and a
    // leading NUL gives 0. Full-width and Arabic-Indic digits count as non-digits.
    return {
        {"empty", QString(), 0, 0},
        {"blanks", QString(1000, u' '), 0, 0},
        {"binary", binaryText(), 0, 0},
        {"nul first", QString(QChar(u'\0')) + QStringLiteral("12"), 0, 0},
        {"digits after nul", QStringLiteral("12") + QChar(u'\0') + QStringLiteral("34"), 12, 12},
        {"umlauts", QStringLiteral("Ärger über Öl"), 0, 0},
        {"wide digits", QString::fromUtf16(u"\uFF11\uFF12"), 0, 0},
        {"arabic digits", QString::fromUtf16(u"\u0661\u0662"), 0, 0},
        {"surrogates", surrogates, 0, 0},
        {"huge digits", QString(1'000'000, u'9'), 999999999, 0},
        {"huge junk", QString(1'000'000, u'#'), 0, 0},
        {"huge separators", QStringLiteral(".: ,;\"").repeated(200'000), 0, 0},
        {"huge quote", u'"' + QString(500'000, u'a'), 0, 0},
    };
}

// LooseDateTime must give 0 for every one of these inputs, the long digit string included.
TEST(BadInput, NumberAndDateReadersGiveZero) {
    for (const BadInput& in : badInputs()) {
        EXPECT_EQ(LeadingInt(in.text), in.leadingInt) << in.what;
        EXPECT_DOUBLE_EQ(LeadingFloatLocal(in.text), in.leadingFloat) << in.what;
        EXPECT_EQ(LooseDateTime(in.text), 0) << in.what;
    }
}

// Only invariants are checked, not exact splits: no piece is longer than its source, empty input
// gives no pieces, and an index out of range gives empty text.
TEST(BadInput, SplittersAndLookupsStayConsistent) {
    for (const BadInput& in : badInputs()) {
        TStringList list;
        SplitText(in.text, list, u',', false);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_LE(list[i].size(), in.text.size()) << in.what;
        if (in.text.isEmpty()) {
            EXPECT_EQ(list.Count(), 0);
        }
        SplitText(in.text, list, u',', true);
        SplitQuoted(in.text, u';', list, true);
        if (in.text.isEmpty()) {
            EXPECT_EQ(list.Count(), 0);
        }
        EXPECT_EQ(TextItem(in.text, 1'000'000, u',', true), QString()) << in.what;
        EXPECT_EQ(TextItem(in.text, -1, u',', false), QString()) << in.what;

        // TextBefore and TextAfter must split at the first #, giving the whole text and empty text
        // when there is none.
        const qsizetype hash = in.text.indexOf(u'#');
        EXPECT_EQ(TextBefore(in.text, u'#'), hash < 0 ? in.text : in.text.left(hash)) << in.what;
        EXPECT_EQ(TextAfter(in.text, u'#'), hash < 0 ? QString() : in.text.mid(hash + 1))
            << in.what;

        EXPECT_EQ(ValueOfName(in.text, QStringLiteral("Datenpfad")), QString()) << in.what;
        EXPECT_EQ(NamedItem(VarArrayOf({Variant(in.text), Variant(1)}), QStringLiteral("NR")),
                  Variant(QString()))
            << in.what;
        EXPECT_EQ(ProgNameOf(in.text).size() <= in.text.size(), true) << in.what;
    }
}

// The result never equals the input and never shrinks. A run of a million z rolls over to a
// million and one a.
TEST(BadInput, IncrementTextAlwaysGrowsOrCounts) {
    for (const BadInput& in : badInputs()) {
        const QString next = IncrementText(in.text);
        EXPECT_NE(next, in.text) << in.what;
        EXPECT_GE(next.size(), in.text.size()) << in.what;
    }
    EXPECT_EQ(IncrementText(QString(1'000'000, u'z')), QString(1'000'001, u'a'));
}

// JoinPath must give n alone or a path ending in /n. One TBasisDef is reused, and each bad text
// stored as a value must read back as date 0.
TEST(BadInput, PathsAndValues) {
    TBasisDef basis;
    for (const BadInput& in : badInputs()) {
        const QString joined = JoinPath(in.text, QStringLiteral("n"));
        EXPECT_TRUE(joined == QStringLiteral("n") || joined.endsWith(QStringLiteral("/n")))
            << in.what;
        EXPECT_EQ(basis.GetValue(in.text), QString()) << in.what;
        basis.SetValue(QStringLiteral("Probe"), in.text);
        EXPECT_EQ(basis.GetDateTime(QStringLiteral("Probe")), 0) << in.what;
    }
}

// Every input, the empty one included, must throw EConvertError and no other exception type.
TEST(BadInput, ColourNamesRaiseOnlyConversionErrors) {
    for (const BadInput& in : badInputs())
        EXPECT_THROW(StringToColor(in.text), EConvertError) << in.what;
}

} // namespace
