/*
 * Helpers for engine tests. ReportBuilder assembles a TfrxReport in code: each component is
 * created through TfrxClassRegistry, named, given its properties and then inserted under a parent.
 * printedRows flattens an engine's prepared pages into one string per item. row and rowAt build
 * strings in the same layout that printedRows gives a text item with black text and no fill, so a
 * test can compare its expected list with printedRows directly. rowAt matches printedRows with
 * withX set to true.
 */
#pragma once

#include "platform/report/engine/reportengine.h"
#include "platform/report/model/report.h"

#include <QColor>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace quandor::test {

using Attrs = std::initializer_list<std::pair<const char*, QString>>;

// Builds small reports in code. Pages get their size in pixels and no margins, so band
// positions on the page follow from the band heights alone.
struct ReportBuilder {
    TfrxReport report;

    // Properties from attrs are set before the component is inserted under parent, and the
    // returned pointer is the inserted child.
    TfrxComponent* add(TfrxComponent* parent, const char* className, const QString& name,
                       Attrs attrs = {}) {
        auto c = TfrxClassRegistry::instance().create(QString::fromLatin1(className));
        c->setName(name);
        for (const auto& [k, v] : attrs)
            c->setProp(QString::fromLatin1(k), v);
        return parent->insertChild(std::move(c));
    }
    TfrxReportPage* page(double widthPx = 400, double heightPx = 300, Attrs attrs = {},
                         const QString& name = QStringLiteral("Page1")) {
        // attrs are applied inside add, before the margin loop below, so a margin given in attrs
        // is overwritten with 0.
        auto* p = static_cast<TfrxReportPage*>(add(&report, "TfrxReportPage", name, attrs));
        // Pixels at 96 per inch are converted to millimetres, so the default 400 x 300 gives about
        // 105.8 x 79.4.
        p->setPaperWidth(widthPx * 25.4 / 96);
        p->setPaperHeight(heightPx * 25.4 / 96);
        for (const char* m : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
            p->setProp(QString::fromLatin1(m), QStringLiteral("0"));
        return p;
    }
    TfrxComponent* band(TfrxComponent* page, const char* className, const QString& name, double top,
                        double height, Attrs attrs = {}) {
        // Top, height and width are set after attrs, so values for them in attrs do not survive.
        // The width is always 400, whatever the page width.
        TfrxComponent* b = add(page, className, name, attrs);
        b->setTop(top);
        b->setHeight(height);
        b->setWidth(400);
        return b;
    }
    TfrxComponent* view(TfrxComponent* band, const char* className, const QString& name,
                        double left, double top, double width, double height, Attrs attrs = {}) {
        // Geometry is set after attrs and overrides any position or size given there.
        TfrxComponent* v = add(band, className, name, attrs);
        v->setLeft(left);
        v->setTop(top);
        v->setWidth(width);
        v->setHeight(height);
        return v;
    }
    TfrxComponent* memo(TfrxComponent* band, const QString& name, double left, double top,
                        double width, double height, const QString& text, Attrs attrs = {}) {
        TfrxComponent* m = view(band, "TfrxMemoView", name, left, top, width, height, attrs);
        // Text is set after attrs, so a Text entry in attrs is replaced.
        m->setProp(QStringLiteral("Text"), text);
        return m;
    }
};

// What the prepared pages show, one line per primitive: "page band object [x] y 'lines'",
// then a text colour other than black and a fill, or the number of bar code modules.
inline QStringList printedRows(const ReportEngine& engine, bool withX = false) {
    QStringList rows;
    const pages::PreparedReport& prepared = engine.preparedReport();
    for (int p = 0; p < prepared.pageCount(); ++p)
        for (const pages::Item& item : prepared.page(p)->items) {
            std::visit(
                [&](const auto& i) {
                    using T = std::decay_t<decltype(i)>;
                    QRectF rect;
                    // A line has no rect. QRectF(p1, p2) is not normalized, so the row's y is p1's
                    // y: QLineF(0, 80, 192, 80) prints y=80.0.
                    if constexpr (std::is_same_v<T, pages::Line>)
                        rect = QRectF(i.line.p1(), i.line.p2());
                    else
                        rect = i.rect;
                    QString row =
                        QStringLiteral("%1 %2 %3").arg(p + 1).arg(i.source.band, i.source.object);
                    if (withX) row += QStringLiteral(" x=%1").arg(rect.left(), 0, 'f', 1);
                    row += QStringLiteral(" y=%1").arg(rect.top(), 0, 'f', 1);
                    if constexpr (std::is_same_v<T, pages::Text>) {
                        row += QStringLiteral(" '%1'").arg(i.lines.join(u'|'));
                        // Colour is added only when it differs from opaque black, and fill only
                        // when its alpha is nonzero, so plain texts keep short rows.
                        if (i.color != qRgb(0, 0, 0))
                            row += QStringLiteral(" color=%1").arg(QColor(i.color).name());
                        if (qAlpha(i.fill.color))
                            row += QStringLiteral(" fill=%1").arg(QColor(i.fill.color).name());
                    }
                    if constexpr (std::is_same_v<T, pages::Barcode>)
                        row += QStringLiteral(" '%1' modules=%2").arg(i.text).arg(i.modules.size());
                    if constexpr (std::is_same_v<T, pages::Placeholder>)
                        row += QStringLiteral(" [%1]").arg(i.className);
                    rows << row;
                },
                item);
        }
    return rows;
}

// Matches a printedRows text row without x, colour or fill, with y to one decimal: row(1, "B",
// "M", 20, "a") gives "1 B M y=20.0 'a'".
inline QString row(int page, const QString& band, const QString& object, double y,
                   const QString& text) {
    return QStringLiteral("%1 %2 %3 y=%4 '%5'")
        .arg(page)
        .arg(band, object)
        .arg(y, 0, 'f', 1)
        .arg(text);
}
inline QString rowAt(int page, const QString& band, const QString& object, double x, double y,
                     const QString& text) {
    return QStringLiteral("%1 %2 %3 x=%4 y=%5 '%6'")
        .arg(page)
        .arg(band, object)
        .arg(x, 0, 'f', 1)
        .arg(y, 0, 'f', 1)
        .arg(text);
}

} // namespace quandor::test
