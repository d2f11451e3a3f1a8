#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

namespace quandor::render {

// Installs, once per process, the font substitutions reports rely on: the Windows faces
// through their metric-compatible Liberation fonts, then fallbacks for Cyrillic, CJK and
// Arabic texts (DejaVu, WenQuanYi Zen Hei, KacstBook). Called by every renderer.
void installFontSubstitutions();

// A font of `pixelHeight` report units (pixels at 96 dpi) for a painter on `device` whose
// world transform maps report units to device units. The point size is chosen so that the
// device's resolution cancels out and the glyphs are exactly `pixelHeight` units high,
// fractional sizes included.
QFont reportFont(const QString& family, double pixelHeight, bool bold, bool italic, bool underline,
                 bool strikeOut, const QPaintDevice* device);

} // namespace quandor::render
