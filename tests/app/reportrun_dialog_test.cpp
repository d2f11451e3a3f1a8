// A report's dialog page in the program's runs: an interactive run shows it before preparing
// and the pages show what was entered; Cancel ends the run quietly, without pages and without
// an error; a batch run shows no dialog and takes the value stored in the file.
#include "app/errorfile.h"
#include "app/reportrun.h"
#include "preparedtexts.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

namespace {

// The variable Kunde reads the dialog's edit; the title prints the variable.
const char* kDialogReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.14" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <Variables>
    <item Name=" Auswahl"/>
    <item Name="Kunde" Value="Edit1.Text"/>
  </Variables>
  <TfrxDialogPage Name="Auswahl" Caption="Auswahl" ClientWidth="260" ClientHeight="110">
    <TfrxLabelControl Name="Label1" Left="10" Top="14" Width="40" Height="13" Caption="Kunde:"/>
    <TfrxEditControl Name="Edit1" Left="60" Top="10" Width="180" Height="21" Text="gespeichert"/>
    <TfrxButtonControl Name="Ok" Left="60" Top="70" Width="75" Height="25" Caption="OK" ModalResult="1"/>
    <TfrxButtonControl Name="Abbrechen" Left="145" Top="70" Width="75" Height="25" Caption="Abbrechen" ModalResult="2"/>
  </TfrxDialogPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="ReportTitle1" Height="30" Top="0" Width="700">
      <TfrxMemoView Name="Titel" Width="300" Height="18" Text="Kunde: [&#60;Kunde&#62;]"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";

struct Case {
    const char* name;
    TReportRun::TDialogMode mode;
    const char* button; // pressed in the dialog after typing "Meier"
    bool prepared;
    QStringList texts;
    bool dialogShown;
};

class ReportRunDialog : public ::testing::TestWithParam<Case> {};

TEST_P(ReportRunDialog, Prepare) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Auswahl.fr3"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kDialogReport);
    }
    TkbmMemTable errors;
    DefineErrorTable(errors);
    TReportRun run(errors);
    ASSERT_TRUE(run.LoadFormular(file));

    // Plays the user on whatever modal window the run opens; ends with the test.
    bool dialogShown = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != u"Auswahl") return;
        dialogShown = true;
        auto* edit = dialog->findChild<QLineEdit*>(u"Edit1"_s);
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(c.button));
        if (!edit || !button) return dialog->reject(); // the checks below fail
        edit->selectAll();
        QTest::keyClicks(edit, u"Meier"_s);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    user.start();

    bool prepared = false;
    EXPECT_NO_THROW(prepared = run.Prepare(ReportDataSetList(), c.mode));
    EXPECT_EQ(prepared, c.prepared);
    EXPECT_EQ(run.Prepared(), c.prepared);
    EXPECT_EQ(dialogShown, c.dialogShown);
    if (run.Prepared()) {
        EXPECT_EQ(textsOf(run.PreparedReport()), c.texts);
    }
    EXPECT_EQ(errors.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , ReportRunDialog,
    ::testing::Values(
        Case{"OkShowsTheValueEntered",
             TReportRun::ShowDialogs,
             "Ok",
             true,
             {u"Kunde: Meier"_s},
             true},
        Case{"CancelPreparesNothing", TReportRun::ShowDialogs, "Abbrechen", false, {}, true},
        Case{"BatchShowsNoDialog",
             TReportRun::StoredValues,
             "Ok",
             true,
             {u"Kunde: gespeichert"_s},
             false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
