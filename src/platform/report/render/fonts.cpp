#include "fonts.h"

#include <QPaintDevice>
#include <QStringList>
#include <algorithm>
#include <mutex>

namespace quandor::render {

void installFontSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        // After the metric-compatible face, the scripts a Latin face lacks: fontconfig adds
        // per-glyph fallback on top, these names make the choice the same on every machine.
        const QStringList scripts = {QStringLiteral("DejaVu Sans"),
                                     QStringLiteral("WenQuanYi Zen Hei"),
                                     QStringLiteral("KacstBook")};
        const auto substitute = [&](const char* face, const char* liberation) {
            QFont::insertSubstitutions(QString::fromUtf8(face),
                                       QStringList{QString::fromUtf8(liberation)} + scripts);
        };
        for (const char* face : {"Arial", "Helvetica", "Tahoma", "Verdana", "MS Sans Serif",
                                 "Microsoft Sans Serif", "Segoe UI", "Calibri", "Arial Narrow"})
            substitute(face, "Liberation Sans");
        for (const char* face :
             {"Times New Roman", "Times", "Cambria", "Century Schoolbook", "Georgia", "Garamond"})
            substitute(face, "Liberation Serif");
        for (const char* face : {"Courier New", "Courier", "Consolas", "Lucida Console"})
            substitute(face, "Liberation Mono");
        // Chinese, Japanese and Korean faces of Windows reports.
        for (const char* face : {"宋体", "黑体", "新宋体", "仿宋", "楷体", "SimSun", "SimHei",
                                 "NSimSun", "MS Gothic", "MS Mincho", "MS PGothic", "Malgun Gothic",
                                 "Gulim", "Batang", "MingLiU", "PMingLiU", "Microsoft YaHei"})
            QFont::insertSubstitutions(
                QString::fromUtf8(face),
                {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans")});
        for (const char* face : {"Traditional Arabic", "Simplified Arabic", "Arabic Typesetting"})
            QFont::insertSubstitutions(QString::fromUtf8(face), {QStringLiteral("KacstBook"),
                                                                 QStringLiteral("DejaVu Sans")});
    });
}

QFont reportFont(const QString& family, double pixelHeight, bool bold, bool italic, bool underline,
                 bool strikeOut, const QPaintDevice* device) {
    installFontSubstitutions();
    QFont font(family.isEmpty() ? QStringLiteral("Arial") : family);
    // A point size p is p * dpi / 72 logical units high on a device of that resolution.
    const double dpi = device ? device->logicalDpiY() : 96.0;
    font.setPointSizeF(std::max(pixelHeight, 0.5) * 72.0 / dpi);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    // Glyph positions must not snap to the device grid, or texts drift from the widths the
    // engine measured.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

} // namespace quandor::render
