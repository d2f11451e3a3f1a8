// The report run's preview with its edit and page setup buttons: the designer opens on the
// report, and what was saved or chosen there shows in the pages prepared again.
#include "app/errorfile.h"
#include "app/reportrun.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/report/preview/pagesetupdialog.h"
#include "platform/report/preview/previewwindow.h"
#include "preparedtexts.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace quandor;
using namespace Qt::StringLiterals;

namespace {

// Portrait A4 (210 by 297) with one memo, "Titel", reading "Vorher". The edit test looks for
// "Nachher" in the pages and the saved file; the page setup test expects the paper to turn into
// 297 by 210.
const char* kTitelReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="ReportTitle1" Height="30" Top="0" Width="700">
      <TfrxMemoView Name="Titel" Width="300" Height="18" Text="Vorher"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";

// Returns the first visible top-level widget of type Window, or nullptr. The tests call it from
// timers because ShowPreview and the actions they trigger block in their own modal loops until
// their window closes.
template <class Window> Window* openWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(w); window && window->isVisible()) return window;
    return nullptr;
}

// Member order matters: dir comes before file because file is built from dir.filePath, and errors
// comes before run because run is constructed on it. The constructor uses EXPECT, not ASSERT, so a
// failed write or load does not stop the test.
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
        // Prepared once here so that ShowPreview already has pages to show when the tests open it.
        run.Prepare(ReportDataSetList());
    }
};

} // namespace

TEST(ReportRunPreview, EditOpensTheDesignerAndShowsTheReportPreparedAgain) {
    LoadedReport r;
    QStringList before, after, nestedTexts;
    bool editVisible = false, designerOpened = false, nestedEditVisible = true;
    // Each nested singleShot fires inside the modal loop started by the call that follows it: the
    // outer one inside ShowPreview, the next inside edit->trigger(), and the innermost inside the
    // designer's Preview action.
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
            // Changed through the designer's document, not on the component directly, so that
            // designer->save() writes it to the file.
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
            // Blocks until the timer above rejects the nested preview. Only after that do save and
            // close run, which lets edit->trigger() return.
            designer->action(u"Preview"_s)->trigger();
            ASSERT_TRUE(designer->save());
            designer->close();
        });
        edit->trigger(); // returns once the designer is closed and the report prepared again
        after = textsOf(preview->report());
        preview->reject();
    });
    // The second argument true makes edit and page setup visible. The next test omits it and
    // expects both hidden.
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

TEST(ReportRunPreview, EditAndPageSetupAreHiddenUnlessTheCallerAllowsThem) {
    LoadedReport r;
    bool editVisible = true, setupVisible = true;
    QTimer::singleShot(0, [&] {
        auto* preview = openWindow<preview::PreviewWindow>();
        ASSERT_NE(preview, nullptr);
        editVisible = preview->action(u"edit"_s)->isVisible();
        setupVisible = preview->action(u"pageSetup"_s)->isVisible();
        preview->reject();
    });
    r.run.ShowPreview(nullptr); // as print jobs show their reports
    EXPECT_FALSE(editVisible);
    EXPECT_FALSE(setupVisible);
}

TEST(ReportRunPreview, PageSetupPreparesTheReportOnTheChosenPaperForThisRunOnly) {
    LoadedReport r;
    std::optional<pages::Page> before, after;
    QStringList afterTexts;
    QTimer::singleShot(0, [&] {
        auto* preview = openWindow<preview::PreviewWindow>();
        ASSERT_NE(preview, nullptr);
        // Copied now, because the page setup below prepares the report again and replaces its
        // pages.
        before = *preview->report().page(0);
        // Captures nothing: it only works on the PageSetupDialog that the pageSetup action opens
        // as the active modal widget.
        QTimer::singleShot(0, [] {
            auto* dialog =
                qobject_cast<preview::PageSetupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->landscapeButton()->setChecked(true);
            // Read back below as the left margin, 30.
            dialog->marginBox(0)->setValue(30);
            dialog->accept();
        });
        preview->action(u"pageSetup"_s)->trigger();
        after = *preview->report().page(0);
        afterTexts = textsOf(preview->report());
        preview->reject();
    });
    r.run.ShowPreview(nullptr, true);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->orientation, pages::Orientation::Portrait);
    EXPECT_EQ(after->orientation, pages::Orientation::Landscape);
    // Landscape swaps the portrait 210 by 297 sizes, so the width becomes 297 and the height 210.
    EXPECT_DOUBLE_EQ(after->paperWidth, 297);
    EXPECT_DOUBLE_EQ(after->paperHeight, 210);
    EXPECT_DOUBLE_EQ(after->margins.left(), 30);
    EXPECT_EQ(afterTexts, QStringList{u"Vorher"_s});
    QFile file(r.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The chosen paper applies to this run only: the saved report never contains "Landscape".
    EXPECT_FALSE(file.readAll().contains("Landscape")); // the file keeps its paper
}
