// The main window's two designer commands: Reportdesigner opens the modal designer on the
// report selected in the catalogue (connected first; saving writes the report file), Neu on
// an empty report named "Unbekannt" with its first page. The designer is looked at and closed
// from a timer while its window runs.
#include "app/mainform.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messagebox.h"
#include "reportdata/registration.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

namespace {

// A report with one text that names it, a variable and a script.
QByteArray report(const QString& name) {
    return uR"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <Variables>
    <item Name=" Werte"/>
    <item Name="Titel" Value="'%1'"/>
  </Variables>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="ReportTitle1" Height="40" Top="0" Width="700">
      <TfrxMemoView Name="Memo%1" Left="10" Top="5" Width="300" Height="18" Text="%1"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)"_s.arg(name)
        .toUtf8();
}

// What the designer window showed when it was up.
struct Seen {
    bool open = false;
    QString title;
    QString fileName;
    std::vector<QString> pageClasses;
    int objectsOnFirstPage = -1;
    int variables = -1;
    QString memoText; // of the report's one text, when it has one
};

class MainformDesignerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterReportDataComponents(); // as at program start
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(reports());
        for (const QString& name : {u"Auftrag"_s, u"Bestand"_s}) {
            QFile file(reports() + u'/' + name + u".fr3"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(report(name));
        }
    }
    QString reports() const { return tmp.filePath(u"Mandant1/Reports"_s); }

    std::unique_ptr<TMainform> start(const QStringList& params) {
        QDir().mkpath(tmp.filePath(u"bin"_s));
        auto form = std::make_unique<TMainform>(params, tmp.filePath(u"bin/quandor"_s));
        form->show();
        QCoreApplication::sendPostedEvents(form.get(), TMainform::WM_REFRESH);
        form->ED_Datenpfad->setText(db.path());
        return form;
    }

    // Runs `command`; while the designer it opens is up, records what it shows, lets `edit`
    // work in it and closes it as the user would.
    Seen design(const std::function<void()>& command,
                const std::function<void(designer::ReportDesigner&)>& edit = {}) {
        Seen seen;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<designer::ReportDesigner*>(w);
                if (!d || !d->isVisible()) continue;
                seen.open = true;
                seen.title = d->windowTitle();
                TfrxReport& r = d->document().report();
                seen.fileName = r.FileName();
                for (TfrxPage* p : r.pages())
                    seen.pageClasses.push_back(p->className());
                if (!r.pages().empty())
                    seen.objectsOnFirstPage = int(r.pages().front()->children().size());
                seen.variables = r.Variables().Count();
                for (const char* name : {"MemoAuftrag", "MemoBestand"})
                    if (TfrxComponent* memo = r.FindObject(QString::fromLatin1(name)))
                        seen.memoText = memo->prop(u"Text"_s);
                if (edit) edit(*d);
                d->close();
            }
        });
        command();
        QCoreApplication::processEvents(); // the timer has run when no designer came up
        return seen;
    }

    QByteArray readReport(const QString& name) {
        QFile file(reports() + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    testdb::TempDatabase db{testdb::TempDatabase::Content::Empty};
    QStringList boxes;
    int answer = mrYes;
    DialogResponderScope responder{[this](QMessageBox& box) {
        boxes << box.text();
        return answer;
    }};
};

TEST_F(MainformDesignerTest, ReportdesignerOpensTheSelectedReportAndSavesIntoItsFile) {
    auto form = start({reports() + u"/Bestand.fr3"_s}); // preselects Bestand
    ASSERT_FALSE(form->IB_Main.Connected());
    const QByteArray auftrag = readReport(u"Auftrag.fr3"_s);

    // A change in the designer, kept when leaving it ("Ja").
    const Seen seen = design([&] { form->Reportdesigner->trigger(); },
                             [](designer::ReportDesigner& d) {
                                 TfrxComponent* memo =
                                     d.document().report().FindObject(u"MemoBestand"_s);
                                 ASSERT_NE(memo, nullptr);
                                 d.document().setProperty({memo}, u"Left"_s, u"151.1812"_s);
                             });
    ASSERT_TRUE(seen.open);
    EXPECT_EQ(seen.fileName, reports() + u"/Bestand.fr3"_s);
    EXPECT_EQ(seen.memoText, u"Bestand"_s);
    EXPECT_EQ(seen.variables, 2); // the category and its variable
    EXPECT_TRUE(seen.title.contains(u"Bestand.fr3"_s)) << seen.title.toStdString();
    EXPECT_TRUE(form->IB_Main.Connected()); // connected before designing
    EXPECT_TRUE(form->ReportRun.Report.previewMaximized());
    EXPECT_EQ(boxes, QStringList{u"Änderungen speichern?"_s});
    EXPECT_EQ(readReport(u"Auftrag.fr3"_s), auftrag);
    ASSERT_TRUE(form->LoadFormular(reports() + u"/Bestand.fr3"_s)); // as saved
    const TfrxComponent* saved = form->ReportRun.Report.FindObject(u"MemoBestand"_s);
    ASSERT_NE(saved, nullptr);
    EXPECT_NEAR(saved->left(), 151.1812, 1e-3);

    // A double click on the other row of the catalogue opens that one; closed unchanged,
    // nothing is asked.
    boxes.clear();
    TDBGridEh* grid = form->DBGridEh1;
    ASSERT_EQ(grid->CellText(0, 0), u"Auftrag.fr3"_s);
    const QPoint row0 = grid->visualRect(grid->model()->index(0, 0)).center();
    const Seen other = design([&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row0);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row0);
    });
    ASSERT_TRUE(other.open);
    EXPECT_EQ(other.fileName, reports() + u"/Auftrag.fr3"_s);
    EXPECT_EQ(other.memoText, u"Auftrag"_s);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(readReport(u"Auftrag.fr3"_s), auftrag);
    form->close();
}

TEST_F(MainformDesignerTest, NeuOpensAnEmptyReportNamedUnbekanntWithItsFirstPage) {
    auto form = start({reports() + u"/Bestand.fr3"_s});
    form->LoadFormular(reports() + u"/Bestand.fr3"_s); // something to be cleared
    ASSERT_EQ(form->ReportRun.Report.Variables().Count(), 2);
    const QStringList before = QDir(reports()).entryList(QDir::Files);

    const Seen seen = design([&] { form->Neu->trigger(); });
    ASSERT_TRUE(seen.open);
    EXPECT_EQ(seen.fileName, u"Unbekannt"_s);
    EXPECT_EQ(seen.pageClasses, std::vector<QString>{u"TfrxReportPage"_s});
    EXPECT_EQ(seen.objectsOnFirstPage, 0);
    EXPECT_EQ(seen.variables, 0);
    EXPECT_TRUE(seen.memoText.isEmpty());
    EXPECT_TRUE(seen.title.contains(u"Unbekannt"_s)) << seen.title.toStdString();
    EXPECT_TRUE(form->IB_Main.Connected());
    // left without a change: nothing asked, nothing written
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(QDir(reports()).entryList(QDir::Files), before);
    form->close();
}

TEST_F(MainformDesignerTest, ReportdesignerOnAnEmptyCatalogueOpensNothing) {
    auto form = start({}); // the program's own folder holds no reports
    ASSERT_EQ(form->DBGridEh1->RowCount(), 0);
    const Seen seen = design([&] { form->Reportdesigner->trigger(); });
    EXPECT_FALSE(seen.open);
    EXPECT_FALSE(form->IB_Main.Connected()); // not even connected
    EXPECT_TRUE(boxes.isEmpty());
    form->close();
}

} // namespace
