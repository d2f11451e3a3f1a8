#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QtGlobal>

namespace quandor {

// A colour as the host platform stores it: 0x00BBGGRR for plain colours; values with the
// high byte 0xFF name a system colour (window background, button face ...) by its index.
using TColor = qint32;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The colour names ("clLime", "clWindow" ...) and their values; one table for the program.
bool ColorToIdent(TColor color, QString& name);
bool IdentToColor(const QString& name, TColor& color); // names without regard to case

// Name of the colour when it has one, else "$00BBGGRR".
QString ColorToString(TColor color);
// A colour name or a number ("$00FF00", "65280"); EConvertError for anything else.
TColor StringToColor(const QString& text);

// Screen colour of a value; system colours come from the given palette.
QColor ColorToQColor(TColor color, const QPalette& palette = QPalette());
TColor QColorToColor(const QColor& color);

} // namespace quandor
