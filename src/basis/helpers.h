#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <vector>

class QObject;

namespace quandor {

// Shows a message box whose kind, buttons and default button come from Code (see
// BuildCodedMessageBox) and returns its modal result. Text is a format text for Args;
// EFormatError is raised before anything is shown when they do not match.
int CodedMessageDialog(const QString& code, const Variant& caption, const Variant& text,
                       const std::vector<Variant>& args = {});

// True when the object's class or one of its ancestors below QObject has the given name
// (without namespace, without regard to case). False for none.
bool InheritsFromClassName(const QObject* control, const QString& className);

// Lenient readers: the longest readable leading part counts, unreadable text gives 0.
int LeadingInt(const QString& text);
double LeadingFloatLocal(const QString& text);
// day.month.year hour:minute:second with missing pieces filled in; 0 for failure.
TDateTime LooseDateTime(const QString& text);

// Splits at Separator; double-quoted pieces may contain it ("" inside is one quote). In
// trimmed mode pieces are stripped and blanks separate too.
void SplitText(const QString& text, TStringList& list, QChar separator, bool trimmed);
QString TextItem(const QString& text, int index, QChar separator, bool trimmed);
QString TextAfter(const QString& text, QChar ch);
QString TextBefore(const QString& text, QChar ch);

// Path followed by Name with one "/" between them; a Path naming an existing file stands
// for its folder.
QString JoinPath(const QString& path, const QString& name);

// The file Name in Folder whatever its case (hosts write "VELMARIX.INI"): the exact name when
// it exists, else the first entry in name order that matches without regard to case; the
// exact path when there is none.
QString FileInFolder(const QString& folder, const QString& name);

// Element Index of a variant array (the empty text past its end), or Values itself when it
// is no array. Null reads as the empty text. EVariantError for a negative index.
Variant ArrayItem(const Variant& values, int index);
// One column of a named row: element 0 holds the names joined by ";" unless Names is given.
Variant NamedItem(const Variant& row, const QString& name, const QString& names = QString());

// Value of the first line "name=value" whose name matches without regard to case.
QString ValueOfName(const QString& text, const QString& name);

// Splits at Separator; blanks inside pieces are kept, a trailing separator adds no piece.
void SplitQuoted(const QString& text, QChar separator, TStringList& list, bool keepQuotes);

// Next text in counting order: "1041" -> "1042", "AZ" -> "BA", "zz" -> "aaa".
QString IncrementText(const QString& text);

} // namespace quandor
