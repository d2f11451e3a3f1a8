#pragma once

// What the designer can insert: the engine's bands, views and dialog controls with their
// German captions and sizes for a new object, and the report data components that other
// parts of the program register in the engine's palette under their own categories.

#include <QSizeF>
#include <QString>
#include <vector>

namespace quandor::designer {

enum class PaletteKind { Band, View, DialogControl, DataComponent };

struct PaletteEntry {
    QString className;
    QString caption;  // German, shown in menus and on the object bar; the class name is the tip
    QString category; // menu the entry is listed under
    PaletteKind kind = PaletteKind::View;
    QSizeF size; // report units; an empty size for bands (they take the page width)
};

// Every entry, the engine's first, then the registered data components by category.
std::vector<PaletteEntry> paletteEntries();
const PaletteEntry* paletteEntry(const QString& className);
// The German name of a band class ("Stammdaten" for TfrxMasterData); the class name for others.
QString bandKindCaption(const QString& className);

} // namespace quandor::designer
