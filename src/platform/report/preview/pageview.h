#pragma once

#include "pagereader.h"
#include "platform/report/render/pagepainter.h"

#include <QAbstractScrollArea>
#include <vector>

namespace quandor::preview {

// A search hit: a place on a page.
struct Hit {
    int page = 0;
    QRectF rect; // report units
};

// The pages of a prepared report one below the other, scrolled continuously, drawn at a
// zoom factor. It only reads the report through `pages`; call pagesChanged() when pages were
// added, restart() when the report was replaced.
class PageView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    enum class Fit { None, WholePage, PageWidth };

    explicit PageView(PageReader& pages, QWidget* parent = nullptr);
    // Shows the reader's report anew (another one, or prepared again).
    void restart();

    void pagesChanged();
    double zoom() const { return m_zoom; }
    void setZoom(double zoom); // 1.0 = 100 %; ends any fit mode
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }

    // The page at the top of the view (from 0), and scrolling to a page and position.
    int currentPage() const;
    void showPage(int page, double y = 0);

    void setHits(std::vector<Hit> hits, int current);

  Q_SIGNALS:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void relayout();
    void applyFit();
    QRectF pageRect(int page) const; // in content pixels, zoom applied
    void notifyPage();

    PageReader& m_pages;
    std::vector<QSizeF> m_sizes; // report units
    std::vector<double> m_tops;  // report units, gaps included
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    std::vector<Hit> m_hits;
    int m_currentHit = -1;
    int m_lastPage = -1;
    int m_pinnedPage = 0;
    int m_pinnedValue = -1;
};

} // namespace quandor::preview
