/*
 * Wraps a page's DesignCanvas in a scroll area and draws two rulers in the margins kept free
 * beside the viewport. On every paint, each Ruler asks the canvas for its zoom and for the widget
 * position of the page origin, so the view only has to repaint the rulers when scrolling or zoom
 * changes. Pointer moves from the canvas arrive in report units and are made relative to the
 * origin before they become the red marker line. The rulers are placed again on every resize so
 * they stay the same length as the viewport.
 */
#include "platform/report/designer/designview.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <optional>

namespace quandor::designer {

namespace {
constexpr int kRulerSize = 20;
}

// Ticks every millimetre, longer ones at half and whole centimetres with their number.
class Ruler : public QWidget {
  public:
    Ruler(Qt::Orientation orientation, DesignCanvas* canvas, QWidget* parent)
        : QWidget(parent), m_orientation(orientation), m_canvas(canvas) {}
    void setPointer(double unit) {
        m_pointer = unit;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xf2, 0xf2, 0xf2));
        const bool horizontal = m_orientation == Qt::Horizontal;
        const QPointF origin = m_canvas->originOf(nullptr);
        // widget position of report unit 0 (the printable corner) along this ruler
        const QPoint zero = m_canvas->mapTo(parentWidget(), m_canvas->toWidget(origin));
        // Pixel offset of unit 0 from this ruler's own edge: the zero point is mapped into the
        // view's coordinates, and then the ruler's own position is subtracted.
        const double start = (horizontal ? zero.x() - x() : zero.y() - y());
        // Pixels per millimetre at the current zoom, e.g. 3.78 at zoom 1.
        const double mm = kUnitsPerMm * m_canvas->zoom();
        const int length = horizontal ? width() : height();
        p.setPen(QColor(0x70, 0x70, 0x70));
        QFont font = p.font();
        font.setPixelSize(9);
        p.setFont(font);
        // Millimetre indices that fall inside the ruler, including negative ones before the
        // origin; e.g. start -50 and mm 3.78 give first = floor(13.2) = 13.
        const int first = int(std::floor(-start / mm)),
                  last = int(std::ceil((length - start) / mm));
        for (int i = first; i <= last; ++i) {
            const double pos = start + i * mm;
            // 10 px at whole centimetres, 6 px at half centimetres and 3 px otherwise; a negative
            // i still gives a zero remainder at the same steps.
            const int tick = i % 10 == 0 ? 10 : i % 5 == 0 ? 6 : 3;
            // Below 3 px per millimetre (zoom under about 0.79), only centimetre ticks are drawn,
            // so the ticks do not merge together.
            if (i % 10 != 0 && mm < 3) continue;
            if (horizontal) {
                p.drawLine(QPointF(pos, kRulerSize), QPointF(pos, kRulerSize - tick));
                // The label is whole centimetres, so i = -20 prints -2.
                if (i % 10 == 0) p.drawText(QPointF(pos + 2, 9), QString::number(i / 10));
            } else {
                p.drawLine(QPointF(kRulerSize, pos), QPointF(kRulerSize - tick, pos));
                if (i % 10 == 0) p.drawText(QPointF(1, pos + 10), QString::number(i / 10));
            }
        }
        if (m_pointer) {
            // The pointer is held in units relative to the origin, so it is scaled by zoom and
            // shifted by the same start as the ticks.
            const double pos = start + *m_pointer * m_canvas->zoom();
            p.setPen(QColor(0xd0, 0x30, 0x30));
            if (horizontal)
                p.drawLine(QPointF(pos, 0), QPointF(pos, kRulerSize));
            else
                p.drawLine(QPointF(0, pos), QPointF(kRulerSize, pos));
        }
    }

  private:
    Qt::Orientation m_orientation;
    DesignCanvas* m_canvas;
    std::optional<double> m_pointer;
};

DesignView::DesignView(DesignDocument& document, TfrxPage& page, QWidget* parent)
    : QScrollArea(parent), m_canvas(new DesignCanvas(document, page)) {
    setWidget(m_canvas);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    // Reserves a kRulerSize strip above and left of the viewport; placeRulers puts the rulers into
    // it.
    setViewportMargins(kRulerSize, kRulerSize, 0, 0);
    m_top = new Ruler(Qt::Horizontal, m_canvas, this);
    m_left = new Ruler(Qt::Vertical, m_canvas, this);
    auto refresh = [this] {
        m_top->update();
        m_left->update();
    };
    // Tick positions depend on the scroll offset and on zoom, so both rulers repaint when either
    // one changes.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(m_canvas, &DesignCanvas::zoomChanged, this, refresh);
    connect(m_canvas, &DesignCanvas::pointerMoved, this, [this](QPointF unit) {
        const QPointF origin = m_canvas->originOf(nullptr);
        // pointerMoved gives canvas units from the page corner; subtracting the origin matches the
        // ruler's zero, which paintEvent adds back through start.
        m_top->setPointer(unit.x() - origin.x());
        m_left->setPointer(unit.y() - origin.y());
    });
}

void DesignView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeRulers();
}

void DesignView::placeRulers() {
    const QRect vp = viewport()->geometry();
    // Each ruler lies directly outside the viewport edge and is exactly as long as the viewport.
    m_top->setGeometry(vp.left(), vp.top() - kRulerSize, vp.width(), kRulerSize);
    m_left->setGeometry(vp.left() - kRulerSize, vp.top(), kRulerSize, vp.height());
}

} // namespace quandor::designer
