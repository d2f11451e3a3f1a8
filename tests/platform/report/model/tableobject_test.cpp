// Reading a table object's grid: each cell's place from its column's and row's lengths, the
// table's size from them all, whatever the file's decimal separator.
#include "platform/report/model/tableobject.h"

#include <gtest/gtest.h>

namespace quandor {
namespace {

// The expected position of one cell: its row index, its column index and its rectangle.
struct Place {
    int row, column;
    QRectF rect;
};
// Lengths stay strings, as the file holds them. cellsPerRow may exceed the number of columns.
struct GridCase {
    const char* what;
    std::vector<QString> widths, heights;
    int cellsPerRow;
    QSizeF size;
    std::vector<Place> places;
};

// Columns are inserted first and then the rows with their cells, so row r is child widths.size() +
// r of the table.
std::unique_ptr<TfrxComponent> table(const GridCase& c) {
    auto t = std::make_unique<TfrxComponent>(QStringLiteral("TfrxTableObject"));
    for (const QString& w : c.widths)
        t->insertChild(std::make_unique<TfrxComponent>(QStringLiteral("TfrxTableColumn")))
            ->setProp(QStringLiteral("Width"), w);
    for (const QString& h : c.heights) {
        TfrxComponent* row =
            t->insertChild(std::make_unique<TfrxComponent>(QStringLiteral("TfrxTableRow")));
        row->setProp(QStringLiteral("Height"), h);
        for (int i = 0; i < c.cellsPerRow; ++i)
            row->insertChild(std::make_unique<TfrxComponent>(QStringLiteral("TfrxTableCell")));
    }
    return t;
}

TEST(TableObject, GridOfColumnsAndRows) {
    // First case: "10,5" and "20.25" give 10.5 and 20.25, so the second cell starts at x 10.5 and
    // the width is 30.75. Third case: -5 and -3 become 0, so column 1 starts at x 0, row 1 starts
    // at y 0, and the size is 10 × 4.
    const GridCase cases[] = {
        {"either decimal separator",
         {"10,5", "20.25"},
         {"5,5"},
         2,
         {30.75, 5.5},
         {{0, 0, {0, 0, 10.5, 5.5}}, {0, 1, {10.5, 0, 20.25, 5.5}}}},
        {"cells beyond the last column have no place",
         {"10"},
         {"4", "6"},
         2,
         {10, 10},
         {{0, 0, {0, 0, 10, 4}}, {1, 0, {0, 4, 10, 6}}}},
        {"negative lengths count as 0",
         {"-5", "10"},
         {"-3", "4"},
         2,
         {10, 4},
         {{0, 0, {0, 0, 0, 0}},
          {0, 1, {0, 0, 10, 0}},
          {1, 0, {0, 0, 0, 4}},
          {1, 1, {0, 0, 10, 4}}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t = table(c);
        const TableGrid grid = tableGrid(*t);
        EXPECT_EQ(grid.size, c.size);
        // Fatal so the loop below never indexes past the grid. In the second case only two places
        // remain for four cells, because each row's second cell has no column.
        ASSERT_EQ(grid.cells.size(), c.places.size());
        for (size_t i = 0; i < c.places.size(); ++i) {
            const Place& p = c.places[i];
            // Compares pointers: the grid must refer to the table's own cell objects, not to
            // copies.
            EXPECT_EQ(grid.cells[i].cell, t->child(int(c.widths.size()) + p.row)->child(p.column));
            EXPECT_EQ(grid.cells[i].row, p.row);
            EXPECT_EQ(grid.cells[i].column, p.column);
            EXPECT_EQ(grid.cells[i].rect, p.rect);
        }
    }
}

TEST(TableObject, IsTableObjectByClassIgnoringCase) {
    const TfrxComponent upper(QStringLiteral("TfrxTableObject"));
    const TfrxComponent lower(QStringLiteral("tfrxtableobject"));
    const TfrxComponent cell(QStringLiteral("TfrxTableCell"));
    EXPECT_TRUE(isTableObject(&upper));
    EXPECT_TRUE(isTableObject(&lower));
    EXPECT_FALSE(isTableObject(&cell));
    EXPECT_FALSE(isTableObject(nullptr));
}

} // namespace
} // namespace quandor
