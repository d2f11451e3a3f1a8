#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quandor {

class TStringList;

// The heading of sections that do not start with one.
inline const QString kNoSectionHeading = QStringLiteral("_XXX_");

// A command list cut into sections: a line whose trimmed form begins with "[" opens one and
// is its first line; lines before the first such line form a section of their own. Lines stay
// untrimmed; empty sections are dropped.
std::vector<QStringList> SplitSections(const QStringList& lines);
// The first line when it begins with "[" (untrimmed, brackets kept), else "_XXX_".
QString SectionHeading(const QStringList& section);
// Value of the first line name=value of a section (name without regard to case).
QString SectionValue(const QStringList& section, const QString& name);

// One document line "BELEG_...=Typ|Art|Nr|Kopien|Drucker|Formular|PosNr|Dialog|KZAusdruck".
struct TBelegLine {
    QString BelegTyp;
    QString BelegArt;
    int BelegNr = 0;
    int Kopien = 1; // at least 1
    QString Drucker;
    QString Formular;
    int PosNr = 0;
    QString Dialog;
    QString KZAusdruck;
    int fieldCount = 0; // pieces the line held
};

// The host's clipboard text (CLIPBOARD and OPEN modes) as lines of `list`. A text longer than
// a command file may be (kMaxClipboardText characters) raises Exception and leaves `list` empty.
void ReadClipboardText(const QString& text, TStringList& list);
inline constexpr qsizetype kMaxClipboardText = 64'000'000;

bool IsBelegLine(const QString& line);
TBelegLine ParseBelegLine(const QString& line);

} // namespace quandor
