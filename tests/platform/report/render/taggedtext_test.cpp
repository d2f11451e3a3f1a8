// Texts with tags: runs with their styles, tags open across lines, unknown tags kept.
#include "platform/report/render/taggedtext.h"

#include <gtest/gtest.h>

using namespace quandor::render;

namespace {

// One run as "text|flags" where flags are b i u s, ^ sup, _ sub and the colour name.
QString describe(const TextRun& r) {
    // Flags are built in a fixed order, b i u s, then ^ or _ by the sign of baseline, then the
    // colour name only when the colour is valid; a bold italic run "x" gives "x|bi".
    QString f;
    if (r.bold) f += QLatin1Char('b');
    if (r.italic) f += QLatin1Char('i');
    if (r.underline) f += QLatin1Char('u');
    if (r.strikeOut) f += QLatin1Char('s');
    if (r.baseline > 0) f += QLatin1Char('^');
    if (r.baseline < 0) f += QLatin1Char('_');
    if (r.color.isValid()) f += r.color.name();
    return r.text + QLatin1Char('|') + f;
}

// All lines are parsed in one call with a default TextRun as the base style, so a tag left open on
// one line still styles the next; each line becomes its runs joined by single spaces.
QStringList describeAll(const QStringList& lines) {
    QStringList out;
    for (const RunLine& line : parseTaggedLines(lines, TextRun{})) {
        QStringList runs;
        for (const TextRun& r : line)
            runs << describe(r);
        out << runs.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

// A doubled space marks a run that begins with a space: "a | fett|b  b|" is the runs "a ", bold
// "fett" and " b", the joining space coming before the run's own.
TEST(TaggedText, RunsPerStyle) {
    struct Case {
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {{"plain"}, {"plain|"}},
        {{"a <b>fett</b> b"}, {"a | fett|b  b|"}},
        {{"<i>k<u>ku</u></i>"}, {"k|i ku|iu"}},
        {{"<font color=\"#ff0000\">rot</font> x"}, {"rot|#ff0000  x|"}},
        {{"<font color=blue>B</font>"}, {"B|#0000ff"}},
        {{"H<sub>2</sub>O m<sup>2</sup>"}, {"H| 2|_ O m| 2|^"}},
        {{"<b>eins", "zwei</b> drei"}, {"eins|b", "zwei|b  drei|"}},
        {{"a &lt;b&gt; &amp; c"}, {"a <b> & c|"}},
        {{"x < y <unbekannt> z"}, {"x < y <unbekannt> z|"}},
        {{"<S>durch</S>"}, {"durch|s"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeAll(c.lines), c.expected)
            << c.lines.join(QLatin1Char('\n')).toStdString();
}

// Tags are dropped and entities decoded line by line, one output line for each input line.
TEST(TaggedText, StripTagsGivesTheVisibleText) {
    EXPECT_EQ(stripTags({QStringLiteral("<b>Summe:</b> 12 &amp; 3"), QStringLiteral("<i>x</i>")}),
              (QStringList{QStringLiteral("Summe: 12 & 3"), QStringLiteral("x")}));
}
