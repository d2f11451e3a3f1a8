// Editing in the designer with mouse and keyboard: selecting, moving, sizing, aligning,
// stacking, bands with their objects, the clipboard, undo of each step; and what the designer
// does with bad input: a folder it cannot write to, a script that does not parse, clipboard
// text that is not report objects, leaving with unsaved changes.
#include "designerfixture.h"

#include "platform/report/io/reportfile.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace quandor::test {
namespace {

using designer::kGridStep;

// A report with a title band (two texts and a line) and a master band (one text).
const char* const kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.15" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="75.5906" Left="0" Top="18.89765" Width="718.1107">
      <TfrxMemoView Name="Memo1" Left="18.89765" Top="7.55906" Width="151.1812" Height="18.89765" Text="Rechnung"/>
      <TfrxMemoView Name="Memo2" Left="226.7718" Top="37.7953" Width="94.48825" Height="18.89765" Text="[Datum]"/>
      <TfrxLineView Name="Line1" Left="0" Top="68.03154" Width="718.1107" Height="0" Frame.Typ="4"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="22.67718" Left="0" Top="117.16543" Width="718.1107" RowCount="3">
      <TfrxMemoView Name="Memo3" Left="0" Top="0" Width="120" Height="18.89765" Text="[Line#]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

class DesignerEditTest : public DesignerTextTest {
  protected:
    DesignerEditTest() : DesignerTextTest(kReport) {}
};

TEST_F(DesignerEditTest, ClicksShiftClicksAndRubberBandSelect) {
    TfrxComponent *memo1 = object("Memo1"), *memo2 = object("Memo2"), *line = object("Line1");
    click(memo1);
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{memo1});
    click(memo2, Qt::ShiftModifier);
    EXPECT_EQ(canvas().selection(), (std::vector<TfrxComponent*>{memo1, memo2}));
    click(memo1, Qt::ControlModifier);
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{memo2});
    // a rubber band from the title's free area catches what it touches, lines too
    const QRectF title = canvas().objectRect(object("ReportTitle1"));
    drag(at(title.topLeft() + QPointF(300, 1)), at(title.topLeft() + QPointF(2, 70)));
    std::vector<TfrxComponent*> caught = canvas().selection();
    std::sort(caught.begin(), caught.end());
    std::vector<TfrxComponent*> expected{memo1, memo2, line};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(caught, expected);
    // a plain click on a band's free area picks the band; Ctrl+A every object of the page
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, at(title.topLeft() + QPointF(600, 30)));
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{object("ReportTitle1")});
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(canvas().selection().size(), 4u);
}

TEST_F(DesignerEditTest, ArrowKeysMoveAndShiftArrowsResizeByOneGridStep) {
    TfrxComponent* memo = object("Memo1");
    click(memo);
    const double left = memo->left(), top = memo->top(), width = memo->width();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        double dLeft, dTop, dWidth;
    };
    const Case cases[] = {
        {Qt::Key_Right, {}, kGridStep, 0, 0},
        {Qt::Key_Down, {}, kGridStep, kGridStep, 0},
        {Qt::Key_Right, Qt::ShiftModifier, kGridStep, kGridStep, kGridStep},
        {Qt::Key_Left, Qt::ControlModifier, kGridStep - 1, kGridStep, kGridStep},
    };
    for (const Case& c : cases) {
        key(c.key, c.modifiers);
        EXPECT_NEAR(memo->left(), left + c.dLeft, 1e-6);
        EXPECT_NEAR(memo->top(), top + c.dTop, 1e-6);
        EXPECT_NEAR(memo->width(), width + c.dWidth, 1e-6);
    }
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->prop(u"Left"_qs), u"18.89765"_qs); // written back exactly as it was
    EXPECT_EQ(memo->prop(u"Width"_qs), u"151.1812"_qs);
    EXPECT_FALSE(m_designer->document().isModified());
}

TEST_F(DesignerEditTest, MouseDragsSnapToTheGridUnlessAltIsHeld) {
    TfrxComponent* memo = object("Memo1");
    const double left = memo->left(), top = memo->top();
    click(memo);
    // 2.3 grid steps to the right: lands on 2 steps; with Alt exactly where the mouse went
    const QPoint from = centreOf(memo);
    drag(from, from + QPoint(int(std::lround(2.3 * kGridStep)), 0));
    EXPECT_NEAR(memo->left(), left + 2 * kGridStep, 1e-6);
    EXPECT_NEAR(memo->top(), top, 1e-6);
    key(Qt::Key_Z, Qt::ControlModifier);
    drag(from, from + QPoint(9, 0), Qt::AltModifier);
    EXPECT_NEAR(memo->left(), left + 9, 1e-6);
    // the bottom right handle resizes
    key(Qt::Key_Z, Qt::ControlModifier);
    const QRectF r = canvas().objectRect(memo);
    drag(at(r.bottomRight()), at(r.bottomRight() + QPointF(4 * kGridStep, kGridStep)));
    EXPECT_NEAR(memo->width(), 151.1812 + 4 * kGridStep, 1e-3);
    EXPECT_NEAR(memo->height(), 18.89765 + kGridStep, 1e-3);
    EXPECT_NEAR(memo->left(), left, 1e-6);
}

TEST_F(DesignerEditTest, AlignSameSizeAndStacking) {
    TfrxComponent *memo1 = object("Memo1"), *memo2 = object("Memo2");
    struct Case {
        const char* action;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"Align0", [&] { return std::abs(memo2->left() - memo1->left()) < 1e-6; }},
        {"Align2", [&] { return std::abs(memo2->top() - memo1->top()) < 1e-6; }},
        {"Align6", [&] { return std::abs(memo2->width() - memo1->width()) < 1e-6; }},
    };
    for (const Case& c : cases) {
        click(memo1);
        click(memo2, Qt::ShiftModifier);
        trigger(c.action);
        EXPECT_TRUE(c.holds()) << c.action;
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(c.holds()) << c.action;
    }
    TfrxComponent* band = object("ReportTitle1");
    click(memo1);
    trigger("BringToFront");
    EXPECT_EQ(band->indexOf(memo1), band->childCount() - 1);
    click(memo1);
    trigger("SendToBack");
    EXPECT_EQ(band->indexOf(memo1), 0);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(band->indexOf(memo1), 0);
    EXPECT_EQ(band->indexOf(object("Line1")), 2);
}

TEST_F(DesignerEditTest, BandMovesWithItsObjectsAndStaysInPrintOrder) {
    TfrxComponent* title = object("ReportTitle1");
    TfrxComponent* master = object("MasterData1");
    TfrxComponent* memo = object("Memo3");
    // grab the master band's caption strip and drag it above the title: it moves with its
    // object, and arranging puts the bands back in print order, stacked with the caption gap
    QRectF r = canvas().objectRect(master);
    drag(at(r.topLeft() + QPointF(40, -8)), at(QPointF(r.left() + 40, 2)));
    EXPECT_NEAR(master->top(), title->top() + title->height() + designer::kBandGap, 1e-6);
    EXPECT_EQ(canvas().objectRect(memo).topLeft(), canvas().objectRect(master).topLeft());
    // its bottom edge resizes it
    r = canvas().objectRect(master);
    drag(at(r.bottomLeft() + QPointF(300, 0)), at(r.bottomLeft() + QPointF(300, 20 * kGridStep)));
    EXPECT_NEAR(master->height(), 22.67718 + 20 * kGridStep, 1e-3);
    EXPECT_EQ(memo->top(), 0);
    // a page header inserted now lands between title and data, all stacked without overlap
    click(object("ReportTitle1"));
    trigger("Insert_TfrxPageHeader");
    auto* page = dynamic_cast<TfrxReportPage*>(&canvas().page());
    std::vector<TfrxBand*> bands = page->bands();
    std::sort(bands.begin(), bands.end(), [](auto* a, auto* b) { return a->top() < b->top(); });
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0]->name(), u"ReportTitle1"_qs);
    EXPECT_EQ(bands[1]->className(), u"TfrxPageHeader"_qs);
    EXPECT_EQ(bands[2]->name(), u"MasterData1"_qs);
    for (size_t i = 1; i < bands.size(); ++i)
        EXPECT_GT(bands[i]->top(), bands[i - 1]->top() + bands[i - 1]->height());
}

TEST_F(DesignerEditTest, CutCopyPasteDeleteThroughReportXml) {
    TfrxComponent* memo = object("Memo2");
    click(memo);
    key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(u"<TfrxMemoView"_qs)) << copied.toStdString();
    // pasted into the selected band, under a new name, the copy's attributes otherwise equal
    click(object("Memo3"));
    key(Qt::Key_V, Qt::ControlModifier);
    TfrxComponent* master = object("MasterData1");
    ASSERT_EQ(master->childCount(), 2);
    TfrxComponent* pasted = master->child(1);
    EXPECT_EQ(pasted->name(), u"Memo4"_qs);
    EXPECT_EQ(dynamic_cast<TfrxCustomMemoView*>(pasted)->memoText(), u"[Datum]"_qs);
    EXPECT_EQ(pasted->prop(u"Left"_qs), memo->prop(u"Left"_qs));
    EXPECT_EQ(canvas().selection(), std::vector<TfrxComponent*>{pasted});
    // cut and delete take objects out; undo brings them back
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(master->childCount(), 1);
    click(object("Memo1"));
    key(Qt::Key_Delete);
    EXPECT_EQ(report.FindObject(u"Memo1"_qs), nullptr);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(report.FindObject(u"Memo1"_qs), nullptr);
    EXPECT_EQ(master->childCount(), 2);

    // into a second report (another designer)
    TfrxReport other;
    designer::ReportDesigner::addFirstPage(other);
    designer::ReportDesigner second(other);
    second.show();
    QApplication::setActiveWindow(&second);
    TfrxComponent* band = second.currentCanvas()->insertObject(u"TfrxMasterData"_qs);
    QTest::mouseClick(
        second.currentCanvas(), Qt::LeftButton, {},
        second.currentCanvas()->toWidget(second.currentCanvas()->objectRect(band).center()));
    QTest::keyClick(second.currentCanvas(), Qt::Key_V, Qt::ControlModifier);
    // the clipboard holds what was cut last: the pasted copy
    ASSERT_EQ(band->childCount(), 1);
    EXPECT_EQ(dynamic_cast<TfrxCustomMemoView*>(band->child(0))->memoText(), u"[Datum]"_qs);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DesignerEditTest, ClipboardTextThatIsNoReportChangesNothing) {
    const QStringList texts{u"Hallo Welt"_qs, u"<html><body>x</body></html>"_qs,
                            u"<?xml version=\"1.0\"?><TfrxReport>"_qs, QString()};
    click(object("Memo1"));
    for (const QString& text : texts) {
        boxes.clear();
        QApplication::clipboard()->setText(text);
        key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(boxes.size(), 1) << text.toStdString();
        EXPECT_TRUE(boxes[0].contains(u"keine Report-Objekte"_qs)) << boxes[0].toStdString();
        EXPECT_EQ(m_designer->document().undoStack().count(), 0);
        EXPECT_TRUE(m_designer->isVisible());
    }
}

TEST_F(DesignerEditTest, AFolderThatCannotBeWrittenKeepsTheDesignerOpenWithTheChanges) {
    click(object("Memo1"));
    key(Qt::Key_Right);
    // /proc takes no new files, whoever runs the test
    EXPECT_FALSE(m_designer->saveAs(u"/proc/quandor-designer-test.fr3"_qs));
    ASSERT_EQ(boxes.size(), 1);
    // plain text, as the box shows it: no markup, no escaped quotes
    EXPECT_TRUE(boxes[0].startsWith(u"Der Report konnte nicht gespeichert werden:\n"_qs))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(u"'/proc/quandor-designer-test.fr3'"_qs))
        << boxes[0].toStdString();
    EXPECT_TRUE(m_designer->document().isModified());
    EXPECT_TRUE(m_designer->isVisible());
    EXPECT_EQ(report.FileName(), dir.filePath(u"test.fr3"_qs));
    // leaving now asks; Cancel stays, No leaves without saving
    boxes.clear();
    answer = mrCancel;
    m_designer->close();
    EXPECT_EQ(boxes, QStringList{u"Änderungen speichern?"_qs});
    EXPECT_TRUE(m_designer->isVisible());
    answer = mrNo;
    m_designer->close();
    EXPECT_FALSE(m_designer->isVisible());
    EXPECT_FALSE(QFile::exists(dir.filePath(u"test.fr3"_qs)));
}

TEST_F(DesignerEditTest, LeavingWithYesSavesFirst) {
    click(object("Memo1"));
    key(Qt::Key_Down);
    answer = mrYes;
    m_designer->close();
    EXPECT_FALSE(m_designer->isVisible());
    TfrxReport saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.filePath(u"test.fr3"_qs)));
    EXPECT_NEAR(saved.FindObject(u"Memo1"_qs)->top(), 7.55906 + kGridStep, 1e-6);
}

TEST_F(DesignerEditTest, AScriptWithASyntaxErrorIsSavedAndTheErrorShown) {
    m_designer->showCode();
    auto* code = m_designer->findChild<QPlainTextEdit*>(u"ScriptText"_qs);
    ASSERT_NE(code, nullptr);
    code->setFocus();
    code->selectAll();
    code->insertPlainText(u"begin\n  x := ;\nend."_qs); // as pasted
    const QString file = dir.filePath(u"skript.fr3"_qs);
    ASSERT_TRUE(m_designer->saveAs(file));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(u"Zeile 2"_qs)) << boxes[0].toStdString();
    EXPECT_EQ(code->textCursor().blockNumber(), 1);
    TfrxReport saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    EXPECT_EQ(saved.ScriptText(), u"begin\r\n  x := ;\r\nend."_qs);
}

TEST_F(DesignerEditTest, EveryCommandIsInTheMenusWithAGermanCaptionAndTheCommonKeys) {
    const std::pair<const char*, const char*> keys[] = {
        {"Undo", "Ctrl+Z"},   {"Redo", "Ctrl+Y"},     {"Copy", "Ctrl+C"}, {"Paste", "Ctrl+V"},
        {"Cut", "Ctrl+X"},    {"Delete", "Del"},      {"Save", "Ctrl+S"}, {"SelectAll", "Ctrl+A"},
        {"MoveLeft", "Left"}, {"MoveRight", "Right"}, {"MoveUp", "Up"},   {"MoveDown", "Down"},
    };
    for (const auto& [name, sequence] : keys) {
        QAction* a = m_designer->action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(sequence))) << name;
    }
    // every action sits in a menu and is captioned in German (never its English object name)
    QSet<QAction*> inMenus;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            inMenus.insert(a);
            if (a->menu()) walk(a->menu());
        }
    };
    for (QMenu* menu : m_designer->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        walk(menu);
    int commands = 0;
    for (QAction* a : m_designer->findChildren<QAction*>()) {
        if (a->objectName().isEmpty()) continue;
        ++commands;
        EXPECT_TRUE(inMenus.contains(a)) << a->objectName().toStdString();
        EXPECT_FALSE(a->text().isEmpty());
        EXPECT_NE(a->text(), a->objectName());
    }
    EXPECT_GT(commands, 40);
}

} // namespace
} // namespace quandor::test
