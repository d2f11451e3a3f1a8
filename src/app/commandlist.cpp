/*
 * Reads the host's command lists. Clipboard text becomes a string list, capped in size, and a list
 * of lines is cut into sections headed by bracket lines, each searchable for name=value entries.
 * Document lines ("BELEG_…") are split at '|' into a TBelegLine whose text fields are cut to fixed
 * lengths. Callers split first, then ask each section for its heading and values.
 */
#include "app/commandlist.h"

#include "basis/helpers.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/stringlist.h"

namespace quandor {

void ReadClipboardText(const QString& text, TStringList& list) {
    list.Clear();
    // The list is cleared before the check, so an oversized text leaves it empty. For 70,000,000
    // characters the message reads 70 against a limit of 64 (millions, rounded down).
    if (text.size() > kMaxClipboardText)
        throw Exception(QStringLiteral("Der Text der Zwischenablage ist mit %1 Mio. Zeichen zu "
                                       "lang (höchstens %2 Mio. Zeichen)")
                            .arg(text.size() / 1'000'000)
                            .arg(kMaxClipboardText / 1'000'000));
    list.SetText(text);
}

std::vector<QStringList> SplitSections(const QStringList& lines) {
    std::vector<QStringList> sections;
    QStringList current;
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(u'[')) {
            if (!current.isEmpty()) sections.push_back(current);
            current.clear();
        }
        current << line;
    }
    if (!current.isEmpty()) sections.push_back(current);
    return sections;
}

QString SectionHeading(const QStringList& section) {
    if (!section.isEmpty() && section.first().startsWith(u'[')) return section.first();
    return kNoSectionHeading;
}

QString SectionValue(const QStringList& section, const QString& name) {
    for (const QString& line : section) {
        const qsizetype eq = line.indexOf(u'=');
        // The name is matched against everything before the first '=', untrimmed, so "Drucker =X"
        // does not match "Drucker". The first matching line wins, and its value is returned
        // untrimmed.
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

bool IsBelegLine(const QString& line) {
    return line.trimmed().startsWith(QStringLiteral("BELEG_"), Qt::CaseInsensitive);
}

TBelegLine ParseBelegLine(const QString& line) {
    TStringList pieces;
    const qsizetype eq = line.indexOf(u'=');
    // A line without '=' yields no pieces: fieldCount 0 and every field at its default, Kopien 1.
    if (eq >= 0) SplitText(line.mid(eq + 1), pieces, u'|', false);
    // Missing trailing pieces read as empty, so a short line such as "BELEG_1=R|AB" still parses,
    // with fieldCount 2.
    const auto piece = [&pieces](int i) { return i < pieces.Count() ? pieces[i] : QString(); };
    TBelegLine b;
    b.fieldCount = pieces.Count();
    b.BelegTyp = piece(0).left(1);
    b.BelegArt = piece(1).left(2);
    b.BelegNr = LeadingInt(piece(2));
    // A copies count below 1 becomes 1.
    b.Kopien = std::max(1, LeadingInt(piece(3)));
    b.Drucker = piece(4).left(100);
    b.Formular = piece(5).left(50);
    b.PosNr = LeadingInt(piece(6));
    b.Dialog = piece(7).left(1);
    b.KZAusdruck = piece(8).left(1);
    return b;
}

} // namespace quandor
