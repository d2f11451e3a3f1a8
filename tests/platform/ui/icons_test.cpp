/*
 * Checks ProgramIcon. Every icon bundled under :/quandor/icons must draw something at toolbar and
 * menu sizes. A desktop icon theme that has an icon of the requested name is used instead of the
 * bundled one, while names the theme lacks still come from the bundle.
 */
#include "platform/ui/icons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

// Pixels that are not transparent.
int drawnPixels(const QIcon& icon, int size) {
    // Converting to ARGB32 first means qAlpha reads a real alpha value whatever format the pixmap
    // had.
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    return drawn;
}

// A desktop icon theme with one icon, a red square for "document-print".
struct DesktopTheme {
    // Members initialise in declaration order, so the current search paths and theme name are
    // saved before the constructor body replaces them. dir is declared first, so it is destroyed
    // last, after the destructor has restored the old theme.
    QTemporaryDir dir;
    QStringList paths = QIcon::themeSearchPaths();
    QString name = QIcon::themeName();
    DesktopTheme() {
        QDir(dir.path()).mkpath(QStringLiteral("Schreibtisch/16x16/actions"));
        QFile index(dir.filePath(QStringLiteral("Schreibtisch/index.theme")));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        // The index names one fixed-size 16x16 directory, so the theme offers document-print at 16
        // pixels only.
        index.write("[Icon Theme]\nName=Schreibtisch\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        EXPECT_TRUE(red.save(
            dir.filePath(QStringLiteral("Schreibtisch/16x16/actions/document-print.png"))));
        // This changes process-wide icon settings, which the destructor puts back when the object
        // leaves its scope.
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName(QStringLiteral("Schreibtisch"));
    }
    ~DesktopTheme() {
        QIcon::setThemeName(name);
        QIcon::setThemeSearchPaths(paths);
    }
};

QRgb centre(const QIcon& icon) {
    // The middle pixel of a 16-pixel image tells the red theme square apart from the bundled icon.
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

} // namespace

TEST(ProgramIcons, EveryOwnIconIsDrawnAtToolbarAndMenuSizes) {
    const QStringList files = QDir(QStringLiteral(":/quandor/icons")).entryList(QDir::Files);
    // At least ten bundled icons must exist, so an empty or unreadable resource directory fails
    // here instead of passing with an empty loop.
    ASSERT_GE(files.size(), 10);
    for (const QString& file : files) {
        const QString name = QFileInfo(file).completeBaseName();
        for (const int size : {16, 22, 32}) {
            // At 16 pixels, the drawn count must be above 51 (256 / 5 in integer division) and
            // below 256.
            const int drawn = drawnPixels(ProgramIcon(name), size);
            // Something fills a fair part of the square, and it is not a full square.
            EXPECT_GT(drawn, size * size / 5) << name.toStdString() << " " << size;
            EXPECT_LT(drawn, size * size) << name.toStdString() << " " << size;
        }
    }
}

TEST(ProgramIcons, TheDesktopThemeWinsWhereItHasTheIcon) {
    const QRgb own = centre(ProgramIcon(QStringLiteral("document-print")));
    // The bundled document-print icon must not be pure red at its centre, or the next check could
    // not tell it from the theme's icon.
    EXPECT_NE(own, qRgb(255, 0, 0));
    {
        const DesktopTheme theme;
        // Within the scope, the theme's red square wins.
        EXPECT_EQ(centre(ProgramIcon(QStringLiteral("document-print"))), qRgb(255, 0, 0));
        // What the theme lacks comes from the program, not from the style.
        const QIcon trash = ProgramIcon(QStringLiteral("user-trash"));
        // The bundled user-trash icon, not a style icon, must be drawn, pixel for pixel.
        EXPECT_EQ(trash.pixmap(16, 16).toImage(),
                  QIcon(QStringLiteral(":/quandor/icons/user-trash.svg")).pixmap(16, 16).toImage());
    }
    // After the theme's destructor has restored the settings, the bundled icon is back.
    EXPECT_EQ(centre(ProgramIcon(QStringLiteral("document-print"))), own);
}
