/*
 * Checks TDBGridEh showing a TkbmMemTable through a TDataSource. The fixture builds a table of
 * three file names and sizes, adds two columns and shows the grid. The tests follow how the grid
 * reflects filters, sorts, edits and the dataset's current record, and how titles, sort markers
 * and mouse positions behave. Changes are made only on the table, and the grid is expected to
 * follow them without further calls.
 */
#include "platform/data/memtable.h"
#include "platform/ui/dbgrid.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

struct GridFixture : ::testing::Test {
    TkbmMemTable table;
    TDataSource source{&table};
    TDBGridEh grid;

    // Rows go in as b, A, ab with sizes 1234567, 12 and 4096. The tests rely on that order, and
    // First() leaves row 0 current.
    void SetUp() override {
        table.FieldDefs().Add(u"Name"_qs, ftString, 20);
        table.FieldDefs().Add(u"Size"_qs, ftInteger);
        table.Open();
        for (auto [name, size] :
             {std::pair{u"b.fr3"_qs, 1234567}, {u"A.fr3"_qs, 12}, {u"ab.fr3"_qs, 4096}}) {
            table.Append();
            table.FieldByName(u"Name"_qs).SetAsString(name);
            table.FieldByName(u"Size"_qs).SetAsInteger(size);
            table.Post();
        }
        table.First();
        // An empty title makes the header show the field name, as the first test expects.
        grid.AddColumn(u"Name"_qs, QString(), 100);
        TColumnEh& size = grid.AddColumn(u"Size"_qs, u"Grösse"_qs, 60);
        // "#,##0" groups thousands, giving "1.234.567" under the current settings.
        size.DisplayFormat = u"#,##0"_qs;
        size.TitleAlignment = Qt::AlignCenter;
        // Called after the column objects were edited so that the grid applies those edits.
        grid.ColumnsChanged();
        grid.SetDataSource(&source);
        grid.resize(300, 200);
        grid.show();
    }
    // Reads one column's text for every row the grid currently has, so the result follows filter
    // and sort.
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < grid.RowCount(); ++r)
            out << grid.CellText(r, c);
        return out;
    }
};

} // namespace

TEST_F(GridFixture, ShowsRowsWithTitlesWidthsAndDisplayFormat) {
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(column(0), (QStringList{u"b.fr3"_qs, u"A.fr3"_qs, u"ab.fr3"_qs}));
    // The display format applies only to the Size column; 12 gets no separator.
    EXPECT_EQ(column(1), (QStringList{u"1.234.567"_qs, u"12"_qs, u"4.096"_qs}));
    const QAbstractItemModel* m = grid.model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), u"Name"_qs);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), u"Grösse"_qs);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 100);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 60);
    // Numbers stand right, texts left.
    EXPECT_TRUE(m->data(m->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);
    EXPECT_TRUE(m->data(m->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignLeft);
    // Columns are read-only unless told otherwise: typing opens no cell.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    // Typing a letter into the current cell would open an editor on an editable column; no index
    // widget means none opened.
    grid.setCurrentIndex(m->index(0, 0));
    QTest::keyClick(&grid, Qt::Key_X);
    EXPECT_EQ(grid.indexWidget(m->index(0, 0)), nullptr);
}

TEST_F(GridFixture, FollowsFilterSortAndEmptying) {
    table.SetFilterText(u"(Name = 'a*')"_qs);
    table.SetFiltered(true);
    EXPECT_EQ(column(0), (QStringList{u"ab.fr3"_qs})); // case counts in the filter
    table.SetFiltered(false);
    // Sorting on Size with true puts the largest first: 1234567, 4096, 12.
    table.SortOn(u"Size"_qs, true);
    EXPECT_EQ(column(0), (QStringList{u"b.fr3"_qs, u"ab.fr3"_qs, u"A.fr3"_qs}));
    // Without the flag, names ascend: A, ab, b.
    table.SortOn(u"Name"_qs);
    EXPECT_EQ(column(0), (QStringList{u"A.fr3"_qs, u"ab.fr3"_qs, u"b.fr3"_qs}));
    // The appended record has no Size. It shows at row 0 because the sort on Name stays in effect
    // and "0" sorts before "A".
    table.Append();
    table.FieldByName(u"Name"_qs).SetAsString(u"0.fr3"_qs);
    table.Post();
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.CellText(0, 0), u"0.fr3"_qs);
    // With no rows, CurrentRow is -1, and closing the table leaves the grid empty rather than
    // failing.
    table.EmptyTable();
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.CurrentRow(), -1);
    table.Close();
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST_F(GridFixture, CurrentRowAndDatasetMoveTogether) {
    EXPECT_EQ(grid.CurrentRow(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // Moving the dataset moves the grid's current index with it.
    table.Next();
    table.Next();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    table.First();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // A click on a row moves the dataset there.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(1, 0).center());
    // Row 1 holds A.fr3 in the insertion order b, A, ab.
    EXPECT_EQ(table.FieldByName(u"Name"_qs).AsString(), u"A.fr3"_qs);
    EXPECT_EQ(grid.CurrentRow(), 1);
    // Drawing other rows leaves the dataset's record alone.
    (void)grid.CellText(2, 0);
    EXPECT_EQ(table.FieldByName(u"Name"_qs).AsString(), u"A.fr3"_qs);
    // Posting an edit to the current record refreshes the cell without any call on the grid.
    table.Edit();
    table.FieldByName(u"Name"_qs).SetAsString(u"Z.fr3"_qs);
    table.Post();
    EXPECT_EQ(grid.CellText(1, 0), u"Z.fr3"_qs);
}

TEST_F(GridFixture, TitleClickDoubleClickAndMarkers) {
    std::vector<int> titles;
    int doubles = 0;
    // The callbacks record each clicked column index and count double clicks.
    grid.OnTitleClick = [&](TDBGridEh&, int c) { titles.push_back(c); };
    grid.OnDblClick = [&](TDBGridEh&) { ++doubles; };
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      grid.TitleRect(1).center());
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      grid.TitleRect(0).center());
    // Title clicks arrive in click order, carrying header column indexes.
    EXPECT_EQ(titles, (std::vector<int>{1, 0}));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(2, 0).center());
    EXPECT_EQ(doubles, 1);

    // A grid sorts by one column: one marker, drawn in that title.
    const QImage plain = grid.horizontalHeader()->grab().toImage();
    // The grabs before and after show that the marker changes the header image.
    grid.SetSortMarker(1, TSortMarker::Down);
    const QImage down = grid.horizontalHeader()->grab().toImage();
    EXPECT_NE(plain, down);
    // Setting a marker on column 0 clears column 1's, so only one column carries a marker.
    grid.SetSortMarker(0, TSortMarker::Down);
    EXPECT_EQ(grid.Columns(0).SortMarker, TSortMarker::Down);
    EXPECT_EQ(grid.Columns(1).SortMarker, TSortMarker::None);

    // The marker stands beside the title text, never over it: up and down differ only right
    // of the text's room, which the marker narrows.
    const QRect whole = grid.TitleRect(1); // before any marker
    const int textRight = grid.TitleTextRect(1).right();
    EXPECT_GE(textRight, whole.right() - 12); // no marker: nearly the whole title
    grid.SetSortMarker(1, TSortMarker::Down);
    const QImage shownDown = grid.horizontalHeader()->grab().toImage();
    const QRect marked = grid.TitleRect(1);
    // With the marker, at least 12 pixels at the title's right are kept out of the text rect.
    EXPECT_LE(grid.TitleTextRect(1).right(), marked.right() - 12);
    grid.SetSortMarker(1, TSortMarker::Up);
    const QImage shownUp = grid.horizontalHeader()->grab().toImage();
    // Compares the Down and Up grabs pixel by pixel. Every differing pixel must lie right of the
    // text rect and inside column 1's title, and at least one must differ.
    int differing = 0;
    for (int y = 0; y < shownUp.height(); ++y)
        for (int x = 0; x < shownUp.width(); ++x)
            if (shownUp.pixel(x, y) != shownDown.pixel(x, y)) {
                ++differing;
                EXPECT_GT(x, grid.TitleTextRect(1).right()) << x << "," << y;
                EXPECT_LE(x, marked.right()) << x << "," << y;
            }
    EXPECT_GT(differing, 0);

    // The title stays whole beside the marker: a narrow column widens, a wide one keeps its
    // width.
    const int title = grid.horizontalHeader()->fontMetrics().horizontalAdvance(u"Grösse"_qs);
    // Each round calls SetSortMarker(-1, None), sets the width, then marks column 1. At 20 and 60
    // the title must widen until the text rect fits "Grösse"; at 150 it keeps exactly 150.
    for (const int width : {20, 60, 150}) {
        grid.SetSortMarker(-1, TSortMarker::None);
        grid.Columns(1).Width = width;
        grid.ColumnsChanged();
        grid.SetSortMarker(1, TSortMarker::Down);
        EXPECT_GE(grid.TitleTextRect(1).width(), title) << width;
        EXPECT_GE(grid.TitleRect(1).width(), width);
        if (width == 150) {
            EXPECT_EQ(grid.TitleRect(1).width(), 150);
        }
    }
}

TEST_F(GridFixture, MouseCoordCountsIndicatorAndTitleRow) {
    // CellRect is in viewport coordinates while MouseCoord takes grid coordinates, hence mapTo.
    const QPoint inCell = grid.viewport()->mapTo(&grid, grid.CellRect(1, 1).center());
    const TGridCoord c = grid.MouseCoord(inCell);
    // Cell (1,1) gives X 2 and Y 2: the indicator column adds one to X, and the title row adds one
    // to Y.
    EXPECT_EQ(c.X, 2);
    EXPECT_EQ(c.Y, 2);
    const QPoint inTitle = grid.horizontalHeader()->mapTo(&grid, grid.TitleRect(0).center());
    // In the title, Y is 0, and column 0 is X 1.
    EXPECT_EQ(grid.MouseCoord(inTitle).Y, 0);
    EXPECT_EQ(grid.MouseCoord(inTitle).X, 1);
    // A point left of the grid gives X -1.
    EXPECT_EQ(grid.MouseCoord(QPoint(-5, 3)).X, -1);
}
