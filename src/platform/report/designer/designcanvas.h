#pragma once

// The design surface of one page: the paper with its margins and grid, the bands as
// captioned strips, the objects drawn by the renderer the preview uses, and the mouse and
// keyboard editing of them. The page's drawing is kept as an image and only the parts a
// change touches are drawn again; while dragging, only the dragged objects are.

#include "platform/report/designer/designdocument.h"
#include "platform/report/pages/preparedpage.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <unordered_map>

namespace quandor::designer {

class DesignCanvas : public QWidget {
    Q_OBJECT
  public:
    DesignCanvas(DesignDocument& document, TfrxPage& page, QWidget* parent = nullptr);
    ~DesignCanvas() override;

    TfrxPage& page() const { return m_page; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    const std::vector<TfrxComponent*>& selection() const { return m_selection; }
    void setSelection(std::vector<TfrxComponent*> objects);
    void selectAll();

    // The next click places a new object of this class (empty: back to selecting).
    void setInsertClass(const QString& className);
    const QString& insertClass() const { return m_insertClass; }
    // Places a new object of the class: a band below the selected band (in print order), a
    // view in the band under `at` (report units on the sheet) or the selected one.
    TfrxComponent* insertObject(const QString& className, std::optional<QPointF> at = {});

    // Keyboard moves and sizes: by one grid step (Ctrl: by one unit).
    void nudge(int dx, int dy, bool resize, bool fine = false);
    enum class AlignMode { Left, Right, Top, Bottom, HCenter, VCenter, SameWidth, SameHeight };
    void alignSelection(AlignMode mode);

    // Where things are, in report units on the sheet (origin: the paper's top left corner).
    QRectF objectRect(const TfrxComponent* object) const;
    QPointF originOf(const TfrxComponent* parent) const;
    QSizeF sheetSize() const;
    QPoint toWidget(QPointF unit) const;
    QPointF toUnits(QPointF widget) const;
    TfrxBand* bandAt(QPointF unit) const;
    // The band whose area (not its caption strip) holds the height `y`.
    TfrxBand* bandHolding(double y) const;
    // Topmost view (or band, or nothing) under the point.
    TfrxComponent* objectAt(QPointF unit) const;
    // The cell of a table object under the point, or nullptr.
    TfrxComponent* cellAt(const TfrxComponent* table, QPointF unit) const;
    // The band's caption as shown in its strip.
    static QString bandCaption(const TfrxBand& band);
    // The title bar of a dialog page's window, as the run shows it.
    static QString dialogTitle(const TfrxDialogPage& dialog);

    // Opens the in-place editor of a memo (double click does the same).
    void editText(TfrxComponent* memo);
    bool isEditingText() const { return m_textEditor != nullptr; }

  Q_SIGNALS:
    void selectionChanged();
    void insertFinished();
    void zoomChanged(double zoom);
    // The mouse position in report units from the printable area's corner (for the rulers).
    void pointerMoved(QPointF unit);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Mode { None, Move, Resize, Rubber };
    // A drag in progress: the grabbed handle (0..7 clockwise from top left) when resizing.
    struct Drag {
        Mode mode = Mode::None;
        QPointF start; // report units
        QPointF delta;
        int handle = -1;
        QRectF rubber;
        std::vector<QRectF> startRects; // selection rectangles at the start
        std::vector<double> guidesX, guidesY;
        bool moved = false;
        TfrxComponent* clickedBand = nullptr;   // a plain click on it selects it
        TfrxComponent* clickedObject = nullptr; // the same for one of several selected
    };

    void documentChanged(const std::vector<TfrxComponent*>& objects, bool structure);
    void updateSize();
    bool isReportPage() const;
    bool isDialogPage() const;
    void ensureLayer();
    void paintLayer(QPainter& painter, const QRectF& unitClip,
                    const std::vector<TfrxComponent*>& skip);
    void paintWindow(QPainter& painter, const QSizeF& sheet);
    void paintBands(QPainter& painter, const QRectF& unitClip);
    void paintObjects(QPainter& painter, const QRectF& unitClip,
                      const std::vector<TfrxComponent*>& skip);
    void paintOverlay(QPainter& painter);
    // What the renderer draws for a view: one item, or one per cell of a table.
    const std::vector<pages::Item>& itemsOf(const TfrxComponent* view);
    const QImage& controlImageOf(const TfrxComponent* control);
    std::vector<TfrxComponent*> drawnObjects() const;
    bool isView(const TfrxComponent* object) const;
    // Views that move and size freely (not the cells of a table, which its grid places).
    bool isFree(const TfrxComponent* object) const;
    QRectF draggedRect(size_t index) const;
    QRect widgetRect(const QRectF& unit, int grow = 0) const;
    std::vector<QRectF> handleRects(const QRectF& unit) const;
    int handleAt(QPointF widget) const;
    void snapDrag(QPointF raw, bool free);
    void finishDrag();
    void repaintUnits(const QRectF& unit);
    void commitTextEditor(bool keep);
    void invalidate(const TfrxComponent* object);

    DesignDocument& m_doc;
    TfrxPage& m_page;
    double m_zoom = 1;
    std::vector<TfrxComponent*> m_selection;
    QString m_insertClass;
    Drag m_drag;
    QImage m_layer; // paper, bands and objects at the current zoom
    bool m_layerValid = false;
    QImage m_dragLayer; // the same without the dragged objects
    std::unordered_map<const TfrxComponent*, std::vector<pages::Item>> m_items;
    std::unordered_map<const TfrxComponent*, QImage> m_controls;
    QPointer<QPlainTextEdit> m_textEditor;
    TfrxComponent* m_editedMemo = nullptr;
};

} // namespace quandor::designer
