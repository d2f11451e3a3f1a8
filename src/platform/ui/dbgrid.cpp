/*
 * Shows the records of a data set in a QTableView and turns the user's navigation and edits into
 * data set calls. Link receives the data set's notifications and calls refresh, which buffers
 * every record and resets the model, syncCurrent, which repaints and moves the view's current row
 * to the active record, or recordChanged. Model keeps no data of its own: each cell is read on
 * demand through CellText, which switches the active buffered record temporarily. In the other
 * direction a new current row moves the data set by MoveBy, and an edit passes through setData to
 * setCellText, which puts the data set into edit state and sets the field. m_refreshing and
 * m_syncing stop these paths from calling each other back in a loop.
 */
#include "platform/ui/dbgrid.h"

#include "platform/data/dataset.h"
#include "platform/rtl/format.h"
#include "platform/ui/messagebox.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

namespace quandor {

namespace {

// Numeric fields are right-aligned and are the only ones a column's DisplayFormat applies to.
bool isNumeric(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return true;
    default:
        return false;
    }
}

// Reads one buffered record for drawing and puts the active record back afterwards.
class ActiveRecordScope {
  public:
    // Saves the active record before switching; the destructor restores it even when reading the
    // cell throws.
    ActiveRecordScope(TDataSet& ds, int row) : m_ds(ds), m_saved(ds.ActiveRecord()) {
        ds.SetActiveRecord(row);
    }
    ~ActiveRecordScope() { m_ds.SetActiveRecord(m_saved); }
    ActiveRecordScope(const ActiveRecordScope&) = delete;
    ActiveRecordScope& operator=(const ActiveRecordScope&) = delete;

  private:
    TDataSet& m_ds;
    int m_saved;
};

} // namespace

// Forwards the data set's notifications: structural changes rebuild the grid, scrolling only moves
// the current row, a record change repaints one row.
class TDBGridEh::Link : public TDataLink {
  public:
    explicit Link(TDBGridEh& grid) : m_grid(grid) {}

  protected:
    void ActiveChanged() override { m_grid.refresh(); }
    void DataSetChanged() override { m_grid.refresh(); }
    void DataSetScrolled() override { m_grid.syncCurrent(); }
    void RecordChanged(TField*) override { m_grid.recordChanged(); }
    void LayoutChanged() override { m_grid.refresh(); }

  private:
    TDBGridEh& m_grid;
};

class TDBGridEh::Model : public QAbstractTableModel {
  public:
    explicit Model(TDBGridEh& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

    // The row count is the grid's m_rows, set by refresh, not the data set's own count.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid.m_rows;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid.ColumnCount();
    }
    // Cells are editable only when their field is found and the column is not ReadOnly, so typing
    // into other cells opens no editor despite the AnyKeyPressed trigger.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const TField* field = m_grid.fieldOf(index.column());
        if (field && !m_grid.Columns(index.column()).ReadOnly) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole) return false;
        return m_grid.setCellText(index.row(), index.column(), value.toString());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const TColumnEh& col = m_grid.Columns(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return m_grid.CellText(index.row(), index.column());
        // A column's own Alignment wins when non-zero; otherwise numeric fields align right and
        // all others left, always centred vertically.
        case Qt::TextAlignmentRole: {
            if (col.Alignment) return QVariant::fromValue(col.Alignment | Qt::AlignVCenter);
            const TField* f = m_grid.fieldOf(index.column());
            const bool right = f && isNumeric(f->DataType());
            return QVariant::fromValue((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        case Qt::BackgroundRole:
            return col.Color.isValid() ? QVariant(col.Color) : QVariant();
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Vertical headers get empty text so no row numbers show in the narrow fixed indicator
        // column.
        if (orientation != Qt::Horizontal || section < 0 || section >= m_grid.ColumnCount())
            return orientation == Qt::Vertical && role == Qt::DisplayRole ? QVariant(QString())
                                                                          : QVariant();
        const TColumnEh& col = m_grid.Columns(section);
        switch (role) {
        case Qt::DisplayRole: {
            // The title falls back from the column's Title to the field's DisplayName and then to
            // the bare FieldName when the field is not found.
            if (!col.Title.isEmpty()) return col.Title;
            const TField* f = m_grid.fieldOf(section);
            return f ? f->DisplayName() : col.FieldName;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(col.TitleAlignment);
        default:
            return {};
        }
    }
    // An empty reset makes every attached view ask again for row and column counts and all data.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    void rowsChanged(int first, int last) {
        // With no rows the call arrives as (0, -1) and is ignored, as it is when there are no
        // columns.
        if (first > last || m_grid.ColumnCount() == 0) return;
        Q_EMIT dataChanged(index(first, 0), index(last, m_grid.ColumnCount() - 1));
    }
    void titlesChanged() {
        if (m_grid.ColumnCount() > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_grid.ColumnCount() - 1);
    }

  private:
    TDBGridEh& m_grid;
};

// Column titles with the grid's own sort marker, drawn beside the title text, never over it.
class TDBGridEh::Header : public QHeaderView {
  public:
    static constexpr int MarkerRoom = 14; // marker and its gap at the right of a title

    explicit Header(TDBGridEh& grid) : QHeaderView(Qt::Horizontal, &grid), m_grid(grid) {
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    // Where the title text goes: the section less the marker's room when it shows one.
    QRect TextRect(const QRect& section, int logicalIndex) const {
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        QRect r = section.adjusted(margin, 0, -margin, 0);
        if (markerOf(logicalIndex) != TSortMarker::None) r.setRight(r.right() - MarkerRoom);
        return r;
    }

  protected:
    // The section background is drawn first, then the label alone in TextRect, elided at the
    // right, with the style's own sort indicator turned off so only this grid's marker appears.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logicalIndex);
        opt.rect = rect;
        painter->save();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        QStyleOptionHeader label = opt;
        label.rect = TextRect(rect, logicalIndex);
        label.text = fontMetrics().elidedText(opt.text, Qt::ElideRight, label.rect.width());
        label.sortIndicator = QStyleOptionHeader::None;
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
        painter->restore();
        const TSortMarker marker = markerOf(logicalIndex);
        if (marker == TSortMarker::None) return;
        // The triangle is 8 px wide, centred 7 px left of the section's right edge and pointing up
        // for Up, down otherwise.
        const int h = 4;
        const int cx = rect.right() - MarkerRoom / 2;
        const int cy = rect.center().y();
        QPolygon tri;
        if (marker == TSortMarker::Up)
            tri << QPoint(cx - h, cy + h / 2) << QPoint(cx + h, cy + h / 2)
                << QPoint(cx, cy - h / 2 - 1);
        else
            tri << QPoint(cx - h, cy - h / 2) << QPoint(cx + h, cy - h / 2)
                << QPoint(cx, cy + h / 2 + 1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(tri);
        painter->restore();
    }

  private:
    // Indexes outside the columns have no marker, which keeps TextRect and painting in range.
    TSortMarker markerOf(int logicalIndex) const {
        return logicalIndex >= 0 && logicalIndex < m_grid.ColumnCount()
                   ? m_grid.Columns(logicalIndex).SortMarker
                   : TSortMarker::None;
    }
    TDBGridEh& m_grid;
};

// A choice box for columns with a pick list, the plain line editor for the others.
class TDBGridEh::Delegate : public QStyledItemDelegate {
  public:
    explicit Delegate(TDBGridEh& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}
    // The combo box stays editable, so values outside the pick list can still be typed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const QStringList& picks = m_grid.Columns(index.column()).PickList;
        if (picks.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(picks);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentText(index.data(Qt::EditRole).toString());
            // Selecting the shown value means the first key typed replaces it instead of adding to
            // it.
            box->lineEdit()->selectAll(); // what is typed replaces the value
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The text goes through the model's setData, and so to setCellText, like that of a
            // plain editor.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

  private:
    TDBGridEh& m_grid;
};

TDBGridEh::TDBGridEh(QWidget* parent) : QTableView(parent), m_link(std::make_unique<Link>(*this)) {
    m_model = new Model(*this);
    m_header = new Header(*this);
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new Delegate(*this));
    // Read-only columns keep every cell closed; editable ones open on typing, F2 or a
    // double click.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    // Rows are four pixels taller than the font's line height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Title clicks reach OnTitleClick only for existing columns and only when a handler is set.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick && section >= 0 && section < ColumnCount()) OnTitleClick(*this, section);
    });
    // A new current row in the view moves the data set; invalid indexes, as after clearing, are
    // ignored.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) currentRowChanged(current.row());
            });
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handling runs first and may open an editor; OnDblClick then fires only for a double
    // click on a cell, not on empty space.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() &&
        OnDblClick)
        OnDblClick(*this);
}

void TDBGridEh::keyPressEvent(QKeyEvent* event) {
    // Outside an editor Enter moves to the next cell instead of opening one.
    if (EnterToNextCell && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        moveToNextCell();
        return;
    }
    // Ctrl+Del deletes the data set's current record after a question whose default is No; nothing
    // happens without AllowDelete, an active data set or any record.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        TDataSet* ds = m_link->DataSet();
        if (!AllowDelete || !ds || !m_link->Active() || ds->IsEmpty()) return;
        auto box = std::make_unique<QMessageBox>(
            QMessageBox::Question, QStringLiteral("Bestätigung"),
            QStringLiteral("Datensatz löschen?"), QMessageBox::Yes | QMessageBox::No, this);
        box->button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        box->button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
        box->setDefaultButton(QMessageBox::No);
        if (ShowMessageBox(*box) == mrYes) ds->Delete();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGridEh::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The base view gets NoHint so it moves nowhere by itself, which also drops Tab's move to the
    // next editor; only an editor closed with Enter (SubmitModelCache) moves on, and only with
    // EnterToNextCell.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (EnterToNextCell && hint == QAbstractItemDelegate::SubmitModelCache) moveToNextCell();
}

// Moves right, then wraps to the first column of the next row; on the last cell nothing moves.
void TDBGridEh::moveToNextCell() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    QModelIndex next = m_model->index(current.row(), current.column() + 1);
    if (!next.isValid()) next = m_model->index(current.row() + 1, 0);
    if (next.isValid()) setCurrentIndex(next);
}

bool TDBGridEh::setCellText(int row, int column, const QString& text) {
    TDataSet* ds = m_link->DataSet();
    TField* f = fieldOf(column);
    if (!ds || !f || Columns(column).ReadOnly || row < 0 || row >= m_rows) return false;
    // The data set must stand on the edited row first, or the text would land in another record.
    if (row != CurrentRow()) currentRowChanged(row);
    // Only the browse state switches to editing; a record already being edited or inserted takes
    // the text directly.
    if (ds->State() == dsBrowse) ds->Edit();
    f->SetAsString(text);
    // True tells the model the value was accepted.
    return true;
}

TDBGridEh::~TDBGridEh() {
    // Detaching the link keeps the data set from notifying a grid that no longer exists.
    m_link->SetDataSource(nullptr);
}

TDataSource* TDBGridEh::DataSource() const {
    return m_link->DataSource();
}

void TDBGridEh::SetDataSource(TDataSource* source) {
    // The new source may have any number of records, so the grid rebuilds at once.
    m_link->SetDataSource(source);
    refresh();
}

TColumnEh& TDBGridEh::AddColumn(const QString& fieldName, const QString& title, int width) {
    TColumnEh col;
    col.FieldName = fieldName;
    col.Title = title;
    col.Width = width;
    m_columns.push_back(col);
    // The model reset comes first so the header has a section for the new column before
    // ColumnsChanged sizes it.
    m_model->reset();
    ColumnsChanged();
    syncCurrent();
    return m_columns.back();
}

void TDBGridEh::ColumnsChanged() {
    // Each column's Width is applied to its header section.
    for (int i = 0; i < ColumnCount(); ++i)
        m_header->resizeSection(i, Columns(i).Width);
    m_model->titlesChanged();
    m_header->viewport()->update();
    viewport()->update();
}

void TDBGridEh::SetSortMarker(int column, TSortMarker marker) {
    for (int i = 0; i < ColumnCount(); ++i) // one sort order, one marker
        Columns(i).SortMarker = i == column ? marker : TSortMarker::None;
    // A narrow column widens until its title and the marker stand whole side by side.
    if (column >= 0 && column < ColumnCount() && marker != TSortMarker::None) {
        // Example: a title needing 80 px in a text area of 60 px widens the section by 20; a wide
        // enough column keeps its width.
        const QString title = m_header->model()->headerData(column, Qt::Horizontal).toString();
        const int missing = m_header->fontMetrics().horizontalAdvance(title) -
                            m_header->TextRect(TitleRect(column), column).width();
        if (missing > 0) m_header->resizeSection(column, m_header->sectionSize(column) + missing);
    }
    m_header->viewport()->update();
}

QRect TDBGridEh::TitleTextRect(int column) const {
    return m_header->TextRect(TitleRect(column), column);
}

int TDBGridEh::RowCount() const {
    return m_rows;
}

int TDBGridEh::CurrentRow() const {
    // -1 when the link is inactive or there are no rows; otherwise the link's active buffered
    // record.
    return m_link->Active() && m_rows > 0 ? m_link->ActiveRecord() : -1;
}

TField* TDBGridEh::fieldOf(int column) const {
    const TDataSet* ds = m_link->DataSet();
    // Null without a data set, with an inactive link, for a column out of range or when FindField
    // finds no field of that name.
    if (!ds || !m_link->Active() || column < 0 || column >= ColumnCount()) return nullptr;
    return ds->FindField(Columns(column).FieldName);
}

QString TDBGridEh::displayText(const TField& field, const TColumnEh& column) const {
    // Null fields show as empty text; DisplayFormat applies only to numeric fields, others use the
    // field's own DisplayText.
    if (field.IsNull()) return QString();
    if (!column.DisplayFormat.isEmpty() && isNumeric(field.DataType()))
        return FormatFloat(column.DisplayFormat, field.AsFloat());
    return field.DisplayText();
}

QString TDBGridEh::CellText(int row, int column) const {
    TDataSet* ds = m_link->DataSet();
    TField* f = fieldOf(column);
    // Rows beyond the buffered records give empty text, so no read switches to a record that is
    // not buffered.
    if (!ds || !f || row < 0 || row >= m_rows || row >= ds->BufferedRecordCount()) return QString();
    ActiveRecordScope scope(*ds, row);
    return displayText(*f, Columns(column));
}

QRect TDBGridEh::CellRect(int row, int column) const {
    return visualRect(m_model->index(row, column));
}

QRect TDBGridEh::TitleRect(int column) const {
    // Given in the header's own coordinates: x is the section's position in its viewport, height
    // the whole header.
    const int x = m_header->sectionViewportPosition(column);
    return QRect(x, 0, m_header->sectionSize(column), m_header->height());
}

// Returns 1-based cell coordinates with 0 for the title row and the indicator column; a point over
// the title of the second column gives X 2, Y 0, and points outside the grid or over empty area
// give a default coordinate.
TGridCoord TDBGridEh::MouseCoord(const QPoint& gridPos) const {
    TGridCoord c;
    const QPoint vp = viewport()->mapFrom(this, gridPos);
    if (gridPos.x() < 0 || gridPos.y() < 0 || gridPos.x() >= width() || gridPos.y() >= height())
        return c;
    // Negative viewport coordinates lie in the vertical header (x) or the column titles (y).
    if (vp.x() < 0) {
        c.X = 0;
    } else {
        const int col = columnAt(vp.x());
        if (col < 0) return TGridCoord{};
        c.X = col + 1;
    }
    if (vp.y() < 0) {
        c.Y = 0;
    } else {
        const int row = rowAt(vp.y());
        if (row < 0) return TGridCoord{};
        c.Y = row + 1;
    }
    return c;
}

// Asks the link to buffer as many records as the data set has, at least one, so every record can
// be shown without scrolling the data set.
void TDBGridEh::refresh() {
    // Changing the buffer count re-reads the records and reports the change again.
    if (m_refreshing) {
        m_again = true;
        return;
    }
    m_refreshing = true;
    int guard = 0;
    do {
        m_again = false;
        const TDataSet* ds = m_link->DataSet();
        const int want = ds && m_link->Active() ? std::max(1, ds->RecordCount()) : 1;
        // Setting the buffer count can report a change again, which only sets m_again; the loop
        // repeats at most four times.
        m_link->SetBufferCount(want);
    } while (m_again && ++guard < 4);
    m_rows = m_link->RecordCount();
    // Remembers the current column because the model reset below clears the current index.
    if (currentIndex().isValid()) m_currentColumn = currentIndex().column();
    m_model->reset(); // drops the current cell: its column comes back from m_currentColumn
    m_refreshing = false;
    syncCurrent();
}

void TDBGridEh::syncCurrent() {
    if (m_refreshing) return;
    const TDataSet* ds = m_link->DataSet();
    // When the link's record count no longer matches m_rows, as after an insert or delete, the
    // grid rebuilds first and syncs at its end.
    if (ds && m_link->Active() && m_link->RecordCount() != m_rows) {
        refresh();
        return;
    }
    m_model->rowsChanged(0, m_rows - 1);
    const int row = CurrentRow();
    // m_syncing keeps the resulting currentRowChanged from moving the data set again.
    m_syncing = true;
    if (row >= 0) {
        const int col = currentIndex().isValid() ? currentIndex().column() : m_currentColumn;
        // The column is clamped to the last existing one, e.g. column 5 with three columns becomes
        // 2.
        const QModelIndex idx = m_model->index(row, std::min(col, std::max(0, ColumnCount() - 1)));
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
        // Scrolling is skipped while the grid is hidden.
        if (isVisible()) scrollTo(idx);
    } else {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void TDBGridEh::recordChanged() {
    // During a refresh the whole model is reset anyway; otherwise only the active row is
    // repainted.
    if (m_refreshing) return;
    const int row = CurrentRow();
    if (row >= 0) m_model->rowsChanged(row, row);
}

void TDBGridEh::currentRowChanged(int row) {
    if (m_syncing || m_refreshing) return;
    TDataSet* ds = m_link->DataSet();
    if (!ds || !m_link->Active()) return;
    // The move is relative to the active buffered record: with record 2 active, choosing row 5
    // calls MoveBy(3).
    const int distance = row - m_link->ActiveRecord();
    if (distance != 0) ds->MoveBy(distance);
}

} // namespace quandor
