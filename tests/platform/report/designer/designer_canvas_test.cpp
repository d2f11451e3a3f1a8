// The design surface with objects that belong somewhere: a text dragged into another band
// goes into it, the cells of a table object are picked and edited one by one, a dialog page
// is drawn as the window it runs in.
#include "designerfixture.h"

namespace quandor::test {
namespace {

using designer::kGridStep;

// A page header with three texts, a master band with a text and a table (two columns, two
// rows), and a dialog page with a caption.
const char* const kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.15" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxPageHeader Name="PageHeader1" Height="75.5906" Left="0" Top="18.89765" Width="718.1107">
      <TfrxMemoView Name="Memo1" Left="18.89765" Top="7.55906" Width="151.1812" Height="18.89765" Text="Kopf"/>
      <TfrxMemoView Name="Memo2" Left="226.7718" Top="3.77953" Width="94.48825" Height="18.89765" Text="[Date]"/>
      <TfrxMemoView Name="Memo3" Left="400" Top="45" Width="94.48825" Height="18.89765" Text="Unten"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Height="113.3859" Left="0" Top="113.3859" Width="718.1107" RowCount="3">
      <TfrxMemoView Name="Memo4" Left="0" Top="0" Width="120" Height="18.89765" Text="[Line#]"/>
      <TfrxTableObject Name="TableObject1" AllowVectorExport="True" Left="200" Top="30">
        <TfrxTableColumn Name="TableColumn1" Width="100" MinWidth="0" MaxWidth="100"/>
        <TfrxTableColumn Name="TableColumn2" Width="150" MinWidth="0" MaxWidth="150"/>
        <TfrxTableRow Name="TableRow1" MinHeight="0" MaxHeight="0" Height="25">
          <TfrxTableCell Name="TableCell1" Restrictions="8" Frame.Typ="15" HAlign="haCenter" Text="Art"/>
          <TfrxTableCell Name="TableCell2" Restrictions="8" Frame.Typ="15" Text="Betrag"/>
        </TfrxTableRow>
        <TfrxTableRow Name="TableRow2" MinHeight="0" MaxHeight="0" Height="30">
          <TfrxTableCell Name="TableCell3" Restrictions="8" Frame.Typ="15" Text=""/>
          <TfrxTableCell Name="TableCell4" Restrictions="8" Frame.Typ="15" Text="[Summe]"/>
        </TfrxTableRow>
      </TfrxTableObject>
    </TfrxMasterData>
  </TfrxReportPage>
  <TfrxDialogPage Name="DialogPage1" Caption="Auswahl" ClientHeight="120" ClientWidth="240" Height="158" Width="256">
    <TfrxButtonControl Name="Button1" Left="80" Top="60" Width="75" Height="25" Caption="OK" ModalResult="1"/>
  </TfrxDialogPage>
</TfrxReport>
)";

class DesignerCanvasTest : public DesignerTextTest {
  protected:
    DesignerCanvasTest() : DesignerTextTest(kReport) {
        document.LoadFromBytes(kReport, u"test.fr3"_qs);
    }
    // Saves and returns how the file differs from the original, as "element: attribute".
    QStringList savedDifferences() {
        const QString file = dir.filePath(u"saved.fr3"_qs);
        EXPECT_TRUE(m_designer->saveAs(file)) << boxes.join(u'\n').toStdString();
        TfrxXMLDocument saved;
        saved.LoadFromFile(file);
        QStringList out;
        compareXml(*document.root(), *saved.root(), QString(), out);
        out.removeIf([](const QString& d) { return d.endsWith(u"ReportOptions.LastChange"_qs); });
        return out;
    }
    TfrxXMLDocument document; // the file as read
};

TEST_F(DesignerCanvasTest, ATextDraggedIntoAnotherBandMovesIntoIt) {
    TfrxComponent *memo = object("Memo1"), *header = object("PageHeader1"),
                  *master = object("MasterData1");
    const TfrxXMLAttributes original = memo->attributes();
    const QRectF from = canvas().objectRect(memo), band = canvas().objectRect(master);
    // freely (Alt), so that the new place is exactly where the mouse went
    const int pixels = int(std::lround((band.top() + 40 - from.top()) * canvas().zoom()));
    click(memo);
    drag(centreOf(memo), centreOf(memo) + QPoint(0, pixels), Qt::AltModifier);
    const double top = from.top() + pixels / canvas().zoom() - band.top();
    ASSERT_EQ(memo->parent(), master);
    EXPECT_EQ(master->indexOf(memo), master->childCount() - 1);
    EXPECT_EQ(header->childCount(), 2);
    EXPECT_NEAR(memo->top(), top, 1e-6);
    EXPECT_EQ(memo->prop(u"Left"_qs), u"18.89765"_qs);
    EXPECT_NEAR(canvas().objectRect(memo).top(), from.top() + pixels / canvas().zoom(), 1e-6);
    EXPECT_EQ(m_designer->document().undoStack().count(), 1);

    // the file has it last inside the data band, its Top counted from the band, the rest of
    // it as it was
    ASSERT_TRUE(m_designer->saveAs(dir.filePath(u"saved.fr3"_qs)));
    TfrxReport saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.filePath(u"saved.fr3"_qs)));
    TfrxComponent* savedMemo = saved.FindObject(u"Memo1"_qs);
    ASSERT_NE(savedMemo, nullptr);
    EXPECT_EQ(savedMemo->parent()->name(), u"MasterData1"_qs);
    EXPECT_EQ(savedMemo->parent()->indexOf(savedMemo), 2);
    EXPECT_NEAR(savedMemo->top(), top, 1e-6);
    TfrxXMLAttributes rest = savedMemo->attributes(), originalRest = original;
    rest.remove(u"Top"_qs);
    originalRest.remove(u"Top"_qs);
    EXPECT_EQ(rest, originalRest);
    std::vector<QString> headerNames;
    for (const TfrxComponent* o : saved.FindObject(u"PageHeader1"_qs)->children())
        headerNames.push_back(o->name());
    EXPECT_EQ(headerNames, (std::vector<QString>{u"Memo2"_qs, u"Memo3"_qs}));

    // undo: back in the header, first as before, exactly as it was; redo: in the band again
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(memo->parent(), header);
    EXPECT_EQ(header->indexOf(memo), 0);
    EXPECT_EQ(memo->attributes(), original);
    EXPECT_EQ(master->childCount(), 2);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->parent(), master);
    EXPECT_NEAR(memo->top(), top, 1e-6);
}

TEST_F(DesignerCanvasTest, OfTwoDraggedTextsOnlyTheOneLandingInAnotherBandChangesBands) {
    TfrxComponent *memo1 = object("Memo1"), *memo3 = object("Memo3"),
                  *header = object("PageHeader1"), *master = object("MasterData1");
    // Memo3's top (45) goes below the header's end (75.6), Memo1's (7.6) stays above it
    const double dy = 16 * kGridStep;
    click(memo1);
    click(memo3, Qt::ShiftModifier);
    drag(centreOf(memo3), centreOf(memo3) + QPoint(0, int(std::lround(dy * canvas().zoom()))));
    EXPECT_EQ(memo1->parent(), header);
    EXPECT_NEAR(memo1->top(), 7.55906 + dy, 1e-6);
    ASSERT_EQ(memo3->parent(), master);
    EXPECT_NEAR(canvas().objectRect(memo3).top(), canvas().objectRect(header).top() + 45 + dy,
                1e-6);
    // one step undoes both, and the header's order is as before
    key(Qt::Key_Z, Qt::ControlModifier);
    const std::vector<TfrxComponent*> order{memo1, object("Memo2"), memo3};
    EXPECT_EQ(header->children(), order);
    EXPECT_EQ(memo1->prop(u"Top"_qs), u"7.55906"_qs);
    EXPECT_EQ(memo3->prop(u"Top"_qs), u"45"_qs);
}

TEST_F(DesignerCanvasTest, ATextWhoseTopStaysInItsBandStaysThere) {
    TfrxComponent* memo = object("Memo4");
    click(memo);
    // down by a grid step and to the right: still inside the data band, in its place there
    drag(centreOf(memo),
         centreOf(memo) + QPoint(40, int(std::lround(kGridStep * canvas().zoom()))));
    EXPECT_EQ(memo->parent(), object("MasterData1"));
    EXPECT_EQ(object("MasterData1")->indexOf(memo), 0);
    EXPECT_NEAR(memo->top(), kGridStep, 1e-6);
}

TEST_F(DesignerCanvasTest, ATableIsDrawnAsItsGridOfCells) {
    TfrxComponent* table = object("TableObject1");
    const QRectF r = canvas().objectRect(table);
    EXPECT_EQ(r.size(), QSizeF(250, 55));
    EXPECT_EQ(canvas().objectRect(object("TableCell4")),
              QRectF(r.topLeft() + QPointF(100, 25), QSizeF(150, 30)));
    // its frames and texts are on the canvas; the same area beside it is empty
    EXPECT_GT(inkIn(r), 200);
    EXPECT_EQ(inkIn(r.translated(r.width() + 10, 0)), 0);
    EXPECT_EQ(canvas().objectAt(r.center()), table);
}

TEST_F(DesignerCanvasTest, AClickIntoASelectedTablePicksTheCellAndArrowsGoFromCellToCell) {
    TfrxComponent* table = object("TableObject1");
    click(object("TableCell2"));
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{table});
    click(object("TableCell2"));
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{object("TableCell2")});
    click(object("TableCell3"));
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{object("TableCell3")});
    struct Case {
        int key;
        const char* selected;
    };
    const Case cases[] = {
        {Qt::Key_Right, "TableCell4"}, {Qt::Key_Right, "TableCell4"}, // at the edge it stays
        {Qt::Key_Up, "TableCell2"},    {Qt::Key_Left, "TableCell1"},
        {Qt::Key_Up, "TableCell1"},    {Qt::Key_Down, "TableCell3"},
    };
    for (const Case& c : cases) {
        key(c.key);
        EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{object(c.selected)})
            << c.selected;
    }
    // from the table, Enter goes into its first cell
    key(Qt::Key_Escape);
    click(table);
    ASSERT_EQ(canvas().selection(), std::vector<TfrxComponent*>{table});
    key(Qt::Key_Return);
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{object("TableCell1")});
    // arrows and sizing never give a cell a place of its own
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(object("TableCell4")->hasProp(u"Left"_qs));
    EXPECT_FALSE(object("TableCell4")->hasProp(u"Width"_qs));
    EXPECT_EQ(m_designer->document().undoStack().count(), 0);
}

TEST_F(DesignerCanvasTest, ACellIsEditedInPlaceUndoneAndSavedWithNothingElseChanged) {
    TfrxComponent* cell = object("TableCell2");
    // a double click on the table edits the cell under the mouse
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, centreOf(cell));
    QPlainTextEdit* editor = textEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), u"Betrag"_qs);
    EXPECT_LE(
        (editor->geometry().topLeft() - at(canvas().objectRect(cell).topLeft())).manhattanLength(),
        2);
    editor->selectAll();
    QTest::keyClicks(editor, u"Summe netto"_qs);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(textEditor(), nullptr);
    EXPECT_EQ(cell->prop(u"Text"_qs), u"Summe netto"_qs);

    // F2 on a picked cell opens it too; Escape leaves it as it was
    click(object("TableCell3"));
    ASSERT_EQ(canvas().selection(), std::vector<TfrxComponent*>{object("TableCell3")});
    trigger("EditText");
    ASSERT_NE(textEditor(), nullptr);
    QTest::keyClicks(textEditor(), u"verworfen"_qs);
    QTest::keyClick(textEditor(), Qt::Key_Escape);
    EXPECT_EQ(object("TableCell3")->prop(u"Text"_qs), QString());

    EXPECT_EQ(savedDifferences(),
              QStringList{u"/TfrxReport/TfrxReportPage[Page1]/TfrxMasterData[MasterData1]/"
                          "TfrxTableObject[TableObject1]/TfrxTableRow[TableRow1]/"
                          "TfrxTableCell[TableCell2]: Text"_qs});
    TfrxReport saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.filePath(u"saved.fr3"_qs)));
    EXPECT_EQ(saved.FindObject(u"TableCell2"_qs)->prop(u"Text"_qs), u"Summe netto"_qs);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell->prop(u"Text"_qs), u"Betrag"_qs);
    EXPECT_TRUE(savedDifferences().isEmpty()) << savedDifferences().join(u'\n').toStdString();
}

TEST_F(DesignerCanvasTest, DeletingACellEmptiesItAndTheTableMovesAsAWhole) {
    TfrxComponent *table = object("TableObject1"), *cell = object("TableCell4");
    click(cell);
    click(cell);
    key(Qt::Key_Delete);
    EXPECT_EQ(cell->parent(), object("TableRow2"));
    EXPECT_EQ(cell->prop(u"Text"_qs), QString());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell->prop(u"Text"_qs), u"[Summe]"_qs);
    // dragging the selected table moves it; its cells keep having no geometry
    const QRectF before = canvas().objectRect(cell);
    drag(centreOf(cell), centreOf(cell) + QPoint(int(std::lround(2 * kGridStep)), 0));
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{table});
    EXPECT_NEAR(table->left(), 200 + 2 * kGridStep, 1e-6);
    EXPECT_NEAR(canvas().objectRect(cell).left(), before.left() + 2 * kGridStep, 1e-6);
    EXPECT_EQ(savedDifferences(),
              QStringList{u"/TfrxReport/TfrxReportPage[Page1]/TfrxMasterData[MasterData1]/"
                          "TfrxTableObject[TableObject1]: Left"_qs});
}

TEST_F(DesignerCanvasTest, ATableIsCopiedAndPastedWithItsCellsUnderNewNames) {
    click(object("TableObject1"));
    key(Qt::Key_C, Qt::ControlModifier);
    click(object("Memo2"));
    key(Qt::Key_V, Qt::ControlModifier);
    TfrxComponent* header = object("PageHeader1");
    ASSERT_EQ(header->childCount(), 4);
    TfrxComponent* pasted = header->child(3);
    EXPECT_EQ(pasted->name(), u"TableObject2"_qs);
    EXPECT_EQ(canvas().objectRect(pasted).size(), QSizeF(250, 55));
    const std::vector<TfrxComponent*> cells = pasted->allObjects();
    ASSERT_EQ(cells.size(), 8u); // two columns, two rows, four cells
    for (const TfrxComponent* o : cells)
        EXPECT_EQ(report.FindObject(o->name()), o) << o->name().toStdString();
    // a cell of the copy is edited on its own
    click(pasted);
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {},
                       at(canvas().objectRect(pasted).topLeft() + QPointF(5, 5)));
    ASSERT_NE(textEditor(), nullptr);
    EXPECT_EQ(textEditor()->toPlainText(), u"Art"_qs);
    QTest::keyClicks(textEditor(), u"Kopie"_qs);
    QTest::keyClick(textEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dynamic_cast<TfrxCustomMemoView*>(pasted->child(2)->child(0))->memoText(),
              u"Kopie"_qs);
    EXPECT_EQ(object("TableCell1")->prop(u"Text"_qs), u"Art"_qs);
}

TEST_F(DesignerCanvasTest, NewObjectsWriteLengthsWithTheFilesDecimalPoint) {
    // the file writes "18.89765": a new text, a new table with its grid and the band grown
    // for them write theirs alike
    TfrxComponent* master = object("MasterData1");
    const QPointF corner = canvas().objectRect(master).topLeft();
    std::vector<TfrxComponent*> placed = {
        canvas().insertObject(u"TfrxMemoView"_qs, corner + QPointF(480, 4 * kGridStep)),
        canvas().insertObject(u"TfrxTableObject"_qs, corner + QPointF(460, 100))};
    ASSERT_NE(placed[0], nullptr);
    ASSERT_NE(placed[1], nullptr);
    EXPECT_GT(master->height(), 113.3859 + 40);
    const std::vector<TfrxComponent*> grid = placed[1]->allObjects();
    placed.insert(placed.end(), grid.begin(), grid.end());
    placed.push_back(master);
    for (const TfrxComponent* o : placed)
        for (const char* name : {"Left", "Top", "Width", "Height", "MaxWidth"}) {
            const QString value = o->prop(QString::fromLatin1(name));
            EXPECT_FALSE(value.contains(u','))
                << o->name().toStdString() << " " << name << "=" << value.toStdString();
        }
    EXPECT_EQ(placed[2]->prop(u"Width"_qs), u"94.48825"_qs);
}

TEST_F(DesignerCanvasTest, ADialogPageIsDrawnAsAWindowWithItsCaption) {
    auto* dialog = dynamic_cast<TfrxDialogPage*>(object("DialogPage1"));
    ASSERT_TRUE(m_designer->showPage(dialog));
    // the controls sit in the client area below the title bar, where a click finds them
    const QRectF button = canvas().objectRect(object("Button1"));
    const QPointF client = canvas().originOf(dialog);
    EXPECT_GT(client.y(), 20);
    EXPECT_EQ(button.topLeft(), client + QPointF(80, 60));
    EXPECT_EQ(canvas().sheetSize().height(), client.y() + 120 + client.x());
    EXPECT_EQ(canvas().objectAt(button.center()), object("Button1"));
    // a dark bar with the caption in white, or the program's name as the run shows an
    // untitled window; a longer caption shows more letters
    const QRectF bar(QPointF(0, 0), QSizeF(canvas().sheetSize().width(), client.y() - 4));
    EXPECT_GT(inkIn(bar), bar.width() * bar.height() * 0.7);
    const int letters = inkIn(bar, true);
    EXPECT_GT(letters, 30);
    EXPECT_EQ(designer::DesignCanvas::dialogTitle(*dialog), u"Auswahl"_qs);
    m_designer->document().setProperty({dialog}, u"Caption"_qs,
                                       u"Auswahl der Agenten und Zeiträume"_qs);
    EXPECT_GT(inkIn(bar, true), 2 * letters);
    m_designer->document().setProperty({dialog}, u"Caption"_qs, QString());
    EXPECT_EQ(designer::DesignCanvas::dialogTitle(*dialog), QApplication::applicationDisplayName());
}

} // namespace
} // namespace quandor::test
