/*
 * Helpers that find the sample report files and flatten three kinds of input into indented text
 * lines, one line per element or component: an XML tree from the project's reader, raw bytes
 * parsed by QXmlStreamReader, and a loaded report model. The two XML dumps use the same line
 * format, so a file read by the project's reader can be compared as a string with saved bytes
 * re-read by Qt. dumpReport adds one line per variable and dataset after the component tree.
 */
#pragma once

#include "platform/report/io/reportfile.h"

#include <QDir>
#include <QString>
#include <QXmlStreamReader>
#include <filesystem>
#include <string>
#include <vector>

namespace quandor::test {

// QUANDOR_SAMPLES_DIR must be a string literal macro, because it is joined to "/fr3" by literal
// concatenation at compile time.
inline QString samplesDir() {
    return QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3");
}
inline QString sample(const QString& name) {
    return samplesDir() + QLatin1Char('/') + name;
}

// Only files with the .fr3 extension are listed, and they are sorted so that parameterized
// instances get stable names and a stable order.
inline std::vector<std::string> sampleFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(QUANDOR_SAMPLES_DIR "/fr3"))
        if (e.path().extension() == ".fr3") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A document as plain text lines "depth name a=v ..." for comparisons with readable diffs.
inline void dump(const TfrxXMLItem& item, int depth, QStringList& out) {
    // Each level indents by one space, and attributes keep their stored order. Text is added only
    // when it is not blank, but it is added untrimmed.
    QString line = QString(depth, QLatin1Char(' ')) + item.name();
    for (const auto& a : item.attributes().items())
        line += QLatin1Char(' ') + a.name + QStringLiteral("=[") + a.value + QLatin1Char(']');
    if (!item.text().trimmed().isEmpty())
        line += QStringLiteral(" text=[") + item.text() + QLatin1Char(']');
    out.append(line);
    for (int i = 0; i < item.count(); ++i)
        dump(*item.item(i), depth + 1, out);
}

// The same, read by Qt's own XML parser: the written files must be plain, valid XML.
inline QStringList dumpWithQt(const QByteArray& bytes, QString* error) {
    QStringList out;
    QXmlStreamReader xml(bytes);
    int depth = 0;
    QString pendingText;
    // Character data is buffered and, when the next start tag arrives, appended to the line
    // emitted last if it is not blank, so a leaf's text ends up on its own element's line as in
    // dump.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!pendingText.trimmed().isEmpty())
                out.last() += QStringLiteral(" text=[") + pendingText + QLatin1Char(']');
            pendingText.clear();
            QString line = QString(depth, QLatin1Char(' ')) + xml.name().toString();
            for (const auto& a : xml.attributes())
                line += QLatin1Char(' ') + a.qualifiedName().toString() + QStringLiteral("=[") +
                        a.value().toString() + QLatin1Char(']');
            out.append(line);
            ++depth;
        } else if (xml.isCharacters()) {
            pendingText += xml.text().toString();
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // On a parse error the lines read so far are still returned, and the message with its line
    // number goes to *error.
    if (xml.hasError())
        *error = xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber());
    return out;
}

inline void dump(const TfrxComponent& c, int depth, QStringList& out) {
    QString line = QString(depth, QLatin1Char(' ')) + c.className();
    for (const auto& a : c.attributes().items())
        line += QLatin1Char(' ') + a.name + QStringLiteral("=[") + a.value + QLatin1Char(']');
    out.append(line);
    for (const TfrxComponent* ch : c.children())
        dump(*ch, depth + 1, out);
}

// Variables and datasets are rendered from their attributes, so they compare equal whichever form
// the file stored them in.
inline QStringList dumpReport(const TfrxReport& r) {
    QStringList out;
    dump(r, 0, out);
    for (const auto& v : r.Variables().items())
        out.append(QStringLiteral("var ") + QString::fromUtf8(fr3::attributeText(v.attributes)));
    for (const auto& d : r.DataSets().items())
        out.append(QStringLiteral("ds ") + QString::fromUtf8(fr3::attributeText(d.attributes)));
    return out;
}

} // namespace quandor::test
