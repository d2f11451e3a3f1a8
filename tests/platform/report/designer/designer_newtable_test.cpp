// A table placed from the palette: a grid of three columns and three rows under names of
// their own, drawn as its cells inside a band grown to hold it, whose cells are edited like
// those of a loaded table, and which the file keeps as columns, rows and cells.
#include "designerfixture.h"

#include "platform/report/designer/panels/objectinspector.h"
#include "platform/report/model/tableobject.h"

#include <QLabel>
#include <QStatusBar>

namespace quandor::test {
namespace {

using designer::kUnitsPerCm;

class NewTableTest : public DesignerTest {
  protected:
    NewTableTest() {
        report.setFileName(dir.filePath(u"neu.fr3"_qs));
        designer::ReportDesigner::addFirstPage(report);
        open(report);
        trigger("Insert_TfrxMasterData");
        band = report.pages().front()->children().front();
    }
    // Places a table by the palette with a click a little inside the band.
    TfrxComponent* placeTable() {
        trigger("Insert_TfrxTableObject");
        const QRectF r = canvas().objectRect(band);
        QTest::mouseClick(&canvas(), Qt::LeftButton, {},
                          at(r.topLeft() + QPointF(kUnitsPerCm, kUnitsPerCm / 10)));
        return band->childCount() ? band->children().back() : nullptr;
    }
    // What the status bar says.
    QString status() const {
        QStringList texts;
        for (const QLabel* l : m_designer->statusBar()->findChildren<QLabel*>())
            texts << l->text();
        return texts.join(u'|');
    }
    static QStringList classesAndNames(const TfrxComponent& table) {
        QStringList out;
        for (const TfrxComponent* o : table.allObjects())
            out << o->className() + u' ' + o->name();
        return out;
    }
    QTemporaryDir dir;
    TfrxReport report;
    TfrxComponent* band = nullptr;
};

const QStringList kGrid = {
    u"TfrxTableColumn TableColumn1"_qs, u"TfrxTableColumn TableColumn2"_qs,
    u"TfrxTableColumn TableColumn3"_qs, u"TfrxTableRow TableRow1"_qs,
    u"TfrxTableCell TableCell1"_qs,     u"TfrxTableCell TableCell2"_qs,
    u"TfrxTableCell TableCell3"_qs,     u"TfrxTableRow TableRow2"_qs,
    u"TfrxTableCell TableCell4"_qs,     u"TfrxTableCell TableCell5"_qs,
    u"TfrxTableCell TableCell6"_qs,     u"TfrxTableRow TableRow3"_qs,
    u"TfrxTableCell TableCell7"_qs,     u"TfrxTableCell TableCell8"_qs,
    u"TfrxTableCell TableCell9"_qs,
};

TEST_F(NewTableTest, ThePaletteTablePlacesAThreeByThreeGridDrawnAsItsCells) {
    QAction* insert = m_designer->action(u"Insert_TfrxTableObject"_qs);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->text(), u"Tabelle"_qs);
    TfrxComponent* table = placeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->className(), u"TfrxTableObject"_qs);
    EXPECT_EQ(table->name(), u"TableObject1"_qs);
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{table});
    EXPECT_EQ(classesAndNames(*table), kGrid);
    // the corner where the click was (on the grid); the size is that of the columns and rows
    EXPECT_NEAR(table->left(), kUnitsPerCm, 1e-6);
    EXPECT_FALSE(table->hasProp(u"Width"_qs));
    EXPECT_FALSE(table->hasProp(u"Height"_qs));
    const QRectF r = canvas().objectRect(table);
    EXPECT_NEAR(r.width(), 7.5 * kUnitsPerCm, 1e-3);
    EXPECT_NEAR(r.height(), 1.5 * kUnitsPerCm, 1e-3);
    // the new band (0.8 cm) grew to hold it; the status bar gives its size in German
    EXPECT_NEAR(band->height(), 1.6 * kUnitsPerCm, 1e-3);
    EXPECT_EQ(status(), u"TableObject1 (TfrxTableObject): 7,50 × 1,50 cm"_qs);
    for (const TfrxComponent* o : table->allObjects()) {
        EXPECT_FALSE(o->hasProp(u"Left"_qs)) << o->name().toStdString();
        if (o->className() == u"TfrxTableCell") {
            EXPECT_EQ(o->prop(u"Frame.Typ"_qs), u"15"_qs) << o->name().toStdString();
        }
    }
    // its frames are on the canvas: each of the nine cells has ink along its top edge (not
    // the selection's frame: nothing is selected)
    key(Qt::Key_Escape);
    ASSERT_TRUE(canvas().selection().empty());
    EXPECT_EQ(status(), QString());
    for (const TableCell& c : tableGrid(*table).cells) {
        const QRectF cell = c.rect.translated(r.topLeft());
        EXPECT_GT(inkIn(QRectF(cell.left(), cell.top(), cell.width(), 1.5)), 20)
            << c.cell->name().toStdString();
    }
    // a second table takes the next names
    TfrxComponent* second = placeTable();
    ASSERT_NE(second, table);
    EXPECT_EQ(second->name(), u"TableObject2"_qs);
    EXPECT_EQ(second->child(0)->name(), u"TableColumn4"_qs);
    EXPECT_EQ(second->children().back()->children().back()->name(), u"TableCell18"_qs);
    EXPECT_NEAR(band->height(), 1.6 * kUnitsPerCm, 1e-3);
    // one undo step each, the band's growing included
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(band->childCount(), 0);
    EXPECT_NEAR(band->height(), 0.8 * kUnitsPerCm, 1e-3);
    key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(band->childCount(), 1);
    EXPECT_EQ(classesAndNames(*band->child(0)), kGrid);
}

TEST_F(NewTableTest, ACellOfTheNewTableIsEditedSavedAndReadBack) {
    TfrxComponent* table = placeTable();
    ASSERT_NE(table, nullptr);
    TfrxComponent* middle = report.FindObject(u"TableCell5"_qs);
    // a double click on the middle of the grid edits its middle cell
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, centreOf(table));
    ASSERT_NE(textEditor(), nullptr);
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{middle});
    QTest::keyClicks(textEditor(), u"Menge"_qs);
    QTest::keyClick(textEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(middle->prop(u"Text"_qs), u"Menge"_qs);
    // arrows go on from it to its neighbours
    key(Qt::Key_Right);
    EXPECT_EQ(canvas().selection(),
              std::vector<TfrxComponent*>{report.FindObject(u"TableCell6"_qs)});
    key(Qt::Key_Down);
    EXPECT_EQ(canvas().selection(),
              std::vector<TfrxComponent*>{report.FindObject(u"TableCell9"_qs)});

    ASSERT_TRUE(m_designer->save()) << boxes.join(u'\n').toStdString();
    TfrxReport saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.filePath(u"neu.fr3"_qs)));
    TfrxComponent* savedTable = saved.FindObject(u"TableObject1"_qs);
    ASSERT_NE(savedTable, nullptr);
    EXPECT_EQ(savedTable->parent()->className(), u"TfrxMasterData"_qs);
    EXPECT_EQ(classesAndNames(*savedTable), kGrid);
    EXPECT_EQ(savedTable->attributes(), table->attributes());
    for (const TfrxComponent* o : table->allObjects())
        EXPECT_EQ(saved.FindObject(o->name())->attributes(), o->attributes())
            << o->name().toStdString();
    // the grid as the reader sees it: nine cells of 2.5 x 0.5 cm, the edited one in the middle
    const std::vector<TableCell> cells = tableGrid(*savedTable).cells;
    ASSERT_EQ(cells.size(), 9u);
    for (const TableCell& c : cells) {
        EXPECT_NEAR(c.rect.left(), c.column * 2.5 * kUnitsPerCm, 1e-3);
        EXPECT_NEAR(c.rect.top(), c.row * 0.5 * kUnitsPerCm, 1e-3);
        EXPECT_NEAR(c.rect.width(), 2.5 * kUnitsPerCm, 1e-3);
        EXPECT_NEAR(c.rect.height(), 0.5 * kUnitsPerCm, 1e-3);
    }
    EXPECT_EQ(cells[4].cell->prop(u"Text"_qs), u"Menge"_qs);

    // opened again, the designer draws it and its cells edit as before
    m_designer.reset();
    open(saved);
    TfrxComponent* reopened = saved.FindObject(u"TableObject1"_qs);
    EXPECT_EQ(canvas().objectRect(reopened).size(), QSizeF(7.5 * kUnitsPerCm, 1.5 * kUnitsPerCm));
    EXPECT_GT(inkIn(canvas().objectRect(reopened)), 200);
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {},
                       at(canvas().objectRect(reopened).topLeft() + QPointF(5, 5)));
    ASSERT_NE(textEditor(), nullptr);
    QTest::keyClicks(textEditor(), u"Artikel"_qs);
    QTest::keyClick(textEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saved.FindObject(u"TableCell1"_qs)->prop(u"Text"_qs), u"Artikel"_qs);
    m_designer.reset(); // before the report it shows
}

TEST_F(NewTableTest, TheInspectorOffersACellItsTextFontAndFrameButNoPlace) {
    TfrxComponent* table = placeTable();
    ASSERT_NE(table, nullptr);
    ObjectInspector* inspector = m_designer->inspector();
    ASSERT_NE(inspector, nullptr);
    // the table itself: its corner in cm, no size (its columns and rows make it)
    QStringList names = inspector->propertyNames();
    EXPECT_TRUE(names.contains(u"Left"_qs)) << names.join(u'|').toStdString();
    EXPECT_EQ(inspector->shownValue(u"Left"_qs), u"1"_qs);
    EXPECT_FALSE(names.contains(u"Width"_qs));
    // a cell picked in it
    click(report.FindObject(u"TableCell2"_qs));
    ASSERT_EQ(canvas().selection(),
              std::vector<TfrxComponent*>{report.FindObject(u"TableCell2"_qs)});
    names = inspector->propertyNames();
    for (const char* placed : {"Left", "Top", "Width", "Height", "Align", "ShiftMode"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(placed))) << placed;
    for (const char* own : {"Name", "Text", "Font", "Frame.Typ", "Fill.BackColor", "HAlign"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(own))) << own;
    EXPECT_EQ(inspector->shownValue(u"Frame.Typ"_qs), u"15"_qs);
}

} // namespace
} // namespace quandor::test
