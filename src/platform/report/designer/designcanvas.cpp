/*
 * Draws one page of the designed report, dialog or data set and edits it with mouse and keyboard.
 * Painting copies a cached image of the sheet, bands and objects (m_layer). That image is built
 * from per-object caches: page items for report pages, grabbed widget images for dialog controls,
 * boxes elsewhere. Selection, handles, rubber band and guides are drawn over it on every paint. A
 * press fills a Drag record, moves update its snapped delta, and release turns it into one
 * undoable DesignDocument change. Change signals from the document drop the affected cache entries
 * before anything is repainted.
 */
#include "platform/report/designer/designcanvas.h"

#include "platform/report/designer/palette.h"
#include "platform/report/designer/panels/datatree.h"
#include "platform/report/designer/tablegrid.h"
#include "platform/report/dialogs/dialogwidgets.h"
#include "platform/report/engine/compiledreport.h"
#include "platform/report/engine/pagewriter.h"
#include "platform/report/model/tableobject.h"
#include "platform/report/render/pagepainter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <array>
#include <cmath>

namespace quandor::designer {

namespace {

constexpr int kBorder = 24;       // widget pixels around the sheet
constexpr int kHandle = 6;        // size of a selection handle in pixels
constexpr double kSnapPixels = 5; // how near an edge must come to align with another
// A dialog page is drawn as the window it runs in: a frame and a title bar around the client
// area that its controls sit in.
constexpr double kWindowFrame = 4;
constexpr double kTitleBar = 26;

// A line item has no rect of its own, so its bounds are the rectangle spanned by its end points,
// normalized so that a line drawn right to left or upwards still gets a positive extent. A
// horizontal line gets zero height.
QRectF boundsOf(const pages::Item& item) {
    return std::visit(
        [](const auto& i) -> QRectF {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, pages::Line>)
                return QRectF(i.line.p1(), i.line.p2()).normalized();
            else
                return i.rect;
        },
        item);
}

// The union of the bounds of all items. An empty list gives a null rectangle, and uniting with a
// null rectangle leaves the other side unchanged.
QRectF boundsOf(const std::vector<pages::Item>& items) {
    QRectF r;
    for (const pages::Item& item : items)
        r |= boundsOf(item);
    return r;
}

double snap(double v, double step) {
    return std::round(v / step) * step;
}

bool contains(const std::vector<TfrxComponent*>& list, const TfrxComponent* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

} // namespace

// Strong focus lets the canvas receive key events. Mouse tracking makes mouseMoveEvent run without
// a button held, which updates the cursor shape and pointerMoved. Drops accept fields dragged from
// the data tree. The opaque-paint flag fits paintEvent, which covers every pixel from a cached
// image.
DesignCanvas::DesignCanvas(DesignDocument& document, TfrxPage& page, QWidget* parent)
    : QWidget(parent), m_doc(document), m_page(page) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_doc, &DesignDocument::changed, this, &DesignCanvas::documentChanged);
    updateSize();
}

DesignCanvas::~DesignCanvas() = default;

bool DesignCanvas::isReportPage() const {
    return dynamic_cast<const TfrxReportPage*>(&m_page) != nullptr;
}
bool DesignCanvas::isDialogPage() const {
    return dynamic_cast<const TfrxDialogPage*>(&m_page) != nullptr;
}

// Zoom stays within 0.25 to 3, and a change smaller than 1e-6 neither resizes nor signals. An open
// text editor is committed first, because its geometry and font size were computed for the old
// zoom.
void DesignCanvas::setZoom(double zoom) {
    zoom = std::clamp(zoom, 0.25, 3.0);
    if (std::abs(zoom - m_zoom) < 1e-6) return;
    commitTextEditor(true);
    m_zoom = zoom;
    updateSize();
    Q_EMIT zoomChanged(m_zoom);
}

// The widget has a fixed size: the sheet scaled and rounded up, plus kBorder on each side. A sheet
// of 800 x 1100 units at zoom 0.5 gives 400 + 48 by 550 + 48, that is 448 x 598 pixels. The layer
// becomes invalid when the size changes or when its pixel size no longer matches the device pixel
// ratio.
void DesignCanvas::updateSize() {
    const QSizeF s = sheetSize() * m_zoom;
    const QSize wanted(int(std::ceil(s.width())) + 2 * kBorder,
                       int(std::ceil(s.height())) + 2 * kBorder);
    if (size() != wanted) {
        setFixedSize(wanted);
        m_layerValid = false;
    }
    m_layerValid = m_layerValid && m_layer.size() == wanted * devicePixelRatioF();
    update();
}

// A report page is as wide as its paper and at least as tall. It grows when the margins, the
// lowest band bottom and one band gap need more, so every band stays reachable. A dialog page is
// its client area, at least 100 x 60, plus frame and title bar. Any other page is at least 600 x
// 400 and reaches 40 units beyond the right and bottom of each child.
QSizeF DesignCanvas::sheetSize() const {
    if (auto* rp = dynamic_cast<const TfrxReportPage*>(&m_page)) {
        double bottom = 0;
        for (const TfrxBand* b : rp->bands())
            bottom = std::max(bottom, b->top() + b->height());
        const double needed =
            (rp->topMargin() + rp->bottomMargin()) * kUnitsPerMm + bottom + kBandGap;
        return {pages::mmToUnits(rp->paperWidth()),
                std::max(pages::mmToUnits(rp->paperHeight()), needed)};
    }
    if (auto* dp = dynamic_cast<const TfrxDialogPage*>(&m_page))
        return {std::max(100.0, dp->clientWidth()) + 2 * kWindowFrame,
                std::max(60.0, dp->clientHeight()) + kTitleBar + 2 * kWindowFrame};
    QSizeF extent(600, 400);
    for (const TfrxComponent* c : m_page.children()) {
        const QRectF r = objectRect(c);
        extent = extent.expandedTo(QSizeF(r.right() + 40, r.bottom() + 40));
    }
    return extent;
}

// Units to widget pixels, rounded to whole pixels. toUnits is the inverse without rounding: at
// zoom 2, unit (10, 5) maps to (24 + 20, 24 + 10) = (44, 34), and toUnits(44, 34) gives (10, 5)
// back.
QPoint DesignCanvas::toWidget(QPointF unit) const {
    return QPoint(int(std::lround(kBorder + unit.x() * m_zoom)),
                  int(std::lround(kBorder + unit.y() * m_zoom)));
}

QPointF DesignCanvas::toUnits(QPointF widget) const {
    return (widget - QPointF(kBorder, kBorder)) / m_zoom;
}

// toAlignedRect gives the smallest integer rectangle that holds the scaled one. grow then widens
// each side, so that pens and handles drawn on the edges are covered when the rectangle is used
// for repainting.
QRect DesignCanvas::widgetRect(const QRectF& unit, int grow) const {
    const QRectF r(kBorder + unit.x() * m_zoom, kBorder + unit.y() * m_zoom, unit.width() * m_zoom,
                   unit.height() * m_zoom);
    return r.toAlignedRect().adjusted(-grow, -grow, grow, grow);
}

// The unit position where a parent's children are measured from. At page level this is the margin
// corner on a report page (margins in mm are converted to units), the client corner below the
// title bar on a dialog page, and 0,0 on any other page. Nested parents add their own left and top
// recursively: a view in a band with left 0 and top 100 starts at the left margin and the top
// margin plus 100.
QPointF DesignCanvas::originOf(const TfrxComponent* parent) const {
    if (!parent || parent == &m_page) {
        if (auto* rp = dynamic_cast<const TfrxReportPage*>(&m_page))
            return {rp->leftMargin() * kUnitsPerMm, rp->topMargin() * kUnitsPerMm};
        if (isDialogPage()) return {kWindowFrame, kWindowFrame + kTitleBar};
        return {0, 0};
    }
    return originOf(parent->parent()) + QPointF(parent->left(), parent->top());
}

// A table cell gets its rectangle from the table's grid, moved to the table's corner. A cell that
// the grid does not list gets an empty rectangle. A table's size likewise comes from its grid
// rather than from its width and height.
QRectF DesignCanvas::objectRect(const TfrxComponent* object) const {
    if (const TfrxComponent* table = tableOf(object)) {
        for (const TableCell& c : tableGrid(*table).cells)
            if (c.cell == object) return c.rect.translated(objectRect(table).topLeft());
        return {};
    }
    QSizeF size =
        isTableObject(object) ? tableGrid(*object).size : QSizeF(object->width(), object->height());
    if (!isReportPage() && !isDialogPage() && size.width() <= 0)
        size = QSizeF(kUnitsPerCm * 2.5, kUnitsPerCm * 0.8); // data components have no size
    // Every other object lies at its parent's origin plus its own left and top.
    return QRectF(originOf(object->parent()) + QPointF(object->left(), object->top()), size);
}

// Anything that is not a band counts as a view here, data components and dialog controls included.
bool DesignCanvas::isView(const TfrxComponent* object) const {
    return !dynamic_cast<const TfrxBand*>(object);
}

// Free objects are moved and sized on their own. Table cells are excluded because the table's grid
// places them.
bool DesignCanvas::isFree(const TfrxComponent* object) const {
    return isView(object) && !isTableCell(object);
}

// Paint order, bottom to top. On a dialog page this is every object. Otherwise it is the direct
// children of each band, plus the page's own children that are not bands. Bands themselves are
// left out because paintBands draws them.
std::vector<TfrxComponent*> DesignCanvas::drawnObjects() const {
    std::vector<TfrxComponent*> out;
    if (isDialogPage()) return m_page.allObjects();
    for (TfrxComponent* c : m_page.children()) {
        if (auto* band = dynamic_cast<TfrxBand*>(c)) {
            for (TfrxComponent* v : band->children())
                out.push_back(v);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A point inside a band's body returns that band at once. Otherwise the band whose caption strip
// (kBandGap tall, just above its body) holds the point is returned; if several strips hold it, the
// last one in child order wins. Pages other than report pages have no bands.
TfrxBand* DesignCanvas::bandAt(QPointF unit) const {
    if (!isReportPage()) return nullptr;
    // the band itself, else the caption strip above it
    TfrxBand* below = nullptr;
    for (TfrxComponent* c : m_page.children()) {
        auto* band = dynamic_cast<TfrxBand*>(c);
        if (!band) continue;
        const QRectF r = objectRect(band);
        if (r.contains(unit)) return band;
        if (QRectF(r.left(), r.top() - kBandGap, r.width(), kBandGap).contains(unit)) below = band;
    }
    return below;
}

// Three pixels of slack, converted to units, so that thin lines can be hit: at zoom 0.5 the slack
// is 6 units. Walking the paint order backwards finds the topmost object first. A band is returned
// only when no drawn object is hit.
TfrxComponent* DesignCanvas::objectAt(QPointF unit) const {
    const double slack = 3 / m_zoom; // lines are thin
    const std::vector<TfrxComponent*> objects = drawnObjects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (objectRect(*it).adjusted(-slack, -slack, slack, slack).contains(unit)) return *it;
    return bandAt(unit);
}

// Gives, for example, the kind caption followed by ": MasterData1 – Orders". A data band shows its
// data set name, or the component name when that is empty. A group header shows its condition.
// Empty sources and conditions add nothing.
QString DesignCanvas::bandCaption(const TfrxBand& band) {
    QString caption = bandKindCaption(band.className()) + QStringLiteral(": ") + band.name();
    if (auto* data = dynamic_cast<const TfrxDataBand*>(&band)) {
        const QString source =
            data->dataSetName().isEmpty() ? data->dataSetComponentName() : data->dataSetName();
        if (!source.isEmpty()) caption += QStringLiteral(" – ") + source;
    } else if (auto* group = dynamic_cast<const TfrxGroupHeader*>(&band)) {
        if (!group->condition().isEmpty()) caption += QStringLiteral(" – ") + group->condition();
    }
    return caption;
}

// ---------------------------------------------------------------- selection

void DesignCanvas::setSelection(std::vector<TfrxComponent*> objects) {
    // Setting an equal selection does nothing and emits no signal. Otherwise the open text editor
    // is committed, and the old and new rectangles are repainted together with their handle
    // margin.
    if (objects == m_selection) return;
    commitTextEditor(true);
    for (TfrxComponent* o : m_selection)
        update(widgetRect(objectRect(o), kHandle + 2));
    m_selection = std::move(objects);
    for (TfrxComponent* o : m_selection)
        update(widgetRect(objectRect(o), kHandle + 2));
    Q_EMIT selectionChanged();
}

void DesignCanvas::selectAll() {
    // Only drawn objects are selected, so bands are never part of select-all.
    setSelection(drawnObjects());
}

void DesignCanvas::setInsertClass(const QString& className) {
    // A non-empty class arms insertion: the next left press in mousePressEvent creates an object
    // of this class instead of selecting.
    m_insertClass = className;
    setCursor(className.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

// ---------------------------------------------------------------- changes

void DesignCanvas::invalidate(const TfrxComponent* object) {
    // Drops the cached page items and the control image of the object and of all its descendants,
    // so that the next paint builds them again from the model.
    m_items.erase(object);
    m_controls.erase(object);
    for (const TfrxComponent* c : object->children())
        invalidate(c);
}

// Decides between a full redraw and repainting only the changed objects. Changes to the report
// itself or to its parent are skipped. Objects of other pages are skipped unless the structure
// changed. A change to the page or to any band redraws everything, because a band's height moves
// all that lies below it. Dialog pages are always redrawn whole.
void DesignCanvas::documentChanged(const std::vector<TfrxComponent*>& objects, bool structure) {
    // objects of other pages do not concern this one
    auto onThisPage = [&](const TfrxComponent* o) {
        for (; o; o = o->parent())
            if (o == &m_page) return true;
        return false;
    };
    bool mine = false, whole = structure;
    for (const TfrxComponent* o : objects) {
        if (o == m_doc.report().parent() || o == &m_doc.report()) continue;
        if (!onThisPage(o) && !structure) continue;
        mine = true;
        if (o == &m_page || dynamic_cast<const TfrxBand*>(o)) whole = true;
    }
    if (structure) {
        // After insertions or deletions, selected objects that are no longer under this page are
        // dropped, and the new selection is signalled once.
        std::vector<TfrxComponent*> kept;
        for (TfrxComponent* o : m_selection)
            if (onThisPage(o)) kept.push_back(o);
        if (kept != m_selection) {
            m_selection = kept;
            Q_EMIT selectionChanged();
        }
        // An object without a parent has just been taken out of the tree and may have been on this
        // page. So only a structural change that touches neither this page nor such a detached
        // object is ignored.
        if (!std::any_of(objects.begin(), objects.end(), onThisPage) &&
            !std::any_of(objects.begin(), objects.end(),
                         [&](const TfrxComponent* o) { return o->parent() == nullptr; }))
            return;
        mine = true;
    }
    if (!mine) return;
    if (whole || isDialogPage()) {
        m_items.clear();
        m_controls.clear();
        m_layerValid = false;
        updateSize();
        update();
        return;
    }
    // only the changed objects: where they were and where they are now
    QRectF dirty;
    // The old bounds must be read from the cache before invalidate erases them. The dirty area is
    // where each object was united with where it is now. A cell is redirected to its table,
    // because a table's items are built for the whole grid.
    for (const TfrxComponent* o : objects) {
        if (const TfrxComponent* table = tableOf(o)) o = table;
        if (auto it = m_items.find(o); it != m_items.end()) dirty |= boundsOf(it->second);
        invalidate(o);
        dirty |= objectRect(o);
    }
    repaintUnits(dirty);
}

// Grows the area by 4 units for pen widths. While the layer is valid, only that part of it is
// painted again; paintLayer clips and fills the background first. An invalid layer is rebuilt
// whole in paintEvent instead.
void DesignCanvas::repaintUnits(const QRectF& unit) {
    const QRectF grown = unit.adjusted(-4, -4, 4, 4);
    if (m_layerValid) {
        QPainter painter(&m_layer);
        paintLayer(painter, grown, {});
    }
    update(widgetRect(grown, kHandle + 2));
}

// ---------------------------------------------------------------- painting

const std::vector<pages::Item>& DesignCanvas::itemsOf(const TfrxComponent* view) {
    // Built once per view and kept until invalidate or a full clear removes the entry. On a report
    // page a table yields one item per cell: each cell is compiled on its own, given its grid
    // rectangle and placed at the table's corner. Other views on a report page are compiled and
    // placed at their parent's origin. On any other page each object is a labelled placeholder
    // box.
    auto it = m_items.find(view);
    if (it != m_items.end()) return it->second;
    std::vector<pages::Item> items;
    if (isReportPage() && isTableObject(view)) {
        // each cell a text of its own at its place in the grid
        const QPointF corner = objectRect(view).topLeft();
        for (const TableCell& c : tableGrid(*view).cells) {
            std::unique_ptr<CompiledView> cell = compileDesignView(*c.cell);
            cell->left = c.rect.left();
            cell->top = c.rect.top();
            cell->width = c.rect.width();
            cell->height = c.rect.height();
            items.push_back(designItemOf(*cell, corner));
        }
    } else if (isReportPage()) {
        items.push_back(designItemOf(*compileDesignView(*view), originOf(view->parent())));
    } else {
        pages::Placeholder p;
        p.rect = objectRect(view);
        p.className = view->name();
        p.source.object = view->name();
        items.push_back(p);
    }
    return m_items.emplace(view, std::move(items)).first->second;
}

// Renders the dialog control through a real widget. The control's state is looked up among the
// dialog's controls, a widget is created in a temporary host, sized to the control (at least 1 x 1
// pixel) and grabbed. If no state or widget is found, a null image is cached, and painters skip
// null images. Only code paths that first checked isDialogPage call this.
const QImage& DesignCanvas::controlImageOf(const TfrxComponent* control) {
    auto it = m_controls.find(control);
    if (it != m_controls.end()) return it->second;
    QImage image;
    auto* dialog = dynamic_cast<const TfrxDialogPage*>(&m_page);
    for (const DialogControlState& state : dialogControls(*dialog)) {
        if (state.source != control) continue;
        QWidget host;
        if (QWidget* w = createDialogWidget(state, &host)) {
            stateToWidget(state, *w);
            w->resize(std::max(1, int(control->width())), std::max(1, int(control->height())));
            image = w->grab().toImage();
        }
    }
    return m_controls.emplace(control, std::move(image)).first->second;
}

void DesignCanvas::ensureLayer() {
    // The layer covers the whole widget at device pixel size. The unit rectangle passed on reaches
    // into the border, so the negative units around the sheet are painted too.
    const QSize pixels = size() * devicePixelRatioF();
    if (m_layerValid && m_layer.size() == pixels) return;
    m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&m_layer);
    paintLayer(painter, QRectF(toUnits(QPointF(0, 0)), toUnits(QPointF(width(), height()))), {});
    m_layerValid = true;
}

// Painting order matters, since each step covers the one before: the grey background of the
// clipped area, then the transform to units, the sheet or dialog window, the margin frame and the
// bands on report pages, and the objects last. skip leaves out objects being dragged, for the drag
// layer. The clip is grown by one pixel against rounding gaps.
void DesignCanvas::paintLayer(QPainter& painter, const QRectF& unitClip,
                              const std::vector<TfrxComponent*>& skip) {
    painter.save();
    const QRect clip = widgetRect(unitClip, 1);
    painter.setClipRect(clip);
    painter.fillRect(clip, QColor(0xd8, 0xdb, 0xe0));
    painter.translate(kBorder, kBorder);
    painter.scale(m_zoom, m_zoom);
    const QSizeF sheet = sheetSize();
    if (isDialogPage()) {
        paintWindow(painter, sheet);
    } else {
        painter.fillRect(QRectF(QPointF(0, 0), sheet), Qt::white);
        // Pen width 0 is cosmetic in Qt: one device pixel thick at any zoom.
        painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 0));
        painter.drawRect(QRectF(QPointF(0, 0), sheet));
    }
    if (auto* rp = dynamic_cast<const TfrxReportPage*>(&m_page)) {
        const QRectF printable(QPointF(rp->leftMargin(), rp->topMargin()) * kUnitsPerMm,
                               QPointF(sheet.width() - rp->rightMargin() * kUnitsPerMm,
                                       sheet.height() - rp->bottomMargin() * kUnitsPerMm));
        painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DashLine));
        painter.drawRect(printable);
        paintBands(painter, unitClip);
    }
    paintObjects(painter, unitClip, skip);
    painter.restore();
}

// A dialog without a caption shows the application's display name, as the window does at run time.
QString DesignCanvas::dialogTitle(const TfrxDialogPage& dialog) {
    // the run's window: an untitled one gets the program's name from the window manager
    return dialog.caption().isEmpty() ? QGuiApplication::applicationDisplayName()
                                      : dialog.caption();
}

// Draws a dark window, a bold title elided so it stays clear of the close box, a close box as an
// X, and the client area in the palette's window colour. The client area starts at originOf(page),
// which is where the controls are placed.
void DesignCanvas::paintWindow(QPainter& painter, const QSizeF& sheet) {
    const QString title = dialogTitle(static_cast<const TfrxDialogPage&>(m_page));
    const QRectF window(QPointF(0, 0), sheet);
    painter.fillRect(window, QColor(0x3c, 0x4a, 0x5e));
    const QRectF bar(kWindowFrame, kWindowFrame, sheet.width() - 2 * kWindowFrame, kTitleBar);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(
        bar.adjusted(8, 0, -kTitleBar - 4, 0),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(font).elidedText(title, Qt::ElideRight, bar.width() - kTitleBar - 12));
    // the close box
    const QRectF close(bar.right() - kTitleBar + 4, bar.top() + 4, kTitleBar - 8, kTitleBar - 8);
    painter.setPen(QPen(Qt::white, 1.6));
    painter.drawLine(close.topLeft() + QPointF(5, 5), close.bottomRight() - QPointF(5, 5));
    painter.drawLine(close.topRight() + QPointF(-5, 5), close.bottomLeft() + QPointF(5, -5));
    const QRectF client(originOf(&m_page), QSizeF(sheet.width() - 2 * kWindowFrame,
                                                  sheet.height() - kTitleBar - 2 * kWindowFrame));
    painter.fillRect(client, palette().color(QPalette::Window));
}

void DesignCanvas::paintBands(QPainter& painter, const QRectF& unitClip) {
    // grid dots at the smallest multiple of the grid step that is not too dense on screen
    double step = kGridStep;
    for (int k : {1, 2, 5, 10, 20})
        if ((step = kGridStep * k) * m_zoom >= 7) break;
    QFont font(QStringLiteral("Arial"));
    // The font is given in units and then scaled by the painter. The size is 11 divided by the
    // zoom, with the zoom taken as at least 0.5, and never below 8 units: zoom 2 gives 5.5,
    // rounded to 6 and raised to 8; zoom 0.25 gives 22.
    font.setPixelSize(std::max(8, int(std::lround(11 / std::max(m_zoom, 0.5)))));
    painter.setFont(font);
    for (TfrxComponent* c : m_page.children()) {
        auto* band = dynamic_cast<TfrxBand*>(c);
        if (!band) continue;
        const QRectF r = objectRect(band);
        const QRectF strip(r.left(), r.top() - kBandGap * 0.8, r.width(), kBandGap * 0.8);
        // A band is skipped only when both its body and its caption strip miss the clip.
        if (!r.united(strip).intersects(unitClip)) continue;
        painter.fillRect(r, QColor(0xf7, 0xf9, 0xfc));
        QVector<QPointF> dots;
        const QRectF visible = r.intersected(unitClip);
        // Dots start at the first grid line at or after the visible edge, counted from the band's
        // own corner, so they stay aligned to the band however the clip cuts it. Band top 100,
        // visible top 117 and step 10 give ceil(1.7) = 2, so the first row is at 120.
        for (double y = r.top() + std::ceil((visible.top() - r.top()) / step) * step;
             y <= visible.bottom(); y += step)
            for (double x = r.left() + std::ceil((visible.left() - r.left()) / step) * step;
                 x <= visible.right(); x += step)
                dots.append(QPointF(x, y));
        painter.setPen(QPen(QColor(0xb8, 0xc0, 0xcc), 1.2 / m_zoom));
        painter.drawPoints(dots.constData(), int(dots.size()));
        painter.setPen(QPen(QColor(0x9c, 0xa8, 0xb8), 0, Qt::DashLine));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.fillRect(strip, QColor(0xdc, 0xe6, 0xf2));
        painter.setPen(QColor(0x30, 0x40, 0x58));
        painter.drawText(strip.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         bandCaption(*band));
    }
}

void DesignCanvas::paintObjects(QPainter& painter, const QRectF& unitClip,
                                const std::vector<TfrxComponent*>& skip) {
    // The clip is widened by 3 units so that pens on the edges of objects just outside it are
    // still drawn.
    const QRectF clip = unitClip.adjusted(-3, -3, 3, 3);
    if (isDialogPage()) {
        for (TfrxComponent* c : drawnObjects()) {
            if (contains(skip, c)) continue;
            const QRectF r = objectRect(c);
            if (!r.intersects(clip)) continue;
            const QImage& image = controlImageOf(c);
            if (!image.isNull()) painter.drawImage(r, image);
        }
        return;
    }
    // Items of the objects that touch the clip are collected into a temporary page. The page
    // renderer draws it without a paper background, because the sheet is already painted.
    pages::Page page;
    for (TfrxComponent* c : drawnObjects()) {
        if (contains(skip, c)) continue;
        for (const pages::Item& item : itemsOf(c))
            if (boundsOf(item).adjusted(-2, -2, 2, 2).intersects(clip)) page.items.push_back(item);
    }
    render::PaintOptions options;
    options.paperBackground = false;
    render::paintPage(painter, page, options);
}

// Eight handle squares in widget pixels, numbered clockwise from top left: 0 top left, 1 top
// middle, 2 top right, 3 right middle, 4 bottom right, 5 bottom middle, 6 bottom left, 7 left
// middle. The numbering is shared with draggedRect, handleAt and the cursor choice in
// mouseMoveEvent.
std::vector<QRectF> DesignCanvas::handleRects(const QRectF& unit) const {
    const QRect r = widgetRect(unit);
    const double h = kHandle;
    const QPointF points[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                               r.topRight(),    QPointF(r.right(), r.center().y()),
                               r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                               r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    std::vector<QRectF> out;
    for (const QPointF& p : points)
        out.emplace_back(p.x() - h / 2, p.y() - h / 2, h, h);
    return out;
}

// index runs in parallel over m_selection and m_drag.startRects. A move shifts the start rectangle
// by the delta. A resize moves only the edges belonging to the grabbed handle, applied to every
// selected object from its own start rectangle.
QRectF DesignCanvas::draggedRect(size_t index) const {
    QRectF r = m_drag.startRects[index];
    if (m_drag.mode == Mode::Move) return r.translated(m_drag.delta);
    const QPointF d = m_drag.delta;
    switch (m_drag.handle) {
    case 0:
        r.setTopLeft(r.topLeft() + d);
        break;
    case 1:
        r.setTop(r.top() + d.y());
        break;
    case 2:
        r.setTopRight(r.topRight() + d);
        break;
    case 3:
        r.setRight(r.right() + d.x());
        break;
    case 4:
        r.setBottomRight(r.bottomRight() + d);
        break;
    case 5:
        r.setBottom(r.bottom() + d.y());
        break;
    case 6:
        r.setBottomLeft(r.bottomLeft() + d);
        break;
    case 7:
        r.setLeft(r.left() + d.x());
        break;
    default:
        break;
    }
    // An edge dragged past the opposite one does not flip the rectangle: the top-left corner stays
    // and the extent becomes zero. Dragging the left handle of a rectangle 50 wide by +70 leaves a
    // zero-width rectangle at the new left edge.
    if (r.width() < 0) r.setWidth(0);
    if (r.height() < 0) r.setHeight(0);
    return r;
}

void DesignCanvas::paintOverlay(QPainter& painter) {
    // While a move or resize is under way, outlines follow the dragged rectangles. Otherwise they
    // show the model's rectangles.
    const bool dragging =
        (m_drag.mode == Mode::Move || m_drag.mode == Mode::Resize) && m_drag.moved;
    for (size_t i = 0; i < m_selection.size(); ++i) {
        const TfrxComponent* o = m_selection[i];
        const QRectF unit = dragging ? draggedRect(i) : objectRect(o);
        // A band gets a thick outline and only the bottom-middle handle, since a band is resized
        // in height only.
        if (!isView(o)) {
            painter.setPen(QPen(QColor(0x20, 0x60, 0xd0), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(widgetRect(unit));
            const QRectF bottom = handleRects(unit)[5];
            painter.fillRect(bottom, QColor(0x20, 0x60, 0xd0));
            continue;
        }
        // Table cells are marked with a tinted box and no handles, because the grid sizes them.
        if (!isFree(o)) {
            painter.setPen(QPen(QColor(0x20, 0x60, 0xd0), 2));
            painter.setBrush(QColor(0x20, 0x60, 0xd0, 24));
            painter.drawRect(widgetRect(unit));
            continue;
        }
        painter.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(widgetRect(unit));
        // Tables get no handles: their size follows their grid.
        if (isTableObject(o)) continue;
        for (const QRectF& h : handleRects(unit)) {
            painter.fillRect(h, Qt::white);
            painter.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1));
            painter.drawRect(h);
        }
    }
    if (m_drag.mode == Mode::Rubber && m_drag.moved) {
        painter.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DashLine));
        painter.setBrush(QColor(0x20, 0x60, 0xd0, 30));
        painter.drawRect(widgetRect(m_drag.rubber));
    }
    painter.setPen(QPen(QColor(0xe0, 0x30, 0x90), 1));
    // Guides from edge snapping run across the whole sheet.
    for (double x : m_drag.guidesX)
        painter.drawLine(toWidget({x, 0}), toWidget({x, sheetSize().height()}));
    for (double y : m_drag.guidesY)
        painter.drawLine(toWidget({0, y}), toWidget({sheetSize().width(), y}));
}

void DesignCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // While views are being moved, the drag layer (the page without them) is copied and their
    // items are painted at the offset delta. This avoids repainting the page on every mouse move.
    // Band moves build no drag layer and show only their outline moving.
    const bool dragViews = m_drag.mode == Mode::Move && m_drag.moved && !m_dragLayer.isNull();
    if (dragViews) {
        // the page without the dragged objects, and these at their new place
        painter.drawImage(event->rect(), m_dragLayer,
                          QRectF(QPointF(event->rect().topLeft()) * devicePixelRatioF(),
                                 QSizeF(event->rect().size()) * devicePixelRatioF()));
        painter.save();
        painter.setClipRect(event->rect());
        painter.translate(kBorder, kBorder);
        painter.scale(m_zoom, m_zoom);
        painter.translate(m_drag.delta);
        if (isDialogPage()) {
            for (TfrxComponent* c : m_selection)
                painter.drawImage(objectRect(c), controlImageOf(c));
        } else {
            pages::Page page;
            for (TfrxComponent* c : m_selection)
                for (const pages::Item& item : itemsOf(c))
                    page.items.push_back(item);
            render::PaintOptions options;
            options.paperBackground = false;
            render::paintPage(painter, page, options);
        }
        painter.restore();
    } else {
        ensureLayer();
        // The source rectangle is in device pixels, because the layer is stored at device pixel
        // ratio.
        painter.drawImage(event->rect(), m_layer,
                          QRectF(QPointF(event->rect().topLeft()) * devicePixelRatioF(),
                                 QSizeF(event->rect().size()) * devicePixelRatioF()));
    }
    paintOverlay(painter);
}

// ---------------------------------------------------------------- mouse

int DesignCanvas::handleAt(QPointF widget) const {
    // Returns the handle under a widget point, with 2 pixels of tolerance, or -1 when there is
    // none. Tables and cells have no handles, and bands have only handle 5. The first selected
    // object with a matching handle wins.
    for (const TfrxComponent* o : m_selection) {
        if (isTableCell(o) || isTableObject(o)) continue;
        const std::vector<QRectF> handles = handleRects(objectRect(o));
        for (int i = 0; i < 8; ++i) {
            if (!isView(o) && i != 5) continue;
            if (handles[size_t(i)].adjusted(-2, -2, 2, 2).contains(widget)) return i;
        }
    }
    return -1;
}

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    commitTextEditor(true);
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF unit = toUnits(event->position());
    // The class is cleared before insertObject runs, so a single click inserts a single object and
    // the press never starts a drag.
    if (!m_insertClass.isEmpty()) {
        const QString className = m_insertClass;
        setInsertClass(QString());
        insertObject(className, unit);
        Q_EMIT insertFinished();
        return;
    }
    m_drag = Drag();
    m_drag.start = unit;
    // Shift or Ctrl toggles objects in and out of the selection. It also suppresses handles and
    // band-edge resizing.
    const bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    int handle = toggle ? -1 : handleAt(event->position());
    TfrxComponent* hit = handle >= 0 ? nullptr : objectAt(unit);
    // the bottom edge of any band resizes it
    if (handle < 0 && !toggle && (!hit || !isView(hit))) {
        for (TfrxComponent* c : m_page.children())
            if (auto* band = dynamic_cast<TfrxBand*>(c)) {
                const QRectF r = objectRect(band);
                if (std::abs(unit.y() - r.bottom()) * m_zoom <= 3 && unit.x() >= r.left() &&
                    unit.x() <= r.right()) {
                    setSelection({band});
                    handle = 5;
                }
            }
    }
    if (handle >= 0) {
        m_drag.mode = Mode::Resize;
        m_drag.handle = handle;
    } else if (toggle) {
        std::vector<TfrxComponent*> selection = m_selection;
        if (hit) {
            if (auto it = std::find(selection.begin(), selection.end(), hit); it != selection.end())
                selection.erase(it);
            else
                selection.push_back(hit);
            setSelection(selection);
            return;
        }
        m_drag.mode = Mode::Rubber;
    } else if (!hit || (!isView(hit) && objectRect(hit).contains(unit))) {
        // empty paper or a band's free area: rubber band; a plain click there picks the band
        setSelection({});
        m_drag.mode = Mode::Rubber;
        m_drag.clickedBand = hit;
    } else if (isTableObject(hit) && m_selection.size() == 1 &&
               (m_selection.front() == hit || tableOf(m_selection.front()) == hit)) {
        // a click into a selected table picks the cell; a drag moves the table
        setSelection({hit});
        // cellAt can return null for a point outside every cell. The release then leaves the whole
        // table selected.
        m_drag.clickedObject = cellAt(hit, unit);
        m_drag.mode = Mode::Move;
    } else {
        // Views end up here, and so does a band hit on its caption strip rather than its body, so
        // dragging a caption moves the band.
        if (!contains(m_selection, hit))
            setSelection({hit});
        else
            m_drag.clickedObject = hit; // a plain click (no drag) then picks it alone
        // a band and views do not move together, nor cells with anything
        std::vector<TfrxComponent*> same;
        // For example, a selection of a memo and a band, pressed on the memo, is reduced to the
        // memo alone.
        for (TfrxComponent* o : m_selection)
            if (isView(o) == isView(hit) && !isTableCell(o)) same.push_back(o);
        setSelection(same);
        m_drag.mode = Mode::Move;
    }
    // The start rectangles are index-aligned with m_selection. draggedRect relies on this, so the
    // selection must stay unchanged until the drag ends.
    for (const TfrxComponent* o : m_selection)
        m_drag.startRects.push_back(objectRect(o));
}

// The delta from the press point is snapped to the grid unless free (Alt) is set. Bands move only
// vertically. The grabbed object is then aligned by edges: its left, right and centre, and
// separately its top, bottom and centre, are compared with those of every unselected drawn object.
// The smallest distance below kSnapPixels (in units) is added to the delta, and that edge is
// remembered as a guide.
void DesignCanvas::snapDrag(QPointF raw, bool free) {
    QPointF d = raw - m_drag.start;
    m_drag.guidesX.clear();
    m_drag.guidesY.clear();
    const bool bands = !m_selection.empty() && !isView(m_selection.front());
    if (!free) d = QPointF(snap(d.x(), kGridStep), snap(d.y(), kGridStep));
    if (bands) d.setX(0);
    if (!free && !bands && !m_drag.startRects.empty()) {
        // align the grabbed object's edges with those of the other objects on the page
        const QRectF moving = m_drag.startRects.front();
        // kSnapPixels is converted to units, so the pull stays 5 pixels on screen. At zoom 2 the
        // limit is 2.5 units: a left edge at 101 next to another object's right edge at 102.5
        // moves by 1.5, and a guide is drawn at 102.5.
        double bestX = kSnapPixels / m_zoom, bestY = kSnapPixels / m_zoom;
        std::optional<double> guideX, guideY, fixX, fixY;
        auto edgesX = [&](const QRectF& r) {
            return std::array<double, 3>{r.left(), r.right(), r.center().x()};
        };
        auto edgesY = [&](const QRectF& r) {
            return std::array<double, 3>{r.top(), r.bottom(), r.center().y()};
        };
        // Only the first selected object is compared. The others follow the same corrected delta.
        QRectF candidate = moving.translated(d);
        if (m_drag.mode == Mode::Resize) candidate = draggedRect(0);
        for (TfrxComponent* o : drawnObjects()) {
            if (contains(m_selection, o)) continue;
            const QRectF r = objectRect(o);
            for (double mine : edgesX(candidate))
                for (double other : edgesX(r))
                    if (std::abs(other - mine) < bestX) {
                        bestX = std::abs(other - mine);
                        fixX = other - mine;
                        guideX = other;
                    }
            for (double mine : edgesY(candidate))
                for (double other : edgesY(r))
                    if (std::abs(other - mine) < bestY) {
                        bestY = std::abs(other - mine);
                        fixY = other - mine;
                        guideY = other;
                    }
        }
        if (fixX) {
            d.rx() += *fixX;
            m_drag.guidesX.push_back(*guideX);
        }
        if (fixY) {
            d.ry() += *fixY;
            m_drag.guidesY.push_back(*guideY);
        }
    }
    m_drag.delta = d;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF unit = toUnits(event->position());
    Q_EMIT pointerMoved(unit);
    // Without a drag in progress, only the cursor shape follows the handle under the pointer; the
    // crosshair wins while insertion is armed.
    if (m_drag.mode == Mode::None || !(event->buttons() & Qt::LeftButton)) {
        const int handle = handleAt(event->position());
        setCursor(!m_insertClass.isEmpty()     ? Qt::CrossCursor
                  : handle == 1 || handle == 5 ? Qt::SizeVerCursor
                  : handle == 3 || handle == 7 ? Qt::SizeHorCursor
                  : handle == 0 || handle == 4 ? Qt::SizeFDiagCursor
                  : handle == 2 || handle == 6 ? Qt::SizeBDiagCursor
                                               : Qt::ArrowCursor);
        return;
    }
    if (!m_drag.moved) {
        // objects follow the mouse at once; a few pixels keep a click a click
        if ((unit - m_drag.start).manhattanLength() * m_zoom < 3) return;
        m_drag.moved = true;
        if (m_drag.mode == Mode::Move && isView(m_selection.front())) {
            // the page without the dragged objects, drawn once for the whole drag
            m_dragLayer = QImage(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            m_dragLayer.setDevicePixelRatio(devicePixelRatioF());
            QPainter painter(&m_dragLayer);
            paintLayer(painter, QRectF(toUnits(QPointF(0, 0)), toUnits(QPointF(width(), height()))),
                       m_selection);
        }
    }
    // what the previous frame showed and what this one shows
    QRectF dirty;
    // The area the drag currently shows: the rubber rectangle, or the union of the dragged
    // rectangles.
    auto covered = [&] {
        QRectF r;
        if (m_drag.mode == Mode::Rubber) return m_drag.rubber;
        for (size_t i = 0; i < m_selection.size(); ++i)
            r |= draggedRect(i);
        return r;
    };
    dirty = covered();
    // The old guide lines are repainted as 3-pixel strips before snapDrag replaces them. The new
    // ones are repainted after.
    for (double x : m_drag.guidesX)
        update(QRect(toWidget({x, 0}).x() - 1, 0, 3, height()));
    for (double y : m_drag.guidesY)
        update(QRect(0, toWidget({0, y}).y() - 1, width(), 3));
    if (m_drag.mode == Mode::Rubber) {
        m_drag.rubber = QRectF(m_drag.start, unit).normalized();
    } else {
        snapDrag(unit, event->modifiers() & Qt::AltModifier);
    }
    dirty |= covered();
    for (double x : m_drag.guidesX)
        update(QRect(toWidget({x, 0}).x() - 1, 0, 3, height()));
    for (double y : m_drag.guidesY)
        update(QRect(0, toWidget({0, y}).y() - 1, width(), 3));
    update(widgetRect(dirty, kHandle + 4));
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Only the left button ends a drag. Other buttons go to the base class.
    finishDrag();
}

void DesignCanvas::finishDrag() {
    // m_drag is reset before anything below runs, so repaints and document callbacks see no drag
    // in progress. The drag layer is released as well.
    Drag drag = std::move(m_drag);
    m_drag = Drag();
    m_dragLayer = QImage();
    update();
    // A press without movement is a click. A clicked object is selected after a clicked band, so
    // the object wins if both were set.
    if (!drag.moved) {
        if (drag.clickedBand) setSelection({drag.clickedBand});
        if (drag.clickedObject) setSelection({drag.clickedObject});
        return;
    }
    if (drag.mode == Mode::Rubber) {
        // Modifiers are read at release time: Shift or Ctrl adds the enclosed objects to the
        // selection, otherwise they replace it. Rectangles are widened by half a unit so that
        // zero-size lines count when touched.
        std::vector<TfrxComponent*> selection =
            QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)
                ? m_selection
                : std::vector<TfrxComponent*>{};
        for (TfrxComponent* o : drawnObjects())
            // lines have no area: a touch is enough
            if (drag.rubber.intersects(objectRect(o).adjusted(-0.5, -0.5, 0.5, 0.5)) &&
                !contains(selection, o))
                selection.push_back(o);
        setSelection(selection);
        return;
    }
    // A move that ended back at its start creates no undo entry.
    if (m_selection.empty() || (drag.mode == Mode::Move && drag.delta.isNull())) return;
    // the new rectangles, computed before anything moves
    m_drag = drag;
    std::vector<QRectF> rects;
    for (size_t i = 0; i < m_selection.size(); ++i)
        rects.push_back(draggedRect(i));
    m_drag = Drag();
    const std::vector<TfrxComponent*> objects = m_selection;
    // Moving a band shifts its top by the vertical delta (snapDrag zeroed the horizontal part).
    // Resizing a band sets its new height. arrangeBands then lays the bands out again, which can
    // move any of them, so the attributes of all bands are recorded for undo.
    if (!isView(objects.front())) {
        auto* page = dynamic_cast<TfrxReportPage*>(&m_page);
        const std::vector<TfrxComponent*> bands = bandsOf(*page);
        m_doc.changeAttributes(drag.mode == Mode::Move ? QStringLiteral("Band verschieben")
                                                       : QStringLiteral("Bandhöhe ändern"),
                               bands, [&] {
                                   for (size_t i = 0; i < objects.size(); ++i) {
                                       if (drag.mode == Mode::Move)
                                           objects[i]->setTop(objects[i]->top() + drag.delta.y());
                                       else
                                           objects[i]->setHeight(rects[i].height());
                                   }
                                   DesignDocument::arrangeBands(*page);
                               });
        return;
    }
    // Only views whose parent is a band can change band, and only when the dragged top falls
    // inside another band. A top that falls in no band leaves the parent unchanged.
    if (drag.mode == Mode::Move) {
        // a view whose top lands in another band goes into that band, placed relative to it
        std::vector<TfrxComponent*> parents(objects.size(), nullptr);
        for (size_t i = 0; i < objects.size(); ++i)
            if (dynamic_cast<TfrxBand*>(objects[i]->parent()))
                if (TfrxBand* band = bandHolding(rects[i].top());
                    band && band != objects[i]->parent())
                    parents[i] = band;
        m_doc.moveObjects(QStringLiteral("Verschieben"), objects, parents, [&] {
            for (size_t i = 0; i < objects.size(); ++i) {
                TfrxComponent* o = objects[i];
                QPointF shift = drag.delta;
                // The shift is corrected by the difference between the two origins, so the object
                // stays where it was dropped. Example: the old band's origin y is 200, the new
                // one's is 350, and delta y is 180 for a view at top 10. The shift becomes 180 +
                // 200 - 350 = 30, so the new top is 40, and 350 + 40 = 390, the same place as 200
                // + 10 + 180.
                if (parents[i]) shift += originOf(o->parent()) - originOf(parents[i]);
                // rounded as the file writes them, so that no -0.00000000001 appears
                auto tidy = [](double v) { return std::round(v * 1e8) / 1e8; };
                if (shift.x() != 0) o->setLeft(tidy(o->left() + shift.x()));
                if (shift.y() != 0) o->setTop(tidy(o->top() + shift.y()));
            }
        });
        return;
    }
    // Resized rectangles are absolute units, so they are converted back to offsets from the
    // parent's origin. Only the attributes that actually changed are set.
    m_doc.changeAttributes(QStringLiteral("Größe ändern"), objects, [&] {
        for (size_t i = 0; i < objects.size(); ++i) {
            TfrxComponent* o = objects[i];
            const QPointF origin = originOf(o->parent());
            const QRectF& r = rects[i];
            if (r.left() - origin.x() != o->left()) o->setLeft(r.left() - origin.x());
            if (r.top() - origin.y() != o->top()) o->setTop(r.top() - origin.y());
            if (r.width() != o->width()) o->setWidth(r.width());
            if (r.height() != o->height()) o->setHeight(r.height());
        }
    });
}

// The range is half-open: a y exactly on a band's bottom belongs to the next band. The first band
// in bands() order that holds y wins.
TfrxBand* DesignCanvas::bandHolding(double y) const {
    auto* page = dynamic_cast<const TfrxReportPage*>(&m_page);
    if (!page) return nullptr;
    for (TfrxBand* band : page->bands()) {
        const QRectF r = objectRect(band);
        if (y >= r.top() && y < r.bottom()) return band;
    }
    return nullptr;
}

// A double click on a table edits the cell under the pointer. Objects that are not memos do
// nothing.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    TfrxComponent* hit = objectAt(toUnits(event->position()));
    if (isTableObject(hit)) hit = cellAt(hit, toUnits(event->position()));
    if (dynamic_cast<TfrxCustomMemoView*>(hit)) editText(hit);
}

// Returns the first cell whose grid rectangle, moved to the table's corner, contains the point, or
// null.
TfrxComponent* DesignCanvas::cellAt(const TfrxComponent* table, QPointF unit) const {
    const QPointF corner = objectRect(table).topLeft();
    for (const TableCell& c : tableGrid(*table).cells)
        if (c.rect.translated(corner).contains(unit)) return c.cell;
    return nullptr;
}

// Ctrl+wheel zooms by a factor of 1.25 or 0.8 per event: 1.0 becomes 1.25, then 1.5625, and
// setZoom keeps the result within its range. Without Ctrl, the base class ignores the event, so a
// scrolling parent receives it.
void DesignCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
}

void DesignCanvas::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape first cancels an armed insertion. Only a second Escape clears the selection.
        if (!m_insertClass.isEmpty())
            setInsertClass(QString());
        else
            setSelection({});
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selection.size() == 1 && dynamic_cast<TfrxCustomMemoView*>(m_selection.front()))
            return editText(m_selection.front());
        // into a table: its first cell
        if (m_selection.size() == 1 && isTableObject(m_selection.front())) {
            // Return on a table steps into its first cell. Keys not handled here go to the base
            // class.
            const std::vector<TableCell> cells = tableGrid(*m_selection.front()).cells;
            if (!cells.empty()) setSelection({cells.front().cell});
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- keyboard editing

void DesignCanvas::nudge(int dx, int dy, bool resize, bool fine) {
    if (m_selection.size() == 1 && isTableCell(m_selection.front())) {
        // in a table the arrows go from cell to cell
        if (resize) return;
        if (TfrxComponent* next = neighbourCell(*m_selection.front(), dx, dy)) setSelection({next});
        return;
    }
    // Only free objects are nudged. Tables are not resized, because their grid gives their size.
    // The step is 1 unit when fine is set, otherwise one grid step. Sizes never go below zero. All
    // objects change in one undo entry.
    std::vector<TfrxComponent*> objects;
    for (TfrxComponent* o : m_selection)
        if (isFree(o) && !(resize && isTableObject(o))) objects.push_back(o);
    if (objects.empty()) return;
    const double step = fine ? 1 : kGridStep;
    m_doc.changeAttributes(resize ? QStringLiteral("Größe ändern") : QStringLiteral("Verschieben"),
                           objects, [&] {
                               for (TfrxComponent* o : objects) {
                                   if (resize) {
                                       if (dx) o->setWidth(std::max(0.0, o->width() + dx * step));
                                       if (dy) o->setHeight(std::max(0.0, o->height() + dy * step));
                                   } else {
                                       if (dx) o->setLeft(o->left() + dx * step);
                                       if (dy) o->setTop(o->top() + dy * step);
                                   }
                               }
                           });
}

void DesignCanvas::alignSelection(AlignMode mode) {
    // The first free object in selection order is the reference. Fewer than two free objects means
    // nothing to align.
    std::vector<TfrxComponent*> objects;
    for (TfrxComponent* o : m_selection)
        if (isFree(o)) objects.push_back(o);
    if (objects.size() < 2) return;
    const QRectF first = objectRect(objects.front());
    m_doc.changeAttributes(QStringLiteral("Ausrichten"), objects, [&] {
        // Differences are taken between absolute rectangles and added to each object's own left or
        // top, so objects in different bands still line up on screen.
        for (size_t i = 1; i < objects.size(); ++i) {
            TfrxComponent* o = objects[i];
            const QRectF r = objectRect(o);
            switch (mode) {
            case AlignMode::Left:
                o->setLeft(o->left() + first.left() - r.left());
                break;
            case AlignMode::Right:
                o->setLeft(o->left() + first.right() - r.right());
                break;
            case AlignMode::Top:
                o->setTop(o->top() + first.top() - r.top());
                break;
            case AlignMode::Bottom:
                o->setTop(o->top() + first.bottom() - r.bottom());
                break;
            case AlignMode::HCenter:
                o->setLeft(o->left() + first.center().x() - r.center().x());
                break;
            case AlignMode::VCenter:
                o->setTop(o->top() + first.center().y() - r.center().y());
                break;
            case AlignMode::SameWidth: // a table's grid sets its size
                if (!isTableObject(o)) o->setWidth(first.width());
                break;
            case AlignMode::SameHeight:
                if (!isTableObject(o)) o->setHeight(first.height());
                break;
            }
        }
    });
}

// ---------------------------------------------------------------- inserting

TfrxComponent* DesignCanvas::insertObject(const QString& className, std::optional<QPointF> at) {
    // A class without a palette entry is treated as a data component with a default size of 2.5 by
    // 0.8 cm.
    const PaletteEntry* entry = paletteEntry(className);
    const PaletteKind kind = entry ? entry->kind : PaletteKind::DataComponent;
    const QSizeF size = entry ? entry->size : QSizeF(kUnitsPerCm * 2.5, kUnitsPerCm * 0.8);
    auto* reportPage = dynamic_cast<TfrxReportPage*>(&m_page);
    std::unique_ptr<TfrxComponent> object = m_doc.createObject(className);
    TfrxComponent* raw = object.get();
    // lengths as the rest of the file writes them (the object is not in the report yet)
    const QChar separator = m_doc.report().decimalSeparator();
    auto length = [&](const char* name, double v) {
        raw->setProp(QString::fromLatin1(name), frxFormatFloat(v, separator));
    };
    // A clicked point is snapped to the grid. Without one, the object goes five grid steps in from
    // the origin.
    const QPointF gridded = at ? QPointF(snap(at->x(), kGridStep), snap(at->y(), kGridStep))
                               : QPointF(kGridStep * 5, kGridStep * 5);
    if (kind == PaletteKind::Band) {
        if (!reportPage) return nullptr;
        // below the band clicked on or selected, else at the end; arranging sorts it into place
        TfrxBand* anchor = at ? bandAt(*at) : nullptr;
        if (!anchor && !m_selection.empty()) {
            anchor = dynamic_cast<TfrxBand*>(m_selection.front());
            if (!anchor) anchor = dynamic_cast<TfrxBand*>(m_selection.front()->parent());
        }
        length("Left", 0);
        // Placing the top 0.01 below the anchor band makes arranging sort the new band right after
        // it. 1e6 puts it at the end. Insertion and arrangement share one macro, so a single undo
        // removes both.
        length("Top", anchor ? anchor->top() + anchor->height() + 0.01 : 1e6);
        length("Width", reportPage->printableWidth());
        length("Height", kUnitsPerCm * 0.8);
        m_doc.undoStack().beginMacro(QStringLiteral("%1 einfügen").arg(entry->caption));
        m_doc.insertObjects(QString(), [&] {
            std::vector<std::pair<TfrxComponent*, std::unique_ptr<TfrxComponent>>> list;
            list.emplace_back(&m_page, std::move(object));
            return list;
        }());
        const std::vector<TfrxComponent*> bands = bandsOf(*reportPage);
        m_doc.changeAttributes(QString(), bands,
                               [&] { DesignDocument::arrangeBands(*reportPage); });
        m_doc.undoStack().endMacro();
        setSelection({raw});
        return raw;
    }
    TfrxComponent* parent = &m_page;
    QPointF origin = originOf(&m_page);
    if (kind == PaletteKind::DataComponent) {
        // data components live on the report's data page, made when missing
        length("Left", gridded.x());
        length("Top", gridded.y());
        std::vector<std::pair<TfrxComponent*, std::unique_ptr<TfrxComponent>>> list;
        if (TfrxPage* data = m_doc.dataPage()) {
            list.emplace_back(data, std::move(object));
        } else {
            // A data page is created when none exists, with a fixed size. The new object goes into
            // it before the page itself is inserted into the report, as one undo step.
            auto page = TfrxClassRegistry::instance().create(QStringLiteral("TfrxDataPage"));
            page->setName(QStringLiteral("Data"));
            page->setProp(QStringLiteral("Height"), QStringLiteral("1000"));
            page->setProp(QStringLiteral("Left"), QStringLiteral("0"));
            page->setProp(QStringLiteral("Top"), QStringLiteral("0"));
            page->setProp(QStringLiteral("Width"), QStringLiteral("1000"));
            page->insertChild(std::move(object));
            list.emplace_back(&m_doc.report(), std::move(page));
        }
        m_doc.insertObjects(QStringLiteral("%1 einfügen").arg(className), std::move(list));
        return raw;
    }
    // Dialog controls go only onto dialog pages, and views only onto report pages. A view goes
    // into the band that was clicked, else the selected band or the band of the selected object,
    // else the first band, else the page itself.
    if (kind == PaletteKind::DialogControl && !isDialogPage()) return nullptr;
    if (kind == PaletteKind::View) {
        if (!reportPage) return nullptr;
        TfrxBand* band = at ? bandAt(*at) : nullptr;
        if (!band && !m_selection.empty()) {
            band = dynamic_cast<TfrxBand*>(m_selection.front());
            if (!band) band = dynamic_cast<TfrxBand*>(m_selection.front()->parent());
        }
        if (!band && !reportPage->bands().empty()) band = reportPage->bands().front();
        if (band) {
            parent = band;
            origin = originOf(band);
        }
    }
    // The position is relative to the parent's origin and is snapped again, because the origin
    // need not lie on the grid. Left never goes below zero, and neither does top inside a band.
    // Without a point, the object goes to the parent's corner.
    QPointF place = at ? gridded - origin : QPointF(0, 0);
    if (parent != &m_page) place.setY(std::max(0.0, place.y()));
    length("Left", snap(std::max(0.0, place.x()), kGridStep));
    length("Top", snap(place.y(), kGridStep));
    // A new table gets a 3 x 3 grid fitted to the palette size, with a unique name for each cell.
    if (isTableObject(raw)) {
        // a table's size is that of its grid
        addTableGrid(*raw, 3, 3, size, separator,
                     [&](const QString& cls) { return m_doc.uniqueName(cls, raw); });
    } else {
        length("Width", size.width());
        length("Height", size.height());
    }
    if (dynamic_cast<TfrxCustomMemoView*>(raw)) {
        raw->setProp(QStringLiteral("Font.Charset"), QStringLiteral("1"));
        raw->setProp(QStringLiteral("Font.Color"), QStringLiteral("0"));
        raw->setProp(QStringLiteral("Font.Height"), QStringLiteral("-13"));
        raw->setProp(QStringLiteral("Font.Name"), QStringLiteral("Arial"));
        raw->setProp(QStringLiteral("Font.Style"), QStringLiteral("0"));
        raw->setProp(QStringLiteral("ParentFont"), QStringLiteral("False"));
    }
    if (dynamic_cast<TfrxBarCodeView*>(raw) && !dynamic_cast<TfrxBarcode2DView*>(raw))
        raw->setProp(QStringLiteral("Text"), QStringLiteral("12345678"));
    if (auto* controlEntry = entry; controlEntry && kind == PaletteKind::DialogControl)
        raw->setProp(QStringLiteral("Caption"), raw->name());
    std::vector<std::pair<TfrxComponent*, std::unique_ptr<TfrxComponent>>> list;
    list.emplace_back(parent, std::move(object));
    const QString text = QStringLiteral("%1 einfügen").arg(entry ? entry->caption : className);
    // a band too low for the new object grows to hold it, so that nothing hangs over the
    // bands below; these move down
    auto* band = dynamic_cast<TfrxBand*>(parent);
    const double bottom =
        raw->top() + (isTableObject(raw) ? tableGrid(*raw).size.height() : raw->height());
    // Example: a band 40 high and a memo with top 30 and height 20 give a bottom of 50. The band
    // grows to 50, rounded to 5 decimals, and is arranged with the others. Insert and growth then
    // share one macro.
    const bool grow = band && reportPage && bottom > band->height() + 1e-6;
    if (grow) m_doc.undoStack().beginMacro(text);
    m_doc.insertObjects(text, std::move(list));
    if (grow) {
        m_doc.changeAttributes(QString(), bandsOf(*reportPage), [&] {
            band->setHeight(std::round(bottom * 1e5) / 1e5);
            DesignDocument::arrangeBands(*reportPage);
        });
        m_doc.undoStack().endMacro();
    }
    setSelection({raw});
    return raw;
}

// ---------------------------------------------------------------- fields dropped from the data
// tree

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event) {
    // Only report pages accept fields, and only in the data tree's format.
    if (isReportPage() && event->mimeData()->hasFormat(DataTree::FieldMimeType))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event) {
    // A drop is allowed only over a band or its caption strip.
    if (bandAt(toUnits(event->position())))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The field text is split at its first dot: "Orders.Amount" gives data set "Orders" and field
// "Amount", and "Orders.Line.Qty" gives "Orders" and "Line.Qty". Text without a dot, or starting
// with one, is refused. The memo is inserted first, then bound in a second undo step, and its text
// becomes [Orders."Amount"].
void DesignCanvas::dropEvent(QDropEvent* event) {
    const QString field = QString::fromUtf8(event->mimeData()->data(DataTree::FieldMimeType));
    const QPointF unit = toUnits(event->position());
    TfrxBand* band = bandAt(unit);
    const int dot = field.indexOf(u'.');
    if (!band || dot <= 0) return event->ignore();
    const QString dataset = field.left(dot), name = field.mid(dot + 1);
    TfrxComponent* memo = insertObject(QStringLiteral("TfrxMemoView"), unit);
    if (!memo) return event->ignore();
    // bound as the file stores it: the component, the user name, the field and the text
    TfrxCustomDataset* component = m_doc.report().findDataSet(dataset);
    // DataSet stores the name of the found component, or falls back to the data set name.
    const QString componentName =
        component ? dynamic_cast<TfrxComponent*>(component)->name() : dataset;
    m_doc.changeAttributes(QStringLiteral("Feld einfügen"), {memo}, [&] {
        memo->setProp(QStringLiteral("DataSet"), componentName);
        memo->setProp(QStringLiteral("DataSetName"), dataset);
        memo->setProp(QStringLiteral("DataField"), name);
        static_cast<TfrxCustomMemoView*>(memo)->setMemoText(
            QStringLiteral("[%1.\"%2\"]").arg(dataset, name));
    });
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- in-place text

void DesignCanvas::editText(TfrxComponent* memo) {
    // Opens a plain text editor over the memo, at least 40 pixels tall. Its font takes the memo's
    // font name and a pixel size of the stored height negated and scaled by the zoom, at least 6.
    // CR LF line ends become LF for editing; commitTextEditor restores them. The event filter
    // handles finishing.
    auto* view = dynamic_cast<TfrxCustomMemoView*>(memo);
    if (!view) return;
    commitTextEditor(true);
    setSelection({memo});
    m_editedMemo = memo;
    m_textEditor = new QPlainTextEdit(this);
    m_textEditor->setPlainText(
        view->memoText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QFont font = QFont(view->effectiveFont().name);
    font.setPixelSize(std::max(6, int(std::lround(-view->effectiveFont().height * m_zoom))));
    m_textEditor->setFont(font);
    const QRect r = widgetRect(objectRect(memo));
    m_textEditor->setGeometry(r.adjusted(0, 0, 0, std::max(0, 40 - r.height())));
    m_textEditor->setFrameShape(QFrame::Box);
    m_textEditor->installEventFilter(this);
    m_textEditor->show();
    m_textEditor->setFocus();
    m_textEditor->selectAll();
}

bool DesignCanvas::eventFilter(QObject* watched, QEvent* event) {
    // Escape discards the edit, and Ctrl+Enter keeps it; both are consumed. A plain Enter reaches
    // the editor as a new line. Losing focus also keeps the edit.
    if (watched == m_textEditor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                commitTextEditor(false);
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                commitTextEditor(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            commitTextEditor(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesignCanvas::commitTextEditor(bool keep) {
    if (!m_textEditor) return;
    QPlainTextEdit* editor = m_textEditor;
    m_textEditor = nullptr; // before anything below can call back here
    TfrxComponent* memo = m_editedMemo;
    m_editedMemo = nullptr;
    // The filter is removed before hide, so focus leaving the editor cannot commit twice.
    // deleteLater is used because this can run inside the editor's own event handling.
    editor->removeEventFilter(this);
    const QString text = editor->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    editor->hide();
    editor->deleteLater();
    setFocus();
    if (!keep || !memo) return;
    auto* view = static_cast<TfrxCustomMemoView*>(memo);
    // Unchanged text creates no undo entry. With keep false, the edit is dropped.
    if (view->memoText() == text) return;
    m_doc.changeAttributes(QStringLiteral("Text ändern"), {memo}, [&] { view->setMemoText(text); });
}

} // namespace quandor::designer
