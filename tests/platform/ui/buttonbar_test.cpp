/*
 * Checks that TButtonBar lays out its action buttons and an added widget at any width. When wide,
 * each button shows icon and caption; when narrow, only icons. The switch must work in both
 * directions, with no button or the line edit overlapping another or leaving the bar.
 */
#include "platform/ui/buttonbar.h"
#include "platform/ui/icons.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quandor;

TEST(ButtonBar, NarrowBarShowsIconsWideBarCaptionsNothingOverlaps) {
    QWidget window;
    TButtonBar bar(&window);
    std::vector<QAction*> actions;
    // Four captions with ampersand mnemonics; the icon text is copied from the text so the caption
    // beside the icon matches.
    for (const char* caption : {"&Neu", "&Reportladen", "Reportd&esigner", "&Preview"}) {
        auto* a = new QAction(QString::fromUtf8(caption), &bar);
        a->setIconText(a->text());
        a->setIcon(ProgramIcon(QStringLiteral("document-new")));
        bar.AddAction(a);
    }
    auto* edit = new QLineEdit;
    // The test expects the edit to stay at least 100 pixels wide and inside the bar at every
    // width.
    bar.AddWidget(edit, 1, 100);
    window.show();

    struct Case {
        int width;
        bool compact;
    };
    // The widths run 900, then 300, then 900 again, so the bar must also leave compact mode once
    // it is wide again.
    for (const Case c : {Case{900, false}, Case{300, true}, Case{900, false}}) {
        bar.resize(c.width, bar.sizeHint().height());
        // Lets the resize and layout events run before the bar is checked.
        QApplication::processEvents();
        EXPECT_EQ(bar.Compact(), c.compact) << c.width;
        // The bar must be able to shrink to 300 pixels, so compact mode has to fit there.
        EXPECT_LE(bar.minimumSizeHint().width(), 300);
        QRect last;
        for (QToolButton* b : bar.Buttons()) {
            EXPECT_EQ(b->toolButtonStyle(),
                      c.compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            // Buttons come in left-to-right order, each starting at or right of the previous one's
            // right edge; last starts as an empty rect.
            EXPECT_GE(b->geometry().left(), last.right()) << b->text().toStdString();
            last = b->geometry();
        }
        EXPECT_GE(edit->geometry().left(), last.right());
        EXPECT_GE(edit->width(), 100);
        EXPECT_LE(edit->geometry().right(), bar.width());
    }
    // Confirms an icon was actually loaded, so icon-only mode has something to show.
    EXPECT_FALSE(bar.Buttons().front()->icon().isNull());
}
