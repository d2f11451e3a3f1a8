/*
 * Tests the selection page, where fields of a table are dragged from a tree into a filter grid
 * (Feldname, von, bis) and a sort grid (Feldname, Sortierung), and a picture removes the rows
 * dragged onto it. It also tests storing those grids in report variables and a full run through
 * the main form against a demo database. PageTest builds the widgets and three memory tables
 * itself and hands them to TSelectionPage. It replaces the page's BeginDrag hook so that a drag
 * only records its source, then delivers the enter and drop events by hand. SelectionRunTest
 * copies a demo report, writes an ini naming a database, adds four customers and starts TMainform
 * on the report.
 */
#include "app/mainform.h"
#include "app/savedselections.h"
#include "app/selectionpage.h"
#include "app/selectsql.h"
#include "platform/data/csvformat.h"
#include "platform/data/dataset.h"
#include "platform/data/memtable.h"
#include "platform/firebird/query.h"
#include "platform/report/model/objects.h"
#include "platform/report/model/report.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messagebox.h"
#include "testdb.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

// The page's widgets and tables as the main window makes them, in a window of their own.
class PageTest : public ::testing::Test {
  protected:
    // fields holds the listed fields, with their type word in column 1. The grids show selektion
    // and sortierung through dsSel and dsSort.
    TkbmMemTable fields, selektion, sortierung;
    TDataSource dsSel, dsSort;
    QWidget window;
    // The widgets are children of window and are deleted with it. Members are destroyed in reverse
    // order, so page goes before window and never outlives the widgets it was given.
    QTreeWidget* tree = new QTreeWidget(&window);
    TDBGridEh* selGrid = new TDBGridEh(&window);
    TDBGridEh* sortGrid = new TDBGridEh(&window);
    QLabel* image = new QLabel(QStringLiteral("Papierkorb"), &window);
    std::unique_ptr<TSelectionPage> page;
    // Set by the replaced BeginDrag hook and reset before each press, so nullptr means the press
    // started no drag.
    QWidget* dragged = nullptr; // the source of the last drag started

    void SetUp() override {
        DefineSelectionTables(fields, selektion, sortierung);
        // Opened before any drop, since a drop writes rows into these tables.
        for (TkbmMemTable* t : {&fields, &selektion, &sortierung})
            t->Open();
        dsSel.SetDataSet(&selektion);
        dsSort.SetDataSet(&sortierung);
        // drop() sends the source's objectName as the drag's payload, so these names are what tell
        // the page where a drag came from.
        tree->setObjectName(QStringLiteral("TV_Feldliste"));
        selGrid->setObjectName(QStringLiteral("GR_Selekton"));
        sortGrid->setObjectName(QStringLiteral("GR_Sort"));
        image->setObjectName(QStringLiteral("Image1"));
        // The cells must lie inside the shown window for visualItemRect and CellRect to give
        // clickable points; the window is resized to 570 by 360 to hold them all.
        tree->setGeometry(0, 0, 150, 300);
        selGrid->setGeometry(160, 0, 400, 150);
        sortGrid->setGeometry(160, 160, 400, 140);
        image->setGeometry(0, 310, 150, 40);
        // The column order here is the order rows() joins, e.g. "KUNDENNR|1|" for Feldname, von
        // and bis.
        selGrid->AddColumn(QStringLiteral("Feldname"), QString(), 107);
        selGrid->AddColumn(QStringLiteral("von"), QString(), 114);
        selGrid->AddColumn(QStringLiteral("bis"), QString(), 111);
        sortGrid->AddColumn(QStringLiteral("Feldname"), QString(), 206);
        // Two choices; new sort rows get "steigend", and the combo test expects exactly this count
        // of two.
        sortGrid->AddColumn(QStringLiteral("Sortierung"), QString(), 135).PickList =
            QStringList{QStringLiteral("steigend"), QStringLiteral("fallend")};
        selGrid->SetDataSource(&dsSel);
        sortGrid->SetDataSource(&dsSort);
        page = std::make_unique<TSelectionPage>(
            fields, selektion, sortierung,
            TSelectionPage::TWidgets{tree, selGrid, sortGrid, image});
        // No real drag loop runs, since that would wait for the mouse; the hook only notes which
        // widget started the drag.
        page->BeginDrag = [this](QWidget* source) { dragged = source; };
        std::vector<TFIBColumn> columns;
        // One column per SQL type. The table keeps this order, while the tree lists the names
        // sorted, as the first test shows.
        for (const auto& [name, type] : {std::pair{"KUNDENNR", fbsql::Long},
                                         {"PLZ", fbsql::Varying},
                                         {"ORT", fbsql::Varying},
                                         {"DATUM", fbsql::Timestamp},
                                         {"EIN_SEHR_LANGER_FELDNAME", fbsql::Text}}) {
            TFIBColumn c;
            c.Name = c.Alias = QString::fromLatin1(name);
            c.SQLType = type;
            columns.push_back(c);
        }
        page->FillFieldList(columns);
        window.resize(570, 360);
        // Shown so that mouse presses reach visible viewports and the item rectangles are valid.
        window.show();
    }

    QTreeWidgetItem* node(const QString& text) {
        // Without Qt::MatchRecursive, findItems searches only top-level items, so a child such as
        // "KIND" is never found here.
        const auto found = tree->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A left press on a node of the field list: the list starts dragging it.
    void pressNode(const QString& text, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = node(text);
        ASSERT_TRUE(item) << text.toStdString();
        dragged = nullptr;
        // Pressed at the centre of the item's rectangle, in viewport coordinates.
        QTest::mousePress(tree->viewport(), button, {}, tree->visualItemRect(item).center());
    }
    // Delivers a drag from `source` to `target` as the window system would: enter, then drop
    // when the target accepted. Returns whether it was accepted.
    static bool drop(QWidget* target, QWidget* source) {
        // The payload holds only the source's name, under the page's own MIME type, not the
        // dragged row or field.
        QMimeData mime;
        mime.setData(TSelectionPage::DragMimeType, source->objectName().toUtf8());
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // As with the window system, a target that refuses the enter event never gets the drop.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
    // Drags a field from the list into a grid (pressed, then dropped).
    bool dragField(const QString& name, TDBGridEh* grid) {
        pressNode(name);
        // When the press started no drag from the tree, no drop is sent and the call counts as
        // refused.
        if (dragged != tree) return false;
        return drop(grid->viewport(), tree);
    }
    // Joins each row's cell texts with '|'; empty cells leave adjacent bars, as in "PLZ||".
    static QStringList rows(TDBGridEh* grid) {
        QStringList out;
        for (int r = 0; r < grid->RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->ColumnCount(); ++c)
                cells << grid->CellText(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    // A click on the field column of a grid row.
    void clickField(TDBGridEh* grid, int row, Qt::MouseButton button) {
        dragged = nullptr;
        // Column 0 is Feldname, the only column on which presses start drags or toggle negation.
        QTest::mouseClick(grid->viewport(), button, {}, grid->CellRect(row, 0).center());
    }
};

TEST_F(PageTest, FieldListHoldsTheTableFieldsWithTheirTypeWords) {
    QStringList listed, types;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        listed << tree->topLevelItem(i)->text(0);
    // The tree is sorted by name, while the type words below follow the table's rows in the order
    // columns were filled.
    EXPECT_EQ(listed, (QStringList{"DATUM", "EIN_SEHR_LANGER_FELDNAME", "KUNDENNR", "ORT", "PLZ"}));
    for (fields.First(); !fields.Eof(); fields.Next())
        types << fields.Fields(1).AsString();
    // KUNDENNR Long gives Integer, PLZ and ORT Varying give String, DATUM Timestamp gives
    // DateTime, and the Text column also gives String.
    EXPECT_EQ(types, (QStringList{"Integer", "String", "String", "DateTime", "String"}));

    // The Long row differs from the integer rows only in its fifth value, -2, and maps to Float. A
    // Time column reads "DTime", as written.
    const std::vector<std::pair<TFIBColumn, QString>> words = {
        {{"", "", "", fbsql::Varying, 0, 0, 40, 0, true}, "String"},
        {{"", "", "", fbsql::Blob, 0, 1, 8, 0, true}, "String"},
        {{"", "", "", fbsql::Date, 0, 0, 4, 0, true}, "Date"},
        {{"", "", "", fbsql::Time, 0, 0, 4, 0, true}, "DTime"},
        {{"", "", "", fbsql::Timestamp, 0, 0, 8, 0, true}, "DateTime"},
        {{"", "", "", fbsql::Short, 0, 0, 2, 0, true}, "Integer"},
        {{"", "", "", fbsql::Int64, 0, 0, 8, 0, true}, "Integer"},
        {{"", "", "", fbsql::Long, -2, 0, 4, 0, true}, "Float"},
        {{"", "", "", fbsql::Double, 0, 0, 8, 0, true}, "Float"},
    };
    for (const auto& [column, word] : words)
        EXPECT_EQ(TypeWordOf(column), word);
}

TEST_F(PageTest, DropsIntoTheSelectionGrid) {
    ASSERT_TRUE(dragField("KUNDENNR", selGrid));
    // von="1" marks the first row so the next drop can be seen to land above it.
    selektion.Edit();
    selektion.FieldByName("von").SetAsString("1");
    selektion.Post();
    // the same field again: a new row right above the first one
    ASSERT_TRUE(dragField("KUNDENNR", selGrid));
    EXPECT_EQ(rows(selGrid), (QStringList{"KUNDENNR||", "KUNDENNR|1|"}));
    EXPECT_TRUE(dragField("PLZ", selGrid));
    // right click on the field column toggles the negation of the current row
    clickField(selGrid, 2, Qt::RightButton);
    EXPECT_EQ(rows(selGrid).last(), "!_PLZ||");
    clickField(selGrid, 2, Qt::RightButton);
    EXPECT_EQ(rows(selGrid).last(), "PLZ||");
    // Row 0 is clicked, but the current row is still PLZ, so PLZ is negated again and the KUNDENNR
    // rows stay as they are.
    clickField(selGrid, 0, Qt::RightButton); // not the row under the mouse: the current one
    EXPECT_EQ(rows(selGrid), (QStringList{"KUNDENNR||", "KUNDENNR|1|", "!_PLZ||"}));
    // None of these right clicks on the selection grid started a drag.
    EXPECT_EQ(dragged, nullptr);
    // with both KUNDENNR rows negated no row equals KUNDENNR: a new one goes to the end
    for (int r : {0, 1}) {
        // SetRecNo counts from 1 and makes row r current, because a right click acts on the
        // current row.
        selektion.SetRecNo(r + 1);
        clickField(selGrid, r, Qt::RightButton);
    }
    ASSERT_TRUE(dragField("KUNDENNR", selGrid));
    EXPECT_EQ(rows(selGrid),
              (QStringList{"!_KUNDENNR||", "!_KUNDENNR|1|", "!_PLZ||", "KUNDENNR||"}));
}

TEST_F(PageTest, DropsIntoTheSortGrid) {
    // The first drop gives "ORT|steigend"; the second is accepted, but the existing row is not
    // duplicated.
    ASSERT_TRUE(dragField("ORT", sortGrid));
    EXPECT_TRUE(dragField("ORT", sortGrid)); // accepted, but nothing changes
    EXPECT_EQ(rows(sortGrid), (QStringList{"ORT|steigend"}));
    ASSERT_TRUE(dragField("EIN_SEHR_LANGER_FELDNAME", sortGrid));
    // The 24-character name is stored cut to its first 20 characters. The second drop still adds a
    // row, unlike ORT above.
    ASSERT_TRUE(dragField("EIN_SEHR_LANGER_FELDNAME", sortGrid)); // the stored name is cut
    EXPECT_EQ(rows(sortGrid), (QStringList{"ORT|steigend", "EIN_SEHR_LANGER_FELD|steigend",
                                           "EIN_SEHR_LANGER_FELD|steigend"}));
    // After a drop the table stands on the row just added.
    EXPECT_EQ(sortierung.FieldByName("Feldname").AsString(), "EIN_SEHR_LANGER_FELD");
}

TEST_F(PageTest, WhatTheTargetsRefuse) {
    // This ORT row must survive every refused drop below, as the last check shows.
    ASSERT_TRUE(dragField("ORT", selGrid));
    // nothing lands on the field list, grids take no rows of grids, the picture no fields
    pressNode("PLZ");
    // PLZ's press made the tree the source, but the tree accepts nothing onto itself.
    EXPECT_FALSE(drop(tree->viewport(), tree));
    EXPECT_FALSE(drop(image, tree));
    EXPECT_FALSE(drop(sortGrid->viewport(), selGrid));
    EXPECT_FALSE(drop(selGrid->viewport(), sortGrid));
    // a node that is no field of the table
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"FREMD"}));
    pressNode("FREMD");
    EXPECT_EQ(dragged, tree);
    EXPECT_FALSE(drop(selGrid->viewport(), tree));
    // a node with children does not start a drag while it is selected; other buttons neither
    auto* parent = new QTreeWidgetItem(QStringList{"GRUPPE"});
    parent->addChild(new QTreeWidgetItem(QStringList{"KIND"}));
    tree->addTopLevelItem(parent);
    // While a node with children is current, a press on any other node starts no drag.
    tree->setCurrentItem(parent);
    pressNode("ORT");
    EXPECT_EQ(dragged, nullptr);
    tree->setCurrentItem(node("ORT"));
    // With a plain field current again, a right-button press still starts no drag.
    pressNode("PLZ", Qt::RightButton);
    EXPECT_EQ(dragged, nullptr);
    EXPECT_EQ(rows(selGrid), (QStringList{"ORT||"}));
}

TEST_F(PageTest, ThePictureRemovesTheDraggedRow) {
    // from empty grids the picture removes nothing
    EXPECT_TRUE(drop(image, selGrid));
    EXPECT_TRUE(drop(image, sortGrid));
    EXPECT_TRUE(selektion.IsEmpty() && sortierung.IsEmpty());
    for (const char* f : {"ORT", "PLZ", "DATUM"}) {
        ASSERT_TRUE(dragField(f, selGrid));
        ASSERT_TRUE(dragField(f, sortGrid));
    }
    // a left press on a selection row's field starts its drag and makes it current
    clickField(selGrid, 1, Qt::LeftButton);
    EXPECT_EQ(dragged, selGrid);
    EXPECT_TRUE(drop(image, selGrid));
    EXPECT_EQ(rows(selGrid), (QStringList{"ORT||", "DATUM||"}));
    // on the sort grid any button starts the drag
    clickField(sortGrid, 0, Qt::RightButton);
    EXPECT_EQ(dragged, sortGrid);
    EXPECT_TRUE(drop(image, sortGrid));
    EXPECT_EQ(rows(sortGrid), (QStringList{"PLZ|steigend", "DATUM|steigend"}));
    // a press outside the field column starts nothing
    dragged = nullptr;
    // Column 1 is von; a left press there starts no drag.
    QTest::mouseClick(selGrid->viewport(), Qt::LeftButton, {}, selGrid->CellRect(0, 1).center());
    EXPECT_EQ(dragged, nullptr);
}

TEST_F(PageTest, GridsEditValuesButNotFieldNamesAndDeleteAfterAsking) {
    ASSERT_TRUE(dragField("PLZ", selGrid));
    ASSERT_TRUE(dragField("ORT", sortGrid));
    selGrid->setFocus();
    // the field column stays closed to typing
    selGrid->setCurrentIndex(selGrid->model()->index(0, 0));
    QTest::keyClicks(selGrid, "X");
    EXPECT_EQ(rows(selGrid), (QStringList{"PLZ||"}));
    // typing opens "von"; Enter writes it and moves on to "bis"
    const QModelIndex von = selGrid->model()->index(0, 1);
    selGrid->setCurrentIndex(von);
    // The first key opens the editor with "1"; "0" follows, so the value becomes "10".
    QTest::keyClick(selGrid, '1');
    auto* editor = qobject_cast<QLineEdit*>(selGrid->indexWidget(von));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "0");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits from the event loop
    EXPECT_EQ(selGrid->currentIndex().column(), 2);
    // Enter moved the cursor to bis but left the record in edit mode.
    EXPECT_EQ(selektion.State(), dsEdit); // posted when the row is left or the page posts
    EXPECT_EQ(selektion.FieldByName("von").AsString(), "10");
    // a click into the next row posts this one and keeps the column clicked
    ASSERT_TRUE(dragField("ORT", selGrid));
    selGrid->setFocus();
    selektion.First();
    selektion.Edit();
    selektion.FieldByName("bis").SetAsString("20");
    // Leaving row 0 posts bis="20"; the clicked cell, row 1 column von, becomes current.
    QTest::mouseClick(selGrid->viewport(), Qt::LeftButton, {}, selGrid->CellRect(1, 1).center());
    EXPECT_EQ(selektion.State(), dsBrowse);
    EXPECT_EQ(selGrid->currentIndex(), selGrid->model()->index(1, 1));
    QTest::keyClick(selGrid, 'B');
    ASSERT_TRUE(selGrid->indexWidget(selGrid->model()->index(1, 1)));
    QTest::keyClick(selGrid->indexWidget(selGrid->model()->index(1, 1)), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Posts the row still in edit mode, so rows() shows the stored values.
    selektion.CheckBrowseMode();
    EXPECT_EQ(rows(selGrid), (QStringList{"PLZ|10|20", "ORT|B|"}));

    // the sort column offers its pick list
    const QModelIndex order = sortGrid->model()->index(0, 1);
    sortGrid->setCurrentIndex(order);
    // F2 opens the pick list as an editable combo box showing the current value.
    QTest::keyClick(sortGrid, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(sortGrid->indexWidget(order));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), "steigend");
    // The editable combo's line edit takes typed text; after Enter the sort row reads "fallend".
    QTest::keyClicks(box->lineEdit(), "fallend"); // typed over the value
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    sortierung.CheckBrowseMode();
    EXPECT_EQ(rows(sortGrid), (QStringList{"ORT|fallend"}));

    // Ctrl+Del asks first; No keeps the row, Yes deletes it
    QStringList asked;
    // Every message box during this scope is answered by the lambda, which records the box's text
    // and returns answer.
    int answer = mrNo;
    DialogResponderScope responder([&](QMessageBox& b) {
        asked << b.text();
        return answer;
    });
    // A plain Delete is not used here; only Ctrl+Del asks before deleting.
    QTest::keyClick(sortGrid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rows(sortGrid).size(), 1);
    answer = mrYes;
    QTest::keyClick(sortGrid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(rows(sortGrid).isEmpty());
    EXPECT_EQ(asked, (QStringList{"Datensatz löschen?", "Datensatz löschen?"}));
}

TEST_F(PageTest, SlotsAreVariablesOfTheReportAndKeepValuesAsTyped) {
    TfrxReport report;
    // Kunde is the report's only variable before the two slots are stored.
    report.Variables().AddVariable(QStringLiteral("Allgemein"), QStringLiteral("Kunde"), "1");
    TkbmCSVStreamFormat format;
    ASSERT_TRUE(dragField("PLZ", selGrid));
    ASSERT_TRUE(dragField("ORT", selGrid));
    ASSERT_TRUE(dragField("ORT", sortGrid));
    selektion.First();
    selektion.Edit();
    // A percent sign, a quote and a comma check that the stored text comes back unchanged.
    selektion.FieldByName("von").SetAsString("10%");
    selektion.FieldByName("bis").SetAsString(R"(a"b,c)");
    selektion.Post();

    StoreSelection(report, SelectVariableName(2), selektion, format);
    StoreSelection(report, SortVariableName(2), sortierung, format);
    const TfrxVariables& vars = report.Variables();
    // The slots follow Kunde at the end of the list, at indexes 1 and 2.
    ASSERT_EQ(vars.Count(), 3); // no category "Selektionen": at the end of the list
    EXPECT_EQ(vars.name(1), "SELECT2");
    EXPECT_EQ(vars.name(2), "SORT2");
    // The stored value is the table written in format's CSV text.
    EXPECT_TRUE(vars.value(1).startsWith("\"@@FILE VERSION@@\",\"251\""));
    // The same name replaces the value: the count stays 3 and both slots now hold the sort table.
    // The next line restores the selection slot.
    StoreSelection(report, SelectVariableName(2), sortierung, format); // replaced, not added
    EXPECT_EQ(vars.Count(), 3);
    EXPECT_EQ(vars.value(1), vars.value(2));
    StoreSelection(report, SelectVariableName(2), selektion, format);

    // into a report that has the category, after its last variable
    TfrxReport other;
    // A report that has the selection category, followed by another category, Sonst.
    other.Variables().AddCategory(kSelectionCategory);
    other.Variables().AddVariable(kSelectionCategory, QStringLiteral("SELECT0"), QString());
    other.Variables().AddCategory(QStringLiteral("Sonst"));
    StoreSelection(other, SortVariableName(0), sortierung, format);
    // SORT0 lands right after SELECT0, the category's last variable, ahead of Sonst.
    EXPECT_EQ(other.Variables().name(2), "SORT0");

    // the file keeps them; loading gives the rows back as typed
    QTemporaryDir dir;
    const QString file = dir.filePath("r.fr3");
    report.SaveToFile(file);
    TfrxReport loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    const QStringList before = rows(selGrid);
    selektion.EmptyTable();
    // The lower-case "select2" still finds SELECT2, and the rows return exactly as typed.
    EXPECT_FALSE(LoadSelection(loaded, QStringLiteral("select2"), selektion, format).isEmpty());
    EXPECT_EQ(rows(selGrid), before);
    EXPECT_EQ(rows(selGrid).first(), R"(PLZ|10%|a"b,c)");
    // a slot never stored empties the table
    EXPECT_TRUE(LoadSelection(loaded, SelectVariableName(5), selektion, format).isEmpty());
    EXPECT_TRUE(selektion.IsEmpty());
}

// ---------------------------------------------------------------- the page in the window

// The demo list report in a report folder, the demo database with three customers whose names
// begin with M, and the program started on the report.
class SelectionRunTest : public ::testing::Test {
  protected:
    // Holds bin, with the ini, and Reports, with the copied report; the run also writes its PDF
    // into bin.
    QTemporaryDir tmp;
    FormatSettingsScope formats{FormatSettings()};
    testdb::TempDatabase db{testdb::TempDatabase::Content::Demo, 100};
    QStringList messages;
    // Records every box's text and answers Ok, so no run blocks; most tests expect messages to
    // stay empty.
    DialogResponderScope responder{[this](QMessageBox& box) {
        messages << box.text();
        return static_cast<int>(mrOk);
    }};
    QString reports() const { return tmp.filePath(QStringLiteral("Reports")); }
    QString reportFile() const { return reports() + QStringLiteral("/KUN_Liste.fr3"); }

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The form gets bin/quandor as its program path, in the same folder as the ini that names
        // the database.
        QDir().mkpath(tmp.filePath(QStringLiteral("bin")));
        QDir().mkpath(reports());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUANDOR_SOURCE_DIR "/demo/reports/KUN_Liste.fr3"),
                                reportFile()));
        // Set to owner read and write so that storing a slot can write into the copy.
        QFile::setPermissions(reportFile(), QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(tmp.filePath(QStringLiteral("bin/Velmarix.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Only the database path; the line ends with "\r\n".
        ini.write("Datenpfad=" + db.path().toUtf8() + "\r\n");
        ini.close();
        testdb::Connection con(db.path());
        // Four names start with M or m. Maas in Aachen fails the ORT >= "BERLIN" condition of the
        // tests, which leaves 901 to 903.
        con.exec("INSERT INTO KUNDEN (NR, NAME, ORT) VALUES (901, 'Meier', 'Berlin')");
        con.exec("INSERT INTO KUNDEN (NR, NAME, ORT) VALUES (902, 'müller', 'Berlin')");
        con.exec("INSERT INTO KUNDEN (NR, NAME, ORT) VALUES (903, 'Mayer', 'Hamburg')");
        con.exec("INSERT INTO KUNDEN (NR, NAME, ORT) VALUES (904, 'Maas', 'Aachen')");
        // Committed so the form's own connection sees the new rows.
        con.tr->Commit();
    }

    std::unique_ptr<TMainform> start() {
        auto form = std::make_unique<TMainform>(QStringList{reportFile()},
                                                tmp.filePath(QStringLiteral("bin/quandor")));
        form->show();
        // Delivers the posted WM_REFRESH right away, so the report is loaded before the selection
        // tab is shown.
        QCoreApplication::sendPostedEvents(form.get(), TMainform::WM_REFRESH);
        form->PG_Control->setCurrentWidget(form->TS_Selektion);
        return form;
    }
    static QStringList rowsOf(TkbmMemTable& t) {
        QStringList out;
        // Moves the table's cursor and leaves it at Eof.
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList cells;
            for (int i = 0; i < t.FieldCount(); ++i)
                cells << t.Fields(i).AsString();
            out << cells.join(u'|');
        }
        return out;
    }
    // Runs sql in its own transaction on the form's connection and returns "NR NAME" for each row.
    static QStringList selectRows(TMainform& form, const QString& sql) {
        TpFIBTransaction tr(&form.IB_Main);
        tr.StartTransaction();
        TFIBQuery q(&form.IB_Main, &tr);
        q.setSQL(sql);
        q.ExecQuery();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("NR")).AsString() + u' ' +
                       q.FieldByName(QStringLiteral("NAME")).AsString();
        // The query's handle is freed before its transaction commits.
        q.FreeHandle();
        tr.Commit();
        return out;
    }
    static void set(TkbmMemTable& t, int recNo, const QString& field, const QString& value) {
        // recNo counts from 1.
        t.SetRecNo(recNo);
        t.Edit();
        t.FieldByName(field).SetAsString(value);
        t.Post();
    }
};

TEST_F(SelectionRunTest, SelectionRunsStoresInSlotTwoAndComesBackInANewInstance) {
    const QString plain = QStringLiteral("select * from KUNDEN where Upper(NAME) like 'M%' and "
                                         "Upper(ORT) >= 'BERLIN' order by NR desc");
    // Trace: von "m%" on NAME becomes Upper(NAME) like "M%"; von "Berlin" with no bis becomes
    // Upper(ORT) >= "BERLIN"; the NR sort row with "fallend" becomes "order by NR desc".
    const QString expectedSql =
        QStringLiteral(R"(SELECT * FROM KUNDEN where (((Upper(NAME) like "M%")) and )"
                       R"(((Upper(ORT) >= "BERLIN"))) order by NR desc)");
    QStringList selection, sort;
    {
        auto form = start();
        ASSERT_EQ(form->TA_Files.FieldByName("Tablename").AsString(), "KUN_Liste.fr3");
        // Storing stays disabled until the page has been loaded.
        EXPECT_FALSE(form->BT_Selspeichern->isEnabled());
        form->BT_SelLaden->click();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(form->BT_Selspeichern->isEnabled());
        // Button id 0 is checked at first; with it, loading finds no stored slot.
        EXPECT_EQ(form->RG_SelectButtons->checkedId(), 0);
        EXPECT_EQ(form->QueryName(), "IBXQuery1");
        EXPECT_FALSE(form->TV_Feldliste->findItems("NAME", Qt::MatchExactly).isEmpty());

        // Called directly with the field name to add the rows a drop would add.
        form->SelectionPage->GR_SelektonDragDrop("NAME");
        form->SelectionPage->GR_SelektonDragDrop("ORT");
        form->SelectionPage->GR_SortDragDrop("NR");
        set(form->TA_Selektion, 1, "von", "m%");
        set(form->TA_Selektion, 2, "von", "Berlin");
        // The sort row stays in edit mode; the run must post it, or the order would miss "desc".
        form->TA_Sortierung.Edit(); // left in edit mode: the run posts it
        form->TA_Sortierung.FieldByName("Sortierung").SetAsString("fallend");

        form->RunSelection("EXPORT");
        EXPECT_EQ(form->SelectSQL(), expectedSql);
        // The lines passed on with the run: the query's SQL under its component name, the database
        // path, the report's name and folder, and the output.
        EXPECT_EQ(form->CommandList().lines(),
                  (QStringList{"SQL_IBXQuery1=" + expectedSql, "Datenpfad=" + db.path(),
                               "Reportname=KUN_Liste.fr3", "Reportpfad=" + reports() + u'/',
                               "Ausgabe=EXPORT"}));
        const QStringList rows = selectRows(*form, form->SelectSQL());
        EXPECT_EQ(rows, (QStringList{"903 Mayer", "902 müller", "901 Meier"}));
        // The filtered rows match the plain SQL: 903, 902, 901, newest number first.
        EXPECT_EQ(rows, selectRows(*form, plain));

        // stored in slot 2 and written into the report file
        form->RG_SelectButtons->button(1)->setChecked(true);
        form->BT_Selspeichern->click();
        selection = rowsOf(form->TA_Selektion);
        sort = rowsOf(form->TA_Sortierung);
        EXPECT_EQ(selection, (QStringList{"NAME|m%|", "ORT|Berlin|"}));
        EXPECT_EQ(sort, (QStringList{"NR|fallend"}));
        // the SQL_ line reaches the report's query by its component name
        form->ApplyReportParams(form->CommandList().lines());
        auto* query = dynamic_cast<TfrxIBXQuery*>(
            form->ReportRun.Report.FindObject(QStringLiteral("IBXQuery1")));
        ASSERT_TRUE(query);
        EXPECT_EQ(query->sql(), expectedSql);
    }
    QFile saved(reportFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("SELECT1") && text.contains("SORT1")) << text.toStdString();
    EXPECT_FALSE(text.contains("SELECT0"));

    auto again = start();
    // The first click loads the slot whose button is checked at start, which was never stored, so
    // the table stays empty.
    again->BT_SelLaden->click(); // prepares the page and loads slot 1, which is empty
    EXPECT_TRUE(again->TA_Selektion.IsEmpty());
    again->RG_SelectButtons->button(1)->setChecked(true);
    again->BT_SelLaden->click();
    EXPECT_EQ(rowsOf(again->TA_Selektion), selection);
    EXPECT_EQ(rowsOf(again->TA_Sortierung), sort);
    again->RunSelection("EXPORT");
    EXPECT_EQ(again->SelectSQL(), expectedSql);
    // The restored grids build the same SQL and find the same rows as in the first instance.
    EXPECT_EQ(selectRows(*again, again->SelectSQL()), selectRows(*again, plain));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The run prints what the grids ask for: exactly those rows, in that order.
TEST_F(SelectionRunTest, ExportedRunHoldsExactlyTheSelectedRowsInOrder) {
    auto form = start();
    form->BT_SelLaden->click();
    form->SelectionPage->GR_SelektonDragDrop("NAME");
    form->SelectionPage->GR_SelektonDragDrop("ORT");
    form->SelectionPage->GR_SortDragDrop("NR");
    set(form->TA_Selektion, 1, "von", "m%");
    set(form->TA_Selektion, 2, "von", "Berlin");
    form->TA_Sortierung.Edit();
    form->TA_Sortierung.FieldByName("Sortierung").SetAsString("fallend");
    // Sorted by NR descending, the run should print Mayer, müller, Meier in that order.
    form->RunSelection("EXPORT");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    QProcess text;
    // pdftotext must be on the PATH; "-" sends the text to stdout.
    text.start(QStringLiteral("pdftotext"),
               {tmp.filePath(QStringLiteral("bin/KUN_Liste.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    const qsizetype mayer = pdf.indexOf(QStringLiteral("Mayer")),
                    mueller = pdf.indexOf(QStringLiteral("müller")),
                    meier = pdf.indexOf(QStringLiteral("Meier"));
    EXPECT_TRUE(mayer >= 0 && mayer < mueller && mueller < meier) << pdf.toStdString();
    // Maas matches NAME but fails the ORT condition.
    EXPECT_FALSE(pdf.contains(QStringLiteral("Maas"))) << pdf.toStdString();
}

// A value the database cannot convert stops the run with the database's message, shown in a
// box; nothing is written.
TEST_F(SelectionRunTest, RunErrorsAreShownInABoxAndNothingIsWritten) {
    auto form = start();
    form->BT_SelLaden->click();
    form->SelectionPage->GR_SelektonDragDrop("NR");
    set(form->TA_Selektion, 1, "von", "10) or (1=1");
    form->RunSelection("EXPORT");
    ASSERT_EQ(messages.size(), 1);
    // The one box names the report and carries the database's conversion error.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("KUN_Liste.fr3")) &&
                messages[0].contains(QStringLiteral("conversion error")))
        << messages[0].toStdString();
    // The run stopped before any output, so no PDF exists.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("bin/KUN_Liste.pdf"))));
}

} // namespace
