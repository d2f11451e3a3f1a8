/*
 * Maps colour values to the names shared by the program and to Qt colours. One table holds the
 * plain colours, the two special values and the system colours with the palette role each one
 * draws from. The name lookups scan it linearly, and ColorToQColor resolves system colours through
 * a palette and plain colours by unpacking their low three bytes.
 */
#include "platform/ui/colors.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <array>

namespace quandor {

namespace {

// One table entry; role is NoRole for everything that is not a system colour.
struct NamedColor {
    TColor value;
    const char* name;
    QPalette::ColorRole role; // for system colours
};

// Sets the high byte onto an index, so sys(5) equals clWindow and sys(15) equals clBtnFace from
// the header.
constexpr TColor sys(int index) {
    return clSystemColor | index;
}

constexpr QPalette::ColorRole kNoRole = QPalette::NoRole;

// Plain colours first, then the system colours by their index.
const std::array<NamedColor, 48> kColors = {{
    {0x000000, "clBlack", kNoRole},
    {0x000080, "clMaroon", kNoRole},
    {0x008000, "clGreen", kNoRole},
    {0x008080, "clOlive", kNoRole},
    {0x800000, "clNavy", kNoRole},
    {0x800080, "clPurple", kNoRole},
    {0x808000, "clTeal", kNoRole},
    {0x808080, "clGray", kNoRole},
    {0xC0C0C0, "clSilver", kNoRole},
    {0x0000FF, "clRed", kNoRole},
    {0x00FF00, "clLime", kNoRole},
    {0x00FFFF, "clYellow", kNoRole},
    {0xFF0000, "clBlue", kNoRole},
    {0xFF00FF, "clFuchsia", kNoRole},
    {0xFFFF00, "clAqua", kNoRole},
    {0xFFFFFF, "clWhite", kNoRole},
    {0xC0DCC0, "clMoneyGreen", kNoRole},
    {0xF0CAA6, "clSkyBlue", kNoRole},
    {0xF0FBFF, "clCream", kNoRole},
    {0xA4A0A0, "clMedGray", kNoRole},
    {clNone, "clNone", kNoRole},
    {clDefault, "clDefault", kNoRole},
    {sys(0), "clScrollBar", QPalette::Button},
    {sys(1), "clBackground", QPalette::Window},
    {sys(2), "clActiveCaption", QPalette::Highlight},
    {sys(3), "clInactiveCaption", QPalette::Mid},
    {sys(4), "clMenu", QPalette::Window},
    {sys(5), "clWindow", QPalette::Base},
    {sys(6), "clWindowFrame", QPalette::Shadow},
    {sys(7), "clMenuText", QPalette::WindowText},
    {sys(8), "clWindowText", QPalette::Text},
    {sys(9), "clCaptionText", QPalette::HighlightedText},
    {sys(10), "clActiveBorder", QPalette::Window},
    {sys(11), "clInactiveBorder", QPalette::Window},
    {sys(12), "clAppWorkSpace", QPalette::Dark},
    {sys(13), "clHighlight", QPalette::Highlight},
    {sys(14), "clHighlightText", QPalette::HighlightedText},
    {sys(15), "clBtnFace", QPalette::Button},
    {sys(16), "clBtnShadow", QPalette::Dark},
    {sys(17), "clGrayText", QPalette::PlaceholderText},
    {sys(18), "clBtnText", QPalette::ButtonText},
    {sys(19), "clInactiveCaptionText", QPalette::WindowText},
    {sys(20), "clBtnHighlight", QPalette::Light},
    {sys(21), "cl3DDkShadow", QPalette::Shadow},
    {sys(22), "cl3DLight", QPalette::Midlight},
    {sys(23), "clInfoText", QPalette::ToolTipText},
    {sys(24), "clInfoBk", QPalette::ToolTipBase},
    {sys(26), "clHotLight", QPalette::Link},
}};

} // namespace

// Returns the name of the first entry whose value matches; on a miss name is left as it was.
bool ColorToIdent(TColor color, QString& name) {
    for (const NamedColor& c : kColors) {
        if (c.value == color) {
            name = QString::fromLatin1(c.name);
            return true;
        }
    }
    return false;
}

// Compares against the table names without regard to case, so "CLLIME" finds clLime; on a miss
// color is left as it was.
bool IdentToColor(const QString& name, TColor& color) {
    for (const NamedColor& c : kColors) {
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.value;
            return true;
        }
    }
    return false;
}

QString ColorToString(TColor color) {
    QString name;
    if (ColorToIdent(color, name)) return name;
    // Unnamed colours are written as eight upper-case hex digits behind '$', e.g. 0x123456 gives
    // "$00123456".
    return u'$' +
           QString::number(static_cast<quint32>(color), 16).toUpper().rightJustified(8, u'0');
}

TColor StringToColor(const QString& text) {
    TColor color = 0;
    // Names win over numbers; any other text must be accepted by TryStrToInt or it throws.
    if (IdentToColor(text, color)) return color;
    int value = 0;
    if (TryStrToInt(text, value)) return value;
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
}

QColor ColorToQColor(TColor color, const QPalette& palette) {
    const quint32 u = static_cast<quint32>(color);
    // High byte 0xFF means a system colour: its table role is read from the palette, and an index
    // without a table entry gives an invalid QColor.
    if ((u & 0xFF000000u) == 0xFF000000u) {
        for (const NamedColor& c : kColors)
            if (c.value == color && c.role != kNoRole) return palette.color(c.role);
        return {};
    }
    // clNone and clDefault give an invalid QColor, which leaves the choice of colour to the
    // caller.
    if (color == clNone || color == clDefault) return {};
    // The low byte is red and the third byte blue: 0x0000FF gives QColor(255, 0, 0).
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                  static_cast<int>((u >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) {
    // An invalid colour maps back to clNone; alpha is dropped and the high byte stays 0, so the
    // result is always a plain colour.
    if (!color.isValid()) return clNone;
    return static_cast<TColor>(static_cast<quint32>(color.red()) |
                               (static_cast<quint32>(color.green()) << 8) |
                               (static_cast<quint32>(color.blue()) << 16));
}

} // namespace quandor
