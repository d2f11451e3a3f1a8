#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QDropEvent;
class QLabel;
class QMimeData;
class QMouseEvent;
class QTreeWidget;
class QWidget;

namespace quandor {

class TDBGridEh;
class TfrxReport;
class TkbmMemTable;
class TpFIBDatabase;
struct TFIBColumn;

// The page's tables, all columns text: the field list (Feldname 50, Datentyp 20), the
// selection (Feldname 50, von 50, bis 50) and the sort order (Feldname 20, Sortierung 20).
void DefineSelectionTables(TkbmMemTable& tablefields, TkbmMemTable& selektion,
                           TkbmMemTable& sortierung);

// A query of a report that feeds a master-data band: its component name and SQL text.
struct TReportQuery {
    QString name;
    QString sql;
};
// The report queries on the business database that feed master-data bands, in page and band
// order (dialog pages left out).
std::vector<TReportQuery> GetReportQueries(const TfrxReport& report);

// The field list, the selection grid and the sort grid of the page "Selektion", and the
// mouse and drag rules between them: fields are dragged from the list into the grids, grid
// rows onto the picture to remove them, a right click on a selection row's field negates it.
class TSelectionPage : public QObject {
  public:
    struct TWidgets {
        QTreeWidget* TV_Feldliste = nullptr;
        TDBGridEh* GR_Selekton = nullptr;
        TDBGridEh* GR_Sort = nullptr;
        QLabel* Image1 = nullptr;
    };
    TSelectionPage(TkbmMemTable& tablefields, TkbmMemTable& selektion, TkbmMemTable& sortierung,
                   const TWidgets& widgets, QObject* parent = nullptr);

    // ---- field list
    // Finds the table after "FROM " of a query text and, when the text ends with it, lists
    // its fields (TA_Tablefields and TV_Feldliste). Returns the table name. The caller has
    // connected `db`; the database's error is raised.
    QString LoadFieldList(const QString& sql, TpFIBDatabase& db);
    // One row and one node per column.
    void FillFieldList(const std::vector<TFIBColumn>& columns);
    void ClearFieldList();

    // ---- rules (the event handlers call these)
    // The grids take a drag from the field list whose selected node names a listed field.
    bool GridDragOver(const QObject* source) const;
    void GR_SelektonDragDrop(const QString& name);
    void GR_SortDragDrop(const QString& name);
    // Right click on the field column: "!_" in front of the current row's field, or away.
    void ToggleNegation();
    bool Image1DragOver(const QObject* source) const;
    void Image1DragDrop(const QObject* source);

    // Starts dragging from one of the page's widgets. By default a real drag that carries
    // the source's name; tests may watch it.
    std::function<void(QWidget* source)> BeginDrag;
    // The widget a drag carries (by its name), or nullptr for a foreign one.
    QWidget* DragSource(const QMimeData* mime) const;
    static const QString DragMimeType;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startDrag(QWidget* source);
    bool feldlisteMouseDown(QMouseEvent* event);
    bool gridMouseDown(TDBGridEh& grid, QMouseEvent* event);
    bool dragEvent(QObject* target, QDropEvent* event, bool drop);

    TkbmMemTable& m_tablefields;
    TkbmMemTable& m_selektion;
    TkbmMemTable& m_sortierung;
    TWidgets m_w;
};

} // namespace quandor
