#include "app/mainform.h"
#include "app/programinfo.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quandor;

TEST(MainWindow, OpensWithTitleSizeAndFont) {
    TMainform form;
    form.show();
    EXPECT_EQ(form.windowTitle(), u"KELO-Reportdesigner"_qs);
    EXPECT_EQ(form.minimumSize(), QSize(450, 300));
    EXPECT_EQ(form.size(), QSize(850, 572));
    EXPECT_EQ(form.font().family(), u"Arial"_qs);
    EXPECT_EQ(form.font().pixelSize(), 12);
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(850, 572));
}

TEST(CommandLine, OnlyBatchRunsWithoutAWindow) {
    struct Case {
        QStringList args;
        bool window;
    };
    const Case cases[] = {
        {{}, true},
        {{u"/r/Auftrag.fr3"_qs}, true},
        {{u"/r/Auftrag.FRP"_qs}, true},
        {{u"/r/jobs.PRN"_qs}, false},
        {{u"OPEN"_qs}, true},
        {{u"MATCHCODE"_qs}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(needsDisplay(c.args), c.window) << c.args.join(u' ').toStdString();
}

TEST(CommandLine, HelpNamesEveryMode) {
    const QString help = helpText();
    for (const char* word : {".fr3", ".frp", ".prn", "CLIPBOARD", "OPEN", "MATCHCODE", "--version", "--help"})
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word;
    EXPECT_TRUE(versionText().startsWith(u"quandor "_qs));
}
