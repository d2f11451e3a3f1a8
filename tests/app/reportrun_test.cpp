// The report run's preview with its edit button: the designer opens on the report, and what
// was saved there shows in the pages prepared again.
#include "app/errorfile.h"
#include "app/reportrun.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/report/preview/previewwindow.h"
#include "preparedtexts.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

namespace {

const char* kTitelReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="ReportTitle1" Height="30" Top="0" Width="700">
      <TfrxMemoView Name="Titel" Width="300" Height="18" Text="Vorher"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";

template <class Window> Window* openWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(w); window && window->isVisible()) return window;
    return nullptr;
}

struct LoadedReport {
    QTemporaryDir dir;
    QString file = dir.filePath(u"Titel.fr3"_s);
    TkbmMemTable errors;
    TReportRun run{errors};

    LoadedReport() {
        DefineErrorTable(errors);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kTitelReport);
        out.close();
        EXPECT_TRUE(run.LoadFormular(file));
        run.Prepare(ReportDataSetList());
    }
};

} // namespace

TEST(ReportRunPreview, EditOpensTheDesignerAndShowsTheReportPreparedAgain) {
    LoadedReport r;
    QStringList before, after, nestedTexts;
    bool editVisible = false, designerOpened = false, nestedEditVisible = true;
    QTimer::singleShot(0, [&] {
        auto* preview = openWindow<preview::PreviewWindow>();
        ASSERT_NE(preview, nullptr);
        before = textsOf(preview->report());
        QAction* edit = preview->action(u"edit"_s);
        editVisible = edit->isVisible();
        QTimer::singleShot(0, [&] {
            auto* designer = openWindow<designer::ReportDesigner>();
            ASSERT_NE(designer, nullptr);
            designerOpened = true;
            TfrxComponent* memo = r.run.Report.FindObject(u"Titel"_s);
            ASSERT_NE(memo, nullptr);
            designer->document().setProperty({memo}, u"Text"_s, u"Nachher"_s);
            // The designer's own preview offers no second designer.
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                auto* nested = qobject_cast<preview::PreviewWindow*>(modal);
                ASSERT_NE(nested, nullptr);
                nestedEditVisible = nested->action(u"edit"_s)->isVisible();
                nestedTexts = textsOf(nested->report());
                nested->reject();
            });
            designer->action(u"Preview"_s)->trigger();
            ASSERT_TRUE(designer->save());
            designer->close();
        });
        edit->trigger(); // returns once the designer is closed and the report prepared again
        after = textsOf(preview->report());
        preview->reject();
    });
    r.run.ShowPreview(nullptr, true);
    EXPECT_TRUE(editVisible);
    EXPECT_TRUE(designerOpened);
    EXPECT_FALSE(nestedEditVisible);
    EXPECT_EQ(nestedTexts, QStringList{u"Nachher"_s});
    EXPECT_EQ(before, QStringList{u"Vorher"_s});
    EXPECT_EQ(after, QStringList{u"Nachher"_s});
    QFile saved(r.file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Nachher"));
}

TEST(ReportRunPreview, EditIsHiddenUnlessTheCallerAllowsIt) {
    LoadedReport r;
    bool editVisible = true;
    QTimer::singleShot(0, [&] {
        auto* preview = openWindow<preview::PreviewWindow>();
        ASSERT_NE(preview, nullptr);
        editVisible = preview->action(u"edit"_s)->isVisible();
        preview->reject();
    });
    r.run.ShowPreview(nullptr); // as print jobs show their reports
    EXPECT_FALSE(editVisible);
}
