/*
 * Checks conversions between TColor values, their cl names and QColor. TColor keeps red in the low
 * byte and blue in the high one, so clRed is 0x0000FF and clBlue 0xFF0000. Names ignore case,
 * system colours are resolved through a QPalette, and numbers may be decimal or hex with a "$"
 * prefix.
 */
#include "platform/rtl/exception.h"
#include "platform/ui/colors.h"

#include <gtest/gtest.h>

using namespace quandor;

TEST(Colors, NamesAndValuesRoundTrip) {
    struct Case {
        const char* name;
        TColor value;
        QColor screen;
    };
    // Each row must convert four ways: value to name, name to value, value to QColor and QColor
    // back.
    const Case cases[] = {
        {"clLime", 65280, QColor(0, 255, 0)},
        {"clRed", 0x0000FF, QColor(255, 0, 0)},
        {"clBlue", 0xFF0000, QColor(0, 0, 255)},
        {"clNavy", 0x800000, QColor(0, 0, 128)},
        {"clBlack", 0, QColor(0, 0, 0)},
        {"clWhite", 0xFFFFFF, QColor(255, 255, 255)},
        {"clYellow", 0x00FFFF, QColor(255, 255, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.value), QLatin1String(c.name));
        EXPECT_EQ(StringToColor(QLatin1String(c.name)), c.value) << c.name;
        EXPECT_EQ(ColorToQColor(c.value), c.screen) << c.name;
        EXPECT_EQ(QColorToColor(c.screen), c.value) << c.name;
    }
}

TEST(Colors, SystemColoursComeFromThePalette) {
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Button, QColor(4, 5, 6));
    EXPECT_EQ(ColorToQColor(StringToColor(QStringLiteral("clWindow")), palette), QColor(1, 2, 3));
    // clWindow takes the palette's Base colour and clBtnFace its Button colour; the upper-case
    // spelling shows that lookup ignores case.
    EXPECT_EQ(ColorToQColor(StringToColor(QStringLiteral("CLBTNFACE")), palette), QColor(4, 5, 6));
}

TEST(Colors, NumbersAndUnknownNames) {
    EXPECT_EQ(StringToColor(QStringLiteral("$0000FF")), 0x0000FF);
    EXPECT_EQ(StringToColor(QStringLiteral("65280")), clLime);
    // A value without a name prints as "$" followed by eight hex digits.
    EXPECT_EQ(ColorToString(0x123456), QStringLiteral("$00123456"));
    EXPECT_THROW(StringToColor(QStringLiteral("clNoSuchColour")), EConvertError);
    EXPECT_THROW(StringToColor(QString()), EConvertError);
}
