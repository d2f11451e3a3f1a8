/*
 * Holds the selection page's drag-and-drop rules and the report helpers the page needs. The
 * constructor installs this object as event filter on the field list's and both grids' viewports
 * and on the picture. eventFilter sends mouse presses to feldlisteMouseDown or gridMouseDown,
 * which make the pressed row current and start a drag through BeginDrag, and sends drag and drop
 * events to dragEvent. dragEvent finds the source from the widget name the drag carries and asks
 * GridDragOver or Image1DragOver. On a drop it calls the rule that changes m_selektion or
 * m_sortierung, while m_tablefields mirrors the field list.
 */
#include "app/selectionpage.h"

#include "app/selectsql.h"
#include "platform/data/memtable.h"
#include "platform/firebird/query.h"
#include "platform/report/model/objects.h"
#include "platform/report/model/report.h"
#include "platform/ui/dbgrid.h"

#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

namespace quandor {

// The drag data under this type is the source widget's object name, so the four page widgets need
// different names; DragSource returns the first that matches.
const QString TSelectionPage::DragMimeType = QStringLiteral("application/x-quandor-drag-source");

void DefineSelectionTables(TkbmMemTable& tablefields, TkbmMemTable& selektion,
                           TkbmMemTable& sortierung) {
    tablefields.Name = QStringLiteral("TA_Tablefields");
    tablefields.FieldDefs().Add(QStringLiteral("Feldname"), ftString, 50);
    tablefields.FieldDefs().Add(QStringLiteral("Datentyp"), ftString, 20);
    selektion.Name = QStringLiteral("TA_Selektion");
    selektion.FieldDefs().Add(QStringLiteral("Feldname"), ftString, 50);
    selektion.FieldDefs().Add(QStringLiteral("von"), ftString, 50);
    selektion.FieldDefs().Add(QStringLiteral("bis"), ftString, 50);
    sortierung.Name = QStringLiteral("TA_Sortierung");
    sortierung.FieldDefs().Add(QStringLiteral("Feldname"), ftString, 20);
    sortierung.FieldDefs().Add(QStringLiteral("Sortierung"), ftString, 20);
}

// Collects, for each non-dialog page, the objects that are master-data bands with a TfrxIBXQuery
// as dataset; bands with another dataset or none are passed over. An empty result makes
// PrepareSelectionPage fail.
std::vector<TReportQuery> GetReportQueries(const TfrxReport& report) {
    std::vector<TReportQuery> result;
    for (const TfrxPage* page : report.pages()) {
        if (dynamic_cast<const TfrxDialogPage*>(page)) continue;
        for (const TfrxComponent* object : page->objects()) {
            const auto* band = dynamic_cast<const TfrxMasterData*>(object);
            if (!band) continue;
            if (const auto* query = dynamic_cast<const TfrxIBXQuery*>(band->dataSet()))
                result.push_back({query->name(), query->sql()});
        }
    }
    return result;
}

TSelectionPage::TSelectionPage(TkbmMemTable& tablefields, TkbmMemTable& selektion,
                               TkbmMemTable& sortierung, const TWidgets& widgets, QObject* parent)
    : QObject(parent), m_tablefields(tablefields), m_selektion(selektion), m_sortierung(sortierung),
      m_w(widgets) {
    BeginDrag = [this](QWidget* source) { startDrag(source); };
    m_w.TV_Feldliste->viewport()->installEventFilter(this);
    m_w.TV_Feldliste->viewport()->setAcceptDrops(true); // to refuse drops itself
    for (TDBGridEh* grid : {m_w.GR_Selekton, m_w.GR_Sort}) {
        grid->viewport()->installEventFilter(this);
        grid->viewport()->setAcceptDrops(true);
        grid->Columns(0).ReadOnly = true; // the field name only comes by dragging
        for (int c = 1; c < grid->ColumnCount(); ++c)
            grid->Columns(c).ReadOnly = false;
        grid->AllowDelete = true;
        grid->EnterToNextCell = true;
        grid->ColumnsChanged();
    }
    m_w.Image1->installEventFilter(this);
    m_w.Image1->setAcceptDrops(true);
    m_w.Image1->setToolTip(QStringLiteral("Zeilen hierher ziehen, um sie zu entfernen"));
}

// ---------------------------------------------------------------- field list

QString TSelectionPage::LoadFieldList(const QString& sql, TpFIBDatabase& db) {
    // Updates stay off while the tree is rebuilt; Resume's destructor sorts the tree and turns
    // updates on again on every exit, the early returns and a rethrown database error included.
    QTreeWidget& tree = *m_w.TV_Feldliste;
    tree.setUpdatesEnabled(false);
    tree.clear();
    struct Resume {
        QTreeWidget& tree;
        ~Resume() {
            tree.sortItems(0, Qt::AscendingOrder);
            tree.setUpdatesEnabled(true);
        }
    } resume{tree};

    // The first "FROM " in the upper-cased text marks where the table name starts. Example:
    // "select * from KUNDEN" lists KUNDEN's fields, "select * from KUNDEN k" returns "KUNDEN k"
    // with nothing listed, and a text without "FROM " returns an empty string.
    const qsizetype from = sql.toUpper().indexOf(QStringLiteral("FROM "));
    if (from < 0) return QString();
    const QString table = sql.mid(from + 5).trimmed();
    // Anything after the table name (where, order, a join, a further line) leaves the list
    // empty: only a plain table is listed.
    for (const QChar c : table)
        if (c.isSpace()) return table;

    TpFIBTransaction transaction(&db);
    TFIBQuery query(&db, &transaction);
    query.setSQL(QStringLiteral("Select * from ") + table);
    if (!transaction.Active()) transaction.StartTransaction();
    if (!m_tablefields.Active()) m_tablefields.Open();
    // Emptied before the try, so after a database error the field table is empty like the tree.
    m_tablefields.EmptyTable();
    try {
        query.Prepare(); // the columns are all we need; no row is read
        const std::vector<TFIBColumn> columns = query.Columns();
        query.FreeHandle();
        if (transaction.Active()) transaction.Commit();
        FillFieldList(columns);
    } catch (...) {
        query.FreeHandle();
        if (transaction.Active()) transaction.Rollback();
        throw;
    }
    return table;
}

void TSelectionPage::FillFieldList(const std::vector<TFIBColumn>& columns) {
    if (!m_tablefields.Active()) m_tablefields.Open();
    m_tablefields.EmptyTable();
    m_w.TV_Feldliste->clear();
    for (const TFIBColumn& column : columns) {
        const QString name = column.Alias.isEmpty() ? column.Name : column.Alias;
        m_tablefields.Append();
        m_tablefields.FieldByName(QStringLiteral("Feldname")).SetAsString(name);
        // The type word is what GetWhere later reads to choose between text, date and number
        // literals.
        m_tablefields.FieldByName(QStringLiteral("Datentyp")).SetAsString(TypeWordOf(column));
        m_tablefields.Post();
        m_w.TV_Feldliste->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    }
    // The table keeps column order while the tree is sorted by name; the drop checks look names up
    // in the table.
    m_w.TV_Feldliste->sortItems(0, Qt::AscendingOrder);
}

void TSelectionPage::ClearFieldList() {
    m_w.TV_Feldliste->clear();
    if (m_tablefields.Active()) m_tablefields.EmptyTable();
}

// ---------------------------------------------------------------- rules

bool TSelectionPage::GridDragOver(const QObject* source) const {
    // Only drags from the field list count, and only when its current node, the one
    // feldlisteMouseDown made current, names a row of the field table.
    if (source != m_w.TV_Feldliste) return false;
    const QTreeWidgetItem* node = m_w.TV_Feldliste->currentItem();
    if (!node || !m_tablefields.Active()) return false;
    return m_tablefields.Locate(QStringLiteral("Feldname"), Variant(node->text(0)), 0);
}

void TSelectionPage::GR_SelektonDragDrop(const QString& name) {
    // An edit left open in the grid is posted before the new row, so it is neither lost nor
    // overwritten.
    m_selektion.CheckBrowseMode();
    // Rows of one field are kept next to each other because GetWhere joins only neighbouring rows
    // of a field by or; rows placed apart would form two groups joined by and.
    if (m_selektion.Locate(QStringLiteral("Feldname"), Variant(name), 0))
        m_selektion.Insert(); // beside the rows of the same field, above them
    else
        m_selektion.Append();
    m_selektion.FieldByName(QStringLiteral("Feldname")).SetAsString(name);
    m_selektion.Post();
}

void TSelectionPage::GR_SortDragDrop(const QString& name) {
    m_sortierung.CheckBrowseMode();
    if (m_sortierung.Locate(QStringLiteral("Feldname"), Variant(name), 0)) return;
    m_sortierung.Append();
    m_sortierung.FieldByName(QStringLiteral("Feldname")).SetAsString(name); // cut to 20
    m_sortierung.FieldByName(QStringLiteral("Sortierung")).SetAsString(QStringLiteral("steigend"));
    m_sortierung.Post();
}

void TSelectionPage::ToggleNegation() {
    TField& field = m_selektion.FieldByName(QStringLiteral("Feldname"));
    if (m_selektion.State() != dsEdit && m_selektion.State() != dsInsert) m_selektion.Edit();
    const QString name = field.AsString();
    // Example: "KDNR" becomes "!_KDNR", and a second toggle gives "KDNR" back.
    field.SetAsString(name.contains(kNegation) ? name.mid(2) : kNegation + name);
    m_selektion.Post();
}

bool TSelectionPage::Image1DragOver(const QObject* source) const {
    return source == m_w.GR_Selekton || source == m_w.GR_Sort;
}

void TSelectionPage::Image1DragDrop(const QObject* source) {
    TkbmMemTable* table = source == m_w.GR_Selekton ? &m_selektion
                          : source == m_w.GR_Sort   ? &m_sortierung
                                                    : nullptr;
    // Delete removes the table's current row, which gridMouseDown set to the pressed row before
    // the drag; an empty or closed table is left alone.
    if (!table || !table->Active() || table->IsEmpty()) return;
    table->Delete();
}

// ---------------------------------------------------------------- drag and drop

void TSelectionPage::startDrag(QWidget* source) {
    // The drag carries the source's object name under DragMimeType and, from the field list, the
    // node text as plain text; the drop rules read the field name from the tree's current node
    // instead. exec returns once the drag has ended.
    auto* drag = new QDrag(source);
    auto* mime = new QMimeData;
    mime->setData(DragMimeType, source->objectName().toUtf8());
    if (source == m_w.TV_Feldliste && m_w.TV_Feldliste->currentItem())
        mime->setText(m_w.TV_Feldliste->currentItem()->text(0));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

QWidget* TSelectionPage::DragSource(const QMimeData* mime) const {
    // Drags without DragMimeType, such as ones from other programs, give nullptr, which both
    // drag-over rules refuse.
    if (!mime || !mime->hasFormat(DragMimeType)) return nullptr;
    const QString name = QString::fromUtf8(mime->data(DragMimeType));
    for (QWidget* w : std::initializer_list<QWidget*>{m_w.TV_Feldliste, m_w.GR_Selekton,
                                                      m_w.GR_Sort, m_w.Image1})
        if (w->objectName() == name) return w;
    return nullptr;
}

bool TSelectionPage::feldlisteMouseDown(QMouseEvent* event) {
    QTreeWidget& tree = *m_w.TV_Feldliste;
    if (event->button() != Qt::LeftButton) return false;
    const QTreeWidgetItem* selected = tree.currentItem();
    // Returning false leaves the press to the tree itself: for buttons other than the left one, an
    // empty tree, or a current node that has children.
    if (tree.topLevelItemCount() == 0 || (selected && selected->childCount() > 0)) return false;
    // The pressed node is made current here because the consumed press never reaches the tree's
    // own handling; a press on empty space drags the node that was current.
    if (QTreeWidgetItem* node = tree.itemAt(event->position().toPoint())) tree.setCurrentItem(node);
    BeginDrag(&tree);
    return true;
}

bool TSelectionPage::gridMouseDown(TDBGridEh& grid, QMouseEvent* event) {
    const TGridCoord cell =
        grid.MouseCoord(grid.viewport()->mapTo(&grid, event->position().toPoint()));
    // Only data rows (Y above 0) in cell column 1 are handled; any other press keeps the grid's
    // own behaviour.
    if (cell.Y <= 0 || cell.X != 1) return false;
    if (&grid == m_w.GR_Selekton && event->button() == Qt::RightButton) {
        // The current row, not the one under the mouse, as the grid always did.
        if (m_selektion.Active() && !m_selektion.IsEmpty() &&
            !m_selektion.FieldByName(QStringLiteral("Feldname")).AsString().isEmpty())
            ToggleNegation();
        return true;
    }
    // On the sort grid every button leads to the drag; on the selection grid only the left one.
    if (&grid == m_w.GR_Selekton && event->button() != Qt::LeftButton) return false;
    // The row clicked becomes current (so the picture removes that one), then the drag.
    grid.setCurrentIndex(grid.model()->index(cell.Y - 1, 0));
    BeginDrag(&grid);
    return true;
}

bool TSelectionPage::dragEvent(QObject* target, QDropEvent* event, bool drop) {
    const QWidget* source = DragSource(event->mimeData());
    bool accept = false;
    if (target == m_w.GR_Selekton->viewport() || target == m_w.GR_Sort->viewport())
        accept = GridDragOver(source);
    else if (target == m_w.Image1)
        accept = Image1DragOver(source);
    if (!accept) {
        event->ignore();
        // A refused event is still consumed, so the widget's own drag handling never sees it.
        return true;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (!drop) return true;
    if (target == m_w.Image1) {
        Image1DragDrop(source);
    } else {
        // GridDragOver has already checked that a current node exists and names a listed field, so
        // it is read here without a check.
        const QString name = m_w.TV_Feldliste->currentItem()->text(0);
        if (target == m_w.GR_Selekton->viewport())
            GR_SelektonDragDrop(name);
        else
            GR_SortDragDrop(name);
    }
    return true;
}

bool TSelectionPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == m_w.TV_Feldliste->viewport()) return feldlisteMouseDown(mouse);
        if (watched == m_w.GR_Selekton->viewport()) return gridMouseDown(*m_w.GR_Selekton, mouse);
        if (watched == m_w.GR_Sort->viewport()) return gridMouseDown(*m_w.GR_Sort, mouse);
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched == m_w.TV_Feldliste->viewport()) { // nothing lands on the field list
            static_cast<QDropEvent*>(event)->ignore();
            return true;
        }
        return dragEvent(watched, static_cast<QDropEvent*>(event), false);
    case QEvent::Drop:
        if (watched == m_w.TV_Feldliste->viewport()) {
            static_cast<QDropEvent*>(event)->ignore();
            return true;
        }
        return dragEvent(watched, static_cast<QDropEvent*>(event), true);
    default:
        // Other events, drag leave included, pass on unchanged.
        return false;
    }
}

} // namespace quandor
