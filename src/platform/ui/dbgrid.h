#pragma once

#include <QColor>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

namespace quandor {

class TDataSource;
class TDataSet;
class TField;

enum class TSortMarker { None, Up, Down };

// One grid column bound to a dataset field by name.
struct TColumnEh {
    QString FieldName;
    QString Title; // empty: the field's display name
    int Width = 64;
    Qt::Alignment Alignment; // empty: numbers right, everything else left
    Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString DisplayFormat; // number picture ("#,##0") for numeric fields
    bool ReadOnly = true;
    QColor Color; // invalid: the grid's own background
    QStringList PickList;
    TSortMarker SortMarker = TSortMarker::None;
};

// Cell under a point in the classic grid numbering: column 0 is the indicator, row 0 the
// titles, data columns and rows count from 1; -1 outside the grid.
struct TGridCoord {
    int X = -1;
    int Y = -1;
};

// A read-only grid over a data source. It keeps every record of the dataset in the
// dataset's record buffers (one buffer per row), so it shows exactly what the dataset shows
// (filter, sort) and reads rows without moving the dataset's cursor. Meant for the
// in-memory tables of the program, which hold hundreds of rows, not millions.
class TDBGridEh : public QTableView {
    Q_OBJECT
  public:
    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);

    TColumnEh& AddColumn(const QString& fieldName, const QString& title = QString(),
                         int width = 64);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    TColumnEh& Columns(int index) { return m_columns.at(static_cast<size_t>(index)); }
    const TColumnEh& Columns(int index) const { return m_columns.at(static_cast<size_t>(index)); }
    // Applies changed column properties (titles, widths, markers, formats).
    void ColumnsChanged();
    // Shows the marker on one column and clears it on all others: a grid sorts by one column.
    // Column -1 clears every marker.
    void SetSortMarker(int column, TSortMarker marker);

    // What the grid shows.
    int RowCount() const;
    int CurrentRow() const; // -1 without a current record
    QString CellText(int row, int column) const;
    QRect CellRect(int row, int column) const; // in viewport coordinates
    QRect TitleRect(int column) const;         // in header coordinates
    QRect TitleTextRect(int column) const;     // where the title text goes, beside the marker
    TGridCoord MouseCoord(const QPoint& gridPos) const;

    std::function<void(TDBGridEh& grid, int column)> OnTitleClick;
    std::function<void(TDBGridEh& grid)> OnDblClick;

    // Columns that are not ReadOnly can be edited: typing or F2 opens the cell, a pick list
    // gives a choice box; the record stays in edit mode until the row is left (or the
    // dataset posts). Rows are never inserted from the grid. With EnterToNextCell, Enter
    // moves to the next cell; with AllowDelete, Ctrl+Del deletes the current row after asking.
    bool EnterToNextCell = false;
    bool AllowDelete = false;

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    class Link;
    class Model;
    class Header;
    class Delegate;
    friend class Link;
    friend class Model;

    void refresh();
    void syncCurrent();
    void recordChanged();
    void currentRowChanged(int row);
    QString displayText(const TField& field, const TColumnEh& column) const;
    TField* fieldOf(int column) const;
    bool setCellText(int row, int column, const QString& text);
    void moveToNextCell();

    std::vector<TColumnEh> m_columns;
    std::unique_ptr<Link> m_link;
    Model* m_model = nullptr;
    Header* m_header = nullptr;
    int m_rows = 0;
    bool m_refreshing = false;
    bool m_again = false;
    bool m_syncing = false;
    int m_currentColumn = 0; // the current cell's column, kept over a reset of the rows
};

} // namespace quandor
