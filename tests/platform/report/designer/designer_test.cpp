// A new report made in the designer as a user makes one: page header, a master band over the
// customers of the demo database, three fields dragged onto it, a font and a display format,
// undo and redo, save, close. The saved file loads and prepares to the expected pages.
#include "designerfixture.h"

#include "platform/report/engine/reportengine.h"
#include "platform/report/io/reportfile.h"
#include "reportdata/registration.h"
#include "reportdata/sdatabase.h"
#include "testdb.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <cmath>

namespace quandor::test {
namespace {

using designer::kUnitsPerMm;

class DesignerScenarioTest : public DesignerTest {
  protected:
    DesignerScenarioTest() : m_file(testdb::TempDatabase::Content::Demo, 100) {
        RegisterReportDataComponents();
        m_main = m_file.connect();
        m_package.SetDefaultDatabase(m_main.get());
    }

    // What the data tree's drag carries, dropped at a point of the canvas.
    void dropField(const QString& field, QPoint to) {
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-quandor-field"), field.toUtf8());
        QWidget* w = &canvas();
        QDragEnterEvent enter(to, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(to, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(to, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }

    testdb::TempDatabase m_file;
    std::unique_ptr<TpFIBDatabase> m_main;
    TfrxSComponents m_package;
};

TEST_F(DesignerScenarioTest, NewCustomerListIsDesignedSavedAndPrepares) {
    TfrxReport report;
    report.setFileName(u"Unbekannt"_qs);
    designer::ReportDesigner::addFirstPage(report);
    designer::ReportDesigner& d = open(report);
    auto* page = dynamic_cast<TfrxReportPage*>(&canvas().page());
    ASSERT_NE(page, nullptr);

    // the customers table from the report data components' own palette category
    trigger("Insert_TfrxSTable");
    auto* table = dynamic_cast<TfrxCustomDataset*>(d.document().dataPage()->children().front());
    ASSERT_NE(table, nullptr);
    auto* tableObject = dynamic_cast<TfrxComponent*>(table);
    d.document().setProperty({tableObject}, u"TableName"_qs, u"KUNDEN"_qs);
    d.document().setProperty({tableObject}, u"UserName"_qs, u"KUNDEN"_qs);
    ASSERT_TRUE(d.showPage(page));

    trigger("Insert_TfrxPageHeader");
    trigger("Insert_TfrxMasterData");
    ASSERT_EQ(page->bands().size(), 2u);
    TfrxBand* header = page->bands()[0];
    TfrxBand* master = page->bands()[1];
    EXPECT_EQ(header->className(), u"TfrxPageHeader"_qs);
    EXPECT_EQ(master->className(), u"TfrxMasterData"_qs);
    EXPECT_GT(master->top(), header->top() + header->height()); // print order, no overlap
    // the master band is selected after inserting; bound as the inspector binds it
    ASSERT_EQ(canvas().selection(), std::vector<TfrxComponent*>{master});
    d.setProperty(u"DataSet"_qs, tableObject->name());
    d.setProperty(u"DataSetName"_qs, u"KUNDEN"_qs);

    // a title text in the page header, typed in place
    trigger("Insert_TfrxMemoView");
    QTest::mouseClick(&canvas(), Qt::LeftButton, {},
                      at(canvas().objectRect(header).topLeft() + QPointF(4, 4)));
    ASSERT_EQ(header->childCount(), 1);
    auto* title = dynamic_cast<TfrxCustomMemoView*>(header->child(0));
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, centreOf(title));
    ASSERT_TRUE(canvas().isEditingText());
    QTest::keyClicks(QApplication::focusWidget(), u"Kundenliste"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(canvas().isEditingText());
    EXPECT_EQ(title->memoText(), u"Kundenliste"_qs);

    // three fields dragged from the data tree side by side
    const QRectF band = canvas().objectRect(master);
    const QStringList fields{u"NR"_qs, u"NAME"_qs, u"ORT"_qs};
    for (int i = 0; i < fields.size(); ++i)
        dropField(u"KUNDEN."_qs + fields[i], at(band.topLeft() + QPointF(4 + 120 * i, 4)));
    ASSERT_EQ(master->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TfrxComponent* memo = master->child(i);
        EXPECT_EQ(memo->prop(u"DataSetName"_qs), u"KUNDEN"_qs);
        EXPECT_EQ(memo->prop(u"DataField"_qs), fields[i]);
        EXPECT_EQ(dynamic_cast<const TfrxCustomMemoView*>(memo)->memoText(),
                  u"[KUNDEN.\""_qs + fields[i] + u"\"]"_qs);
    }

    // a bold name and a number format, through the property command the inspector uses
    TfrxComponent* nr = master->child(0);
    TfrxComponent* name = master->child(1);
    click(name);
    ASSERT_EQ(canvas().selection(), std::vector<TfrxComponent*>{name});
    d.setProperty(u"Font.Style"_qs, u"1"_qs);
    click(nr);
    d.setProperty(u"DisplayFormat.Kind"_qs, u"fkNumeric"_qs);
    d.setProperty(u"DisplayFormat.FormatStr"_qs, u"%2.2n"_qs);

    // undo the format and the font, redo them again
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(nr->hasProp(u"DisplayFormat.Kind"_qs));
    EXPECT_EQ(name->prop(u"Font.Style"_qs), u"0"_qs);
    key(Qt::Key_Y, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(name->prop(u"Font.Style"_qs), u"1"_qs);
    EXPECT_EQ(nr->prop(u"DisplayFormat.FormatStr"_qs), u"%2.2n"_qs);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"Kundenliste.fr3"_qs);
    ASSERT_TRUE(d.saveAs(file));
    EXPECT_FALSE(d.document().isModified());
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // the file as the program loads and prepares it
    TfrxReport loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    ReportEngine engine;
    engine.start(loaded, ReportEngineOptions());
    engine.prepareAll();
    const pages::PreparedReport& prepared = engine.preparedReport();
    const double printable = (297 - 20) * 96 / 25.4;
    const int rowsPerPage = int((printable - header->height()) / master->height());
    EXPECT_EQ(prepared.pageCount(), int(std::ceil(100.0 / rowsPerPage)));
    int titles = 0, names = 0;
    QString firstNumber;
    for (int p = 0; p < prepared.pageCount(); ++p)
        for (const pages::Item& item : prepared.page(p)->items)
            if (const auto* t = std::get_if<pages::Text>(&item)) {
                if (t->source.object == title->name()) ++titles;
                if (t->source.object == name->name()) {
                    ++names;
                    EXPECT_TRUE(t->font.bold);
                }
                if (t->source.object == nr->name() && firstNumber.isEmpty())
                    firstNumber = t->lines.join(QString());
            }
    EXPECT_EQ(titles, prepared.pageCount());
    EXPECT_EQ(names, 100);
    EXPECT_EQ(firstNumber, u"1,00"_qs);
}

} // namespace
} // namespace quandor::test
