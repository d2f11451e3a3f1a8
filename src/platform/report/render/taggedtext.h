#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace quandor::render {

// A piece of a text line drawn in one style.
struct TextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color;     // invalid: the text object's colour
    int baseline = 0; // -1 subscript, +1 superscript
};
using RunLine = std::vector<TextRun>;

// Splits the lines of a text whose simple tags are interpreted (<b>, <i>, <u>, <s>,
// <font color="...">, <sub>, <sup>, their closing tags, <br> ignored as the lines are
// already broken, and the entities &lt; &gt; &amp; &quot; &nbsp;) into styled runs.
// A tag opened on one line stays open on the next; unknown tags are kept as text.
// `base` gives the style the text starts with.
std::vector<RunLine> parseTaggedLines(const QStringList& lines, const TextRun& base);

// The lines with their tags removed (what a reader of the text sees).
QStringList stripTags(const QStringList& lines);

} // namespace quandor::render
