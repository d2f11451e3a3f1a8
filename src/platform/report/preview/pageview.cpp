/*
 * Lays the reader's pages out in one column in report units, with kGap above, below and between
 * them, and turns that column into scroll bar ranges at the zoom factor. pagesChanged measures
 * only pages not yet measured, so a report that grows while it is prepared is measured once per
 * page; relayout recomputes tops and ranges, first letting applyFit derive the zoom when a fit
 * mode is set. currentPage follows the vertical scroll value, except where showPage or setHits
 * pinned the page they scrolled to. Painting reads each page that meets the exposed area and draws
 * the search hits on it.
 */
#include "pageview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace quandor::preview {

namespace {
constexpr double kGap = 12; // report units between pages and around them
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
} // namespace

PageView::PageView(PageReader& pages, QWidget* parent)
    : QAbstractScrollArea(parent), m_pages(pages) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    pagesChanged();
}

void PageView::restart() {
    m_sizes.clear();
    m_hits.clear();
    m_currentHit = -1;
    pagesChanged();
}

void PageView::pagesChanged() {
    const int count = m_pages.pageCount();
    // A count below the measured pages means the stored sizes no longer belong to these pages: all
    // are measured again and the hits are dropped.
    if (count < int(m_sizes.size())) {
        m_sizes.clear();
        m_hits.clear();
        m_currentHit = -1;
    }
    // Only pages beyond those measured are read, so each new page costs one read here.
    for (int i = int(m_sizes.size()); i < count; ++i)
        m_sizes.push_back(render::pageSize(*m_pages.page(i)));
    relayout();
}

void PageView::relayout() {
    m_tops.resize(m_sizes.size());
    double y = kGap;
    double width = 0;
    // With pages 297 high, tops are 12, 321, 630, … and y ends at 12 + n × 309, the height of the
    // whole column.
    for (size_t i = 0; i < m_sizes.size(); ++i) {
        m_tops[i] = y;
        y += m_sizes[i].height() + kGap;
        width = std::max(width, m_sizes[i].width());
    }
    applyFit();
    const QSize vp = viewport()->size();
    // The content is the widest page plus a gap on each side, in pixels at the zoom; the range is
    // what exceeds the viewport, 0 when everything fits.
    horizontalScrollBar()->setRange(0, std::max(0, int((width + 2 * kGap) * m_zoom) - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, std::max(0, int(y * m_zoom) - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(40);
    viewport()->update();
}

void PageView::applyFit() {
    if (m_fit == Fit::None || m_sizes.empty()) return;
    // The fit is measured on the page at the top of the view, clamped to the existing pages.
    const QSizeF page = m_sizes[size_t(std::clamp(currentPage(), 0, int(m_sizes.size()) - 1))];
    const QSizeF vp = viewport()->size();
    // A viewport 800 wide and a page 210 wide give (800 − 1) / (210 + 24) ≈ 3.41.
    const double byWidth = (vp.width() - 1) / (page.width() + 2 * kGap);
    const double byHeight = (vp.height() - 1) / (page.height() + 2 * kGap);
    const double z = m_fit == Fit::PageWidth ? byWidth : std::min(byWidth, byHeight);
    if (std::abs(z - m_zoom) > 1e-6) {
        m_zoom = std::clamp(z, kMinZoom, kMaxZoom);
        Q_EMIT zoomChanged(m_zoom);
    }
}

void PageView::setZoom(double zoom) {
    // The page is taken before the zoom changes, so the view returns to it afterwards.
    const int page = currentPage();
    m_fit = Fit::None;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    relayout();
    showPage(page);
    Q_EMIT zoomChanged(m_zoom);
}

void PageView::setFit(Fit fit) {
    const int page = currentPage();
    m_fit = fit;
    relayout();
    showPage(page);
}

QRectF PageView::pageRect(int page) const {
    const QSizeF s = m_sizes[size_t(page)];
    double contentWidth = 0;
    for (const QSizeF& size : m_sizes)
        contentWidth = std::max(contentWidth, size.width());
    const double left = kGap + (contentWidth - s.width()) / 2;
    return QRectF(left * m_zoom, m_tops[size_t(page)] * m_zoom, s.width() * m_zoom,
                  s.height() * m_zoom);
}

int PageView::currentPage() const {
    if (m_tops.empty()) return 0;
    const int value = verticalScrollBar()->value();
    // The pin lasts only while the scroll value is exactly the stored one; any scrolling ends it.
    if (value == m_pinnedValue)
        return m_pinnedPage; // the last pages cannot all reach the top of the view
    // The view top plus kGap is compared with the page tops, which include the leading gap; the
    // page is the last one whose top is at or above it.
    const double y = value / m_zoom + kGap;
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return std::max(0, int(it - m_tops.begin()) - 1);
}

void PageView::showPage(int page, double y) {
    if (m_tops.empty()) return;
    page = std::clamp(page, 0, int(m_tops.size()) - 1);
    // y is a place within the page in report units; without it the page top lands kGap below the
    // view top, e.g. tops 12, 321, 630 put page 2 at (630 − 12) × zoom.
    const double top = y > 0 ? m_tops[size_t(page)] + y - kGap : m_tops[size_t(page)] - kGap;
    verticalScrollBar()->setValue(int(std::lround(std::max(0.0, top) * m_zoom)));
    m_pinnedValue = verticalScrollBar()->value();
    m_pinnedPage = page;
    viewport()->update();
    notifyPage();
}

void PageView::notifyPage() {
    if (m_lastPage != currentPage()) {
        m_lastPage = currentPage();
        Q_EMIT currentPageChanged(m_lastPage);
    }
}

void PageView::setHits(std::vector<Hit> hits, int current) {
    m_hits = std::move(hits);
    m_currentHit = current;
    if (current >= 0 && current < int(m_hits.size())) {
        const Hit& h = m_hits[size_t(current)];
        const QRectF r = pageRect(h.page);
        // The view scrolls only when the hit is above it or within 40 pixels of its bottom; the
        // hit then lands a third of the way down.
        const int y = int(r.top() + h.rect.top() * m_zoom);
        if (y < verticalScrollBar()->value() ||
            y > verticalScrollBar()->value() + viewport()->height() - 40)
            verticalScrollBar()->setValue(y - viewport()->height() / 3);
        // Pinning the hit's page keeps currentPage on it even where the scroll value cannot bring
        // that page to the top.
        m_pinnedValue = verticalScrollBar()->value();
        m_pinnedPage = h.page;
        const int x = int(r.left() + h.rect.left() * m_zoom);
        if (x < horizontalScrollBar()->value() ||
            x > horizontalScrollBar()->value() + viewport()->width() - 40)
            horizontalScrollBar()->setValue(x - viewport()->width() / 3);
    }
    viewport()->update();
    notifyPage();
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // The exposed rectangle in content pixels, so only pages meeting it are read and drawn.
    const QRectF visible = QRectF(event->rect()).translated(-offset);
    for (int i = 0; i < int(m_sizes.size()); ++i) {
        const QRectF r = pageRect(i);
        if (!r.intersects(visible)) continue;
        painter.save();
        painter.translate(r.topLeft() + offset);
        painter.fillRect(QRectF(QPointF(3, 3), r.size()), QColor(0, 0, 0, 80)); // shadow
        painter.scale(m_zoom, m_zoom);
        render::PaintOptions options;
        for (size_t h = 0; h < m_hits.size(); ++h)
            if (m_hits[h].page == i)
                options.highlights.push_back({m_hits[h].rect, int(h) == m_currentHit});
        render::paintPage(painter, *m_pages.page(i), options);
        painter.restore();
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units and zooms by 1.1 either way, e.g. two notches up from 1.0
        // give 1.21; setZoom ends any fit mode.
        const double steps = event->angleDelta().y() / 120.0;
        setZoom(m_zoom * std::pow(1.1, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageView::scrollContentsBy(int, int) {
    viewport()->update();
    notifyPage();
}

} // namespace quandor::preview
