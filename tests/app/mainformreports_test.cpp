// The main window's report object with the report data components: a table without a
// connection of its own reads the database the window is connected to.
#include "app/mainform.h"
#include "platform/report/preview/previewwindow.h"
#include "reportdata/registration.h"
#include "reportdata/sdataset.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

namespace {

// Kunden names a table but no database; the master data band is bound to it and its memo prints
// NAME, so the preview texts should be the customer names in the table's read order.
const char* kKundenReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxDataPage Name="Data">
    <TfrxSTable Name="Kunden" UserName="Kunden" TableName="KUNDEN"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxMasterData Name="MasterData1" Height="20" Top="0" Width="700" DataSet="Kunden"
                    DataSetName="Kunden">
      <TfrxMemoView Name="KundeName" Width="300" Height="18" Text="[Kunden.&#34;NAME&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

TEST(MainformReports, TableWithoutDatabaseRunsFromTheCatalogueThroughIBMain) {
    RegisterReportDataComponents(); // as at program start
    testdb::TempDatabase db(testdb::TempDatabase::Content::Demo, 4);
    QStringList names;
    {
        // The expected names are read through a separate connection that lives only in this block,
        // in NR order 1 to 4, before the form connects to the same file.
        testdb::Connection c(db.path());
        for (int nr = 1; nr <= 4; ++nr)
            names << c.row(u"select NAME from KUNDEN where NR = :NR"_s, {{u"NR"_s, nr}})
                         .at(0)
                         .toString();
    }
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(u"Reports"_s);
    QDir().mkpath(folder);
    QFile file(folder + u"/Kunden.fr3"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kKundenReport);
    file.close();

    // The report path as parameter preselects it in the catalogue; the executable path lies in the
    // temporary folder, so nothing beside the real program is touched.
    TMainform form({folder + u"/Kunden.fr3"_s}, tmp.filePath(u"bin/quandor"_s));
    form.show();
    // Delivers the queued WM_REFRESH at once, so the startup refresh has run before the wiring
    // below is checked.
    QCoreApplication::sendPostedEvents(&form, TMainform::WM_REFRESH);
    EXPECT_EQ(form.IB_Main.objectName(), u"IB_Main"_s);
    // These checks tie the package's default database to IB_Main, which is what a table without
    // its own database falls back to.
    EXPECT_EQ(TfrxSComponents::Current(), &form.frxSComponents1);
    EXPECT_EQ(form.frxSComponents1.DefaultDatabase(), &form.IB_Main);
    form.ED_Datenpfad->setText(db.path());

    // The preview shows what the table read; it is closed as soon as it is up.
    QStringList shown;
    // A zero timer fires only once an event loop runs, here the one of the modal preview that
    // PreviewExecute opens; it collects every text item page by page, then rejects the preview so
    // PreviewExecute returns.
    QTimer::singleShot(0, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<preview::PreviewWindow*>(w)) {
                const pages::PreparedReport& pages = preview->report();
                for (int p = 0; p < pages.pageCount(); ++p)
                    for (const pages::Item& item : pages.page(p)->items)
                        if (const auto* t = std::get_if<pages::Text>(&item))
                            shown << t->lines.join(u'|');
                preview->reject();
            }
    });
    form.PreviewExecute();
    // The run itself opened the connection, since nothing connected the form before.
    EXPECT_TRUE(form.IB_Main.Connected());
    EXPECT_EQ(shown, names);
    auto* table = dynamic_cast<TfrxSTable*>(form.ReportRun.Report.FindObject(u"Kunden"_s));
    ASSERT_NE(table, nullptr);
    // The component keeps no database of its own, while the table inside it was given IB_Main.
    EXPECT_EQ(table->Database(), nullptr);
    EXPECT_EQ(table->Table().Database(), &form.IB_Main);
    form.close();
}

} // namespace
