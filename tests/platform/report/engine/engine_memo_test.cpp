// Memo layout decided while preparing: AutoWidth sizes the memo to its longest line, and
// texts with simple tags are broken into lines measured in their styles, the tags kept.
#include "engine_test_util.h"

#include "platform/report/engine/memoformat.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>

namespace quandor::test {
namespace {

// One memo in a title band, prepared; its printed text.
pages::Text printedMemo(const QString& text, double width, Attrs attrs) {
    ReportBuilder r;
    auto* p = r.page(800, 300);
    r.memo(r.band(p, "TfrxReportTitle", "T", 0, 100), "M", 10, 0, width, 100, text, attrs);
    ReportEngine engine;
    engine.start(r.report, ReportEngineOptions());
    engine.prepareAll();
    const auto page = engine.preparedReport().page(0);
    EXPECT_EQ(page->items.size(), 1u);
    return std::get<pages::Text>(page->items.at(0));
}

QFontMetricsF metrics(bool bold = false) {
    TfrxFont font;
    font.style = bold ? 1 : 0;
    return QFontMetricsF(qfontOf(font));
}

TEST(EngineMemo, AutoWidthTakesTheLongestLineAndDoesNotWrap) {
    const QString longLine = QStringLiteral("eine deutlich längere Zeile");
    const pages::Text t =
        printedMemo(QStringLiteral("kurz\r\n") + longLine, 20, {{"AutoWidth", "True"}});
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("kurz"), longLine}));
    EXPECT_NEAR(t.rect.left(), 10, 0.01);
    EXPECT_NEAR(t.rect.width(), metrics().horizontalAdvance(longLine) + 2 * 2, 0.5);

    // without AutoWidth the same memo keeps its width and wraps
    const pages::Text fixed = printedMemo(QStringLiteral("kurz\r\n") + longLine, 20, {});
    EXPECT_NEAR(fixed.rect.width(), 20, 0.01);
    EXPECT_GT(fixed.lines.size(), 2);
}

// AutoWidth sizes the memo to its text and grows away from the side the text keeps to: a
// left-aligned memo keeps its left edge, a right-aligned one its right edge, a centred one
// its centre; narrower than the text or wider, alike.
struct AutoWidthCase {
    const char* name;
    const char* hAlign;
    QString text;
    double left, right; // the memo's edges as designed: 10 and 110
    int keptEdge;       // -1 left, 1 right, 0 centre
};

class EngineAutoWidth : public ::testing::TestWithParam<AutoWidthCase> {};

TEST_P(EngineAutoWidth, GrowsAwayFromItsAlignment) {
    const AutoWidthCase& c = GetParam();
    const pages::Text t =
        printedMemo(c.text, c.right - c.left, {{"AutoWidth", "True"}, {"HAlign", c.hAlign}});
    const double width = metrics().horizontalAdvance(c.text) + 2 * 2;
    EXPECT_NEAR(t.rect.width(), width, 0.5);
    const double kept = c.keptEdge < 0   ? t.rect.left() - c.left
                        : c.keptEdge > 0 ? t.rect.right() - c.right
                                         : t.rect.center().x() - (c.left + c.right) / 2;
    EXPECT_NEAR(kept, 0, 0.01);
    EXPECT_EQ(t.lines, QStringList{c.text});
}

const QString kLongText = QStringLiteral("ein Text, der breiter ist als sein Memo");
const QString kShortText = QStringLiteral("kurz");

INSTANTIATE_TEST_SUITE_P(
    Alignments, EngineAutoWidth,
    ::testing::Values(AutoWidthCase{"LeftGrowsRight", "haLeft", kLongText, 10, 110, -1},
                      AutoWidthCase{"LeftShrinksFromTheRight", "haLeft", kShortText, 10, 110, -1},
                      AutoWidthCase{"BlockGrowsRight", "haBlock", kLongText, 10, 110, -1},
                      AutoWidthCase{"RightGrowsLeft", "haRight", kLongText, 10, 110, 1},
                      AutoWidthCase{"RightShrinksFromTheLeft", "haRight", kShortText, 10, 110, 1},
                      AutoWidthCase{"CentreGrowsBothWays", "haCenter", kLongText, 10, 110, 0},
                      AutoWidthCase{"CentreShrinksBothWays", "haCenter", kShortText, 10, 110, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct TaggedCase {
    const char* name;
    QString text;
    std::function<double()> room; // text width of the memo (its width less the gaps)
    QStringList lines;
};

// Widths are measured when a test runs: fonts need the application.
double boldWord() {
    return metrics(true).horizontalAdvance(QStringLiteral("Wort")) * 1.5;
}
double plainWords() {
    return metrics().horizontalAdvance(QStringLiteral("mmmm mmmm")) + 0.5;
}
double wide() {
    return 400;
}

std::vector<TaggedCase> taggedCases() {
    return {
        {"FitsOnOneLine",
         QStringLiteral("<b>fett</b> und <i>schräg</i>"),
         wide,
         {QStringLiteral("<b>fett</b> und <i>schräg</i>")}},
        {"OneStyledWordPerLine",
         QStringLiteral("<b>Wort</b> <i>Wort</i> <u>Wort</u>"),
         boldWord,
         {QStringLiteral("<b>Wort</b>"), QStringLiteral("<i>Wort</i>"),
          QStringLiteral("<u>Wort</u>")}},
        // a tag open at the break stays open on the next line; the renderer carries it over
        {"TagSpansTheBreak",
         QStringLiteral("<b>Wort Wort</b>"),
         boldWord,
         {QStringLiteral("<b>Wort"), QStringLiteral("Wort</b>")}},
        // bold is wider: what fits in the plain style needs two lines in bold
        {"MeasuredInBold",
         QStringLiteral("<b>mmmm mmmm</b>"),
         plainWords,
         {QStringLiteral("<b>mmmm"), QStringLiteral("mmmm</b>")}},
        {"PlainFitsThatWidth",
         QStringLiteral("mmmm mmmm"),
         plainWords,
         {QStringLiteral("mmmm mmmm")}},
        {"BrBreaksTheLine",
         QStringLiteral("eins<br>zwei<BR/>drei"),
         wide,
         {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}},
        // entities are one character each and stay written as entities
        {"EntitiesKept",
         QStringLiteral("a &lt; b &amp;&amp; <font color=\"#ff0000\">rot</font>"),
         wide,
         {QStringLiteral("a &lt; b &amp;&amp; <font color=\"#ff0000\">rot</font>")}},
    };
}

class EngineTaggedMemo : public ::testing::TestWithParam<TaggedCase> {};

TEST_P(EngineTaggedMemo, LinesKeepTheirTags) {
    const TaggedCase& c = GetParam();
    const pages::Text t = printedMemo(c.text, c.room() + 2 * 2, {{"AllowHTMLTags", "True"}});
    EXPECT_TRUE(t.htmlTags);
    EXPECT_EQ(t.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineTaggedMemo, ::testing::ValuesIn(taggedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Without AllowHTMLTags the tags are text like any other.
TEST(EngineMemo, TagsAreTextWithoutAllowHtmlTags) {
    const pages::Text t = printedMemo(QStringLiteral("<b>fett</b>"), 400, {});
    EXPECT_FALSE(t.htmlTags);
    EXPECT_EQ(t.lines, QStringList{QStringLiteral("<b>fett</b>")});
}

} // namespace
} // namespace quandor::test
