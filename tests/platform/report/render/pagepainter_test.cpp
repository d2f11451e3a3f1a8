// Plain texts take a short way to the painter; they must land exactly where the general
// layout (the one tagged texts take) puts them: the same text drawn both ways gives the same
// pixels, for every alignment, several lines, spacing and texts wider or higher than their box.
#include "platform/report/render/pagepainter.h"

#include <gtest/gtest.h>

using namespace quandor;

namespace {

struct Case {
    const char* name;
    pages::HAlign h;
    pages::VAlign v;
    QStringList lines;
    QRectF rect;
    bool wordWrap = true;
    double lineSpacing = 0;
};

QImage drawn(const pages::Text& text) {
    pages::Page page;
    page.paperWidth = 100;
    page.paperHeight = 60;
    page.items.push_back(text);
    return render::renderPage(page, 150);
}

} // namespace

TEST(PagePainter, PlainTextsLandWhereTheLayoutPutsThem) {
    using H = pages::HAlign;
    using V = pages::VAlign;
    const QRectF box(20, 20, 160, 60);
    const Case cases[] = {
        {"left top", H::Left, V::Top, {"Kunde 4711"}, box},
        {"right", H::Right, V::Top, {"1.234,50"}, box},
        {"centre middle", H::Center, V::Center, {"Mitte"}, box},
        {"bottom, three lines", H::Right, V::Bottom, {"eins", "", "drei Zeilen"}, box},
        {"line spacing", H::Left, V::Center, {"oben", "unten"}, box, true, 6},
        {"not wrapped", H::Left, V::Top, {"ungebrochen"}, box, false},
        {"wider than its box", H::Right, V::Top, {"viel zu breit für das Feld"}, {20, 20, 60, 20}},
        {"higher than its box", H::Center, V::Bottom, {"a", "b", "c", "d"}, {20, 20, 80, 30}},
    };
    for (const Case& c : cases) {
        pages::Text text;
        text.rect = c.rect;
        text.padding = QMarginsF(2, 1, 2, 1);
        text.lines = c.lines;
        text.hAlign = c.h;
        text.vAlign = c.v;
        text.wordWrap = c.wordWrap;
        text.lineSpacing = c.lineSpacing;
        text.font.family = QStringLiteral("Arial");
        text.font.size = 10;
        text.color = qRgb(0, 0, 0);
        const QImage plain = drawn(text);
        text.htmlTags = true; // no tags in it: the general layout, same style
        const QImage laidOut = drawn(text);
        EXPECT_TRUE(plain == laidOut) << c.name;
        // and something was drawn
        EXPECT_FALSE(plain == drawn(pages::Text{})) << c.name;
    }
}
